// Step 1 of the overview in preservation.cpp, the schema lookup: which
// schemas hold an attribute, and whether a set lies within some schema.
#include "embedded_lines.h"

#include <algorithm>
#include <iterator>

#include "per_id_lists.h"

namespace engine {

const IdLists& schemas_of(SchemaIndex& index) {
  if (!index.have_by_attribute) {
    index.by_attribute = invert(index.schemas, index.attribute_count);
    index.have_by_attribute = true;
  }
  return index.by_attribute;
}

void build_pair_index(SchemaIndex& index) {
  index.have_pairs = true;
  const IdLists& by = schemas_of(index);
  const IdLists& schemas = index.schemas;
  auto frequent = [&](Id a) { return by.length(a) > index.few_schemas; };
  // Calls visit(a, b, j) for every pair of the index. Schemas list their
  // attributes ascending, so a < b.
  auto for_each_pair = [&](auto visit) {
    for (std::size_t j = 0; j < schemas.size(); ++j) {
      if (schemas.length(j) > index.narrow_schema) continue;
      for (const Id* a = schemas.begin(j); a != schemas.end(j); ++a) {
        if (!frequent(*a)) continue;
        for (const Id* b = a + 1; b != schemas.end(j); ++b) {
          if (frequent(*b)) visit(*a, *b, static_cast<Id>(j));
        }
      }
    }
  };
  for (std::size_t j = 0; j < schemas.size(); ++j) {
    // A narrow schema costs its pairs (twice: counted, then placed); a wide
    // one its place in the lists of wide schemas built below.
    const std::size_t width = schemas.length(j);
    index.meter.charge(width > index.narrow_schema ? width : 2 * width * width);
  }
  index.pair_starts.assign(index.attribute_count + 1, 0);
  for_each_pair([&](Id a, Id, Id) { ++index.pair_starts[a + 1]; });
  for (std::size_t a = 0; a < index.attribute_count; ++a) index.pair_starts[a + 1] += index.pair_starts[a];
  index.pairs.resize(index.pair_starts.back());
  std::vector<std::size_t> fill(index.pair_starts.begin(), index.pair_starts.end() - 1);
  for_each_pair([&](Id a, Id b, Id j) { index.pairs[fill[a]++] = std::uint64_t{b} << 32 | j; });
  index.meter.charge(index.pairs.size() * 32);  // the sorts
  for (std::size_t a = 0; a < index.attribute_count; ++a) {
    std::sort(index.pairs.begin() + static_cast<std::ptrdiff_t>(index.pair_starts[a]),
              index.pairs.begin() + static_cast<std::ptrdiff_t>(index.pair_starts[a + 1]));
  }
  index.wide_by_attribute =
      invert(schemas, index.attribute_count, [&](std::size_t j) { return schemas.length(j) > index.narrow_schema; });
}

namespace {

// Returns the work units of schema_holds for a set of `size` ids and a
// schema of `width`: a merge, or a binary search per id (at most 32 halvings)
// where the schema is much longer.
std::size_t holds_cost(std::size_t width, std::size_t size) { return 1 + std::min(width, size * 32); }

}  // namespace

bool schema_holds(const IdLists& schemas, std::size_t j, const Id* begin, const Id* end) {
  const std::size_t size = static_cast<std::size_t>(end - begin);
  if (schemas.length(j) < size) return false;
  // Binary search per attribute beats a merge when the schema is much longer.
  if (size * 16 < schemas.length(j)) {
    for (const Id* a = begin; a != end; ++a) {
      if (!std::binary_search(schemas.begin(j), schemas.end(j), *a)) return false;
    }
    return true;
  }
  return std::includes(schemas.begin(j), schemas.end(j), begin, end);
}

Id schema_holding(SchemaIndex& index, const Id* begin, const Id* end) {
  const IdLists& by = schemas_of(index);
  Id rarest = *begin;
  Id second = kNone;
  for (const Id* a = begin; a != end; ++a) {
    if (by.length(*a) < by.length(rarest)) rarest = *a;
  }
  for (const Id* a = begin; a != end; ++a) {
    if (*a != rarest && (second == kNone || by.length(*a) < by.length(second))) second = *a;
  }
  auto first_holding = [&](const Id* j_begin, const Id* j_end) {
    for (const Id* j = j_begin; j != j_end; ++j) {
      index.meter.charge(holds_cost(index.schemas.length(*j), static_cast<std::size_t>(end - begin)));
      if (schema_holds(index.schemas, *j, begin, end)) return *j;
    }
    return kNone;
  };
  index.meter.charge(2 * static_cast<std::size_t>(end - begin));
  if (by.length(rarest) <= index.few_schemas || second == kNone) return first_holding(by.begin(rarest), by.end(rarest));
  // Both attributes are in many schemas: a narrow schema holding the set
  // holds the pair, so the pair index names every candidate.
  if (!index.have_pairs) build_pair_index(index);
  const Id low = std::min(rarest, second);
  const std::uint64_t high = std::max(rarest, second);
  const auto first = index.pairs.begin() + static_cast<std::ptrdiff_t>(index.pair_starts[low]);
  const auto last = index.pairs.begin() + static_cast<std::ptrdiff_t>(index.pair_starts[low + 1]);
  for (auto it = std::lower_bound(first, last, high << 32); it != last && *it >> 32 == high; ++it) {
    const auto j = static_cast<Id>(*it & 0xffffffffu);
    index.meter.charge(holds_cost(index.schemas.length(j), static_cast<std::size_t>(end - begin)));
    if (schema_holds(index.schemas, j, begin, end)) return j;
  }
  return first_holding(index.wide_by_attribute.begin(rarest), index.wide_by_attribute.end(rarest));
}

std::vector<Id> lines_needing_closure(SchemaIndex& schema_index, const IdLists& lhs, const IdLists& rhs,
                                      std::vector<char>& embedded) {
  std::vector<Id> pending;
  std::vector<Id> both_sides;
  // Decompositions are often listed in the order of the dependencies they
  // come from: the schema at the line's own position and the one that held
  // the previous line are tried before the index.
  Id last_holder = kNone;
  for (std::size_t i = 0; i < lhs.size(); ++i) {
    schema_index.meter.charge(1 + 2 * (lhs.length(i) + rhs.length(i)));
    if (std::includes(lhs.begin(i), lhs.end(i), rhs.begin(i), rhs.end(i))) continue;
    both_sides.clear();
    std::set_union(lhs.begin(i), lhs.end(i), rhs.begin(i), rhs.end(i), std::back_inserter(both_sides));
    const Id* first = both_sides.data();
    const Id* last = first + both_sides.size();
    schema_index.meter.charge(
        2 * both_sides.size() +
        (i < schema_index.schemas.size() ? holds_cost(schema_index.schemas.length(i), both_sides.size()) : 0) +
        (last_holder != kNone ? holds_cost(schema_index.schemas.length(last_holder), both_sides.size()) : 0));
    if (i < schema_index.schemas.size() && schema_holds(schema_index.schemas, i, first, last)) {
      last_holder = static_cast<Id>(i);
    } else if (last_holder == kNone || !schema_holds(schema_index.schemas, last_holder, first, last)) {
      last_holder = schema_holding(schema_index, first, last);
    }
    if (last_holder != kNone) {
      embedded[i] = 1;
    } else {
      pending.push_back(static_cast<Id>(i));
    }
  }
  return pending;
}

}  // namespace engine
