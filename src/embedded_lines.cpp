// Step 1 of the overview in preservation.cpp, the schema lookup: which
// schemas hold an attribute, and whether a set lies within some schema.
#include "embedded_lines.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "id_set_table.h"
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
  auto narrow = [&](Id j) { return schemas.length(j) <= index.narrow_schema; };
  for (std::size_t j = 0; j < schemas.size(); ++j) {
    // A narrow schema costs its pairs (twice: counted, then placed); a wide
    // one its place in the lists of wide schemas built below.
    const std::size_t width = schemas.length(j);
    index.meter.charge(width > index.narrow_schema ? width : 2 * width * width);
  }
  // Counted schema by schema; schemas list their attributes ascending, so
  // a < b in every pair.
  index.pair_starts.assign(index.attribute_count + 1, 0);
  for (std::size_t j = 0; j < schemas.size(); ++j) {
    if (!narrow(static_cast<Id>(j))) continue;
    for (const Id* a = schemas.begin(j); a != schemas.end(j); ++a) {
      if (!frequent(*a)) continue;
      for (const Id* b = a + 1; b != schemas.end(j); ++b) index.pair_starts[*a + 1] += frequent(*b) ? 1u : 0u;
    }
  }
  for (std::size_t a = 0; a < index.attribute_count; ++a) index.pair_starts[a + 1] += index.pair_starts[a];
  index.pairs.resize(index.pair_starts.back());
  // Placed by ascending b, and for each b by ascending schema, so that every
  // list comes out sorted without a sort.
  std::vector<std::size_t> fill(index.pair_starts.begin(), index.pair_starts.end() - 1);
  for (Id b = 0; b < index.attribute_count; ++b) {
    if (!frequent(b)) continue;
    for (const Id* j = by.begin(b); j != by.end(b); ++j) {
      if (!narrow(*j)) continue;
      for (const Id* a = schemas.begin(*j); a != schemas.end(*j) && *a < b; ++a) {
        if (frequent(*a)) index.pairs[fill[*a]++] = std::uint64_t{b} << 32 | *j;
      }
    }
  }
  index.wide_by_attribute =
      invert(schemas, index.attribute_count, [&](std::size_t j) { return schemas.length(j) > index.narrow_schema; });
  index.pair_samples.resize((index.pairs.size() + kPairSampleStride - 1) / kPairSampleStride);
  for (std::size_t i = 0; i < index.pair_samples.size(); ++i) {
    index.pair_samples[i] = static_cast<Id>(index.pairs[i * kPairSampleStride] >> 32);
  }
  index.signatures.resize(schemas.size());
  for (std::size_t j = 0; j < schemas.size(); ++j) {
    index.signatures[j] = signature_of(index.hash_key, schemas.begin(j), schemas.end(j));
  }
}

std::size_t first_pair_entry(const SchemaIndex& index, std::size_t first, std::size_t last, std::uint64_t b) {
  constexpr std::size_t kStride = kPairSampleStride;
  // The samples inside [first, last) narrow the search to one block.
  const std::size_t sample_begin = (first + kStride - 1) / kStride;
  const std::size_t sample_end = (last + kStride - 1) / kStride;
  const auto samples = index.pair_samples.begin();
  const auto found = static_cast<std::size_t>(
      std::lower_bound(samples + static_cast<std::ptrdiff_t>(sample_begin), samples + static_cast<std::ptrdiff_t>(sample_end), b) -
      samples);
  const std::size_t low = found == sample_begin ? first : (found - 1) * kStride;
  const std::size_t high = found == sample_end ? last : found * kStride;
  const auto entries = index.pairs.begin();
  return static_cast<std::size_t>(std::lower_bound(entries + static_cast<std::ptrdiff_t>(low),
                                                   entries + static_cast<std::ptrdiff_t>(high), b << 32) -
                                  entries);
}

std::uint64_t signature_of(std::uint64_t key, const Id* begin, const Id* end) {
  std::uint64_t bits = 0;
  for (const Id* a = begin; a != end; ++a) bits |= std::uint64_t{1} << (((*a ^ key) * 0x9e3779b97f4a7c15ULL) >> 58);
  return bits;
}

namespace {

// Returns the work units of schema_holds for a set of `size` ids and a
// schema of `width`: a merge, or a binary search per id where the schema is
// much longer.
std::uint64_t holds_cost(std::size_t width, std::size_t size) {
  return 1 + std::min<std::uint64_t>(width, size * search_units(width));
}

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

Id walk_pair_list(SchemaIndex& index, PairWalk& walk, const Id* begin, const Id* end, std::size_t limit) {
  const auto size = static_cast<std::size_t>(end - begin);
  const std::uint64_t wanted = signature_of(index.hash_key, begin, end);
  // The signatures of the schemas a few entries ahead are requested early:
  // the walk visits them out of order, and a miss costs more than the test.
  constexpr std::size_t kAhead = 8;
  std::size_t walked = 0;
  for (; walk.at != walk.end && walked < limit; ++walk.at, ++walked) {
    if (walk.at + kAhead < walk.end) {
      __builtin_prefetch(&index.signatures[index.pairs[walk.at + kAhead] & 0xffffffffu]);
    }
    const auto j = static_cast<Id>(index.pairs[walk.at] & 0xffffffffu);
    if ((index.signatures[j] & wanted) != wanted) continue;
    index.meter.charge(holds_cost(index.schemas.length(j), size));
    if (schema_holds(index.schemas, j, begin, end)) {
      index.meter.charge(walked + 1);
      return j;
    }
  }
  index.meter.charge(walked);
  return kNone;
}

Id schema_holding(SchemaIndex& index, const Id* begin, const Id* end, std::size_t pair_scan_limit,
                  PairWalk* rest) {
  if (rest != nullptr) *rest = PairWalk{};
  const IdLists& by = schemas_of(index);
  const auto size = static_cast<std::size_t>(end - begin);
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
      index.meter.charge(holds_cost(index.schemas.length(*j), size));
      if (schema_holds(index.schemas, *j, begin, end)) return *j;
    }
    return kNone;
  };
  index.meter.charge(2 * size);
  if (by.length(rarest) <= index.few_schemas || second == kNone) return first_holding(by.begin(rarest), by.end(rarest));
  // Both attributes are in many schemas: a narrow schema holding the set
  // holds the pair, so the pair index names every candidate. A set wider
  // than every narrow schema can only be in a wide one.
  if (!index.have_pairs) build_pair_index(index);
  PairWalk walk;
  if (size <= index.narrow_schema) {
    const Id low = std::min(rarest, second);
    const std::uint64_t high = std::max(rarest, second);
    const std::size_t first = index.pair_starts[low];
    const std::size_t last = index.pair_starts[low + 1];
    index.meter.charge(1 + 2 * 32);  // two binary searches
    walk.at = first_pair_entry(index, first, last, high);
    walk.end = first_pair_entry(index, walk.at, last, high + 1);
    const Id narrow = walk_pair_list(index, walk, begin, end, pair_scan_limit);
    if (narrow != kNone) return narrow;
  }
  const Id wide = first_holding(index.wide_by_attribute.begin(rarest), index.wide_by_attribute.end(rarest));
  if (wide == kNone && rest != nullptr) *rest = walk;
  return wide;
}

namespace {

// The sets whose walks stopped early, each once, with the lines that
// wait for them.
struct PutOffSets {
  IdSetTable table;
  IdLists sets;
  std::vector<Id> holder;        // per set: a schema found to hold it, or kNone
  std::vector<PairWalk> walks;   // per set: the rest of its pair's list
  std::vector<Id> set_of_line;   // per put-off line, in line order
  std::vector<Id> lines;
  std::uint64_t sizes = 0;       // bit s: some set has s ids
  std::vector<char> in_some_set;  // per attribute
  // A Bloom filter of the sets, 32 bits a set and three bits each (about
  // one false yes in 1,400), so that the many subsets that are no put-off
  // set are told so without the table's keyed hash and comparisons. Made
  // by fill_filter.
  std::vector<std::uint64_t> filter;
};

// Returns a quick hash of the id set [begin, end) under `key`: the filter's,
// where a collision only costs a look into the table.
std::uint64_t quick_hash(std::uint64_t key, const Id* begin, const Id* end) {
  std::uint64_t h = key;
  for (const Id* a = begin; a != end; ++a) {
    h = (h ^ *a) * 0x9e3779b97f4a7c15ULL;
    h ^= h >> 29;
  }
  return h * 0xbf58476d1ce4e5b9ULL;
}

// Calls visit(word, bit) for the three bits of the filter that stand for a
// set of hash h.
template <typename Visit>
void for_each_filter_bit(const PutOffSets& put_off, std::uint64_t h, Visit visit) {
  const std::uint64_t mask = 64 * std::uint64_t{put_off.filter.size()} - std::uint64_t{1};
  const std::uint64_t second = (h ^ (h >> 31)) * 0x94d049bb133111ebULL;
  for (const std::uint64_t bits : {h >> 32, h & 0xffffffffu, second >> 32}) {
    visit(static_cast<std::size_t>((bits & mask) / 64), static_cast<std::size_t>(bits % 64));
  }
}

bool filter_has(const PutOffSets& put_off, std::uint64_t h) {
  bool all = true;
  for_each_filter_bit(put_off, h, [&](std::size_t word, std::size_t bit) {
    all = all && (put_off.filter[word] >> bit & 1u) != 0;
  });
  return all;
}

void fill_filter(PutOffSets& put_off, std::uint64_t key) {
  std::size_t words = 1;
  while (64 * words < 32 * put_off.sets.size()) words *= 2;
  put_off.filter.assign(words, 0);
  for (Id set = 0; set < put_off.sets.size(); ++set) {
    for_each_filter_bit(put_off, quick_hash(key, put_off.sets.begin(set), put_off.sets.end(set)),
                        [&](std::size_t word, std::size_t bit) { put_off.filter[word] |= std::uint64_t{1} << bit; });
  }
}

// A count of work units past any budget.
constexpr std::uint64_t kPastAnyBudget = std::uint64_t{1} << 50;

// Returns C(n, k), or kPastAnyBudget when it would be larger.
std::uint64_t binomial(std::uint64_t n, std::uint64_t k) {
  if (k > n) return 0;
  std::uint64_t c = 1;
  for (std::uint64_t i = 1; i <= k; ++i) {
    if (c > (std::uint64_t{1} << 40)) return kPastAnyBudget;
    c = c * (n - k + i) / i;
  }
  return c;
}

// Returns the attributes of schema j that lie in some put-off set, the only
// ones a subset worth looking up can hold, in `useful`.
void useful_attributes(const SchemaIndex& index, const PutOffSets& put_off, std::size_t j, std::vector<Id>& useful) {
  useful.clear();
  for (const Id* a = index.schemas.begin(j); a != index.schemas.end(j); ++a) {
    if (put_off.in_some_set[*a]) useful.push_back(*a);
  }
}

// Returns what looking up the subsets of the narrow schemas, of the sizes
// the put-off sets have, costs in work units, saturating.
std::uint64_t subset_lookup_cost(const SchemaIndex& index, const PutOffSets& put_off) {
  std::vector<Id> useful;
  std::uint64_t total = 0;
  for (std::size_t j = 0; j < index.schemas.size(); ++j) {
    if (index.schemas.length(j) > index.narrow_schema) continue;
    index.meter.charge(1 + index.schemas.length(j));
    useful_attributes(index, put_off, j, useful);
    for (std::size_t s = 2; s <= useful.size() && s < 64; ++s) {
      if ((put_off.sizes >> s & 1u) != 0) {
        total = std::min<std::uint64_t>(total + (1 + 2 * s) * binomial(useful.size(), s), kPastAnyBudget);
      }
    }
  }
  return total;
}

// Looks every subset of every narrow schema, of a size some put-off set
// has, up among the put-off sets: the filter first, then the table. Each
// subset is chosen by a mask with s of the schema's useful attributes set
// (Gosper's next-combination step).
void look_up_subsets_of_narrow_schemas(const SchemaIndex& index, PutOffSets& put_off) {
  std::vector<Id> useful;
  std::vector<Id> subset;
  for (std::size_t j = 0; j < index.schemas.size(); ++j) {
    if (index.schemas.length(j) > index.narrow_schema) continue;
    useful_attributes(index, put_off, j, useful);
    const std::size_t width = useful.size();
    for (std::size_t s = 2; s <= width && width < 64; ++s) {
      if ((put_off.sizes >> s & 1u) == 0) continue;
      const std::uint64_t end = std::uint64_t{1} << width;
      for (std::uint64_t mask = (std::uint64_t{1} << s) - 1; mask < end;) {
        index.meter.charge(1 + 2 * s);
        subset.clear();
        for (std::size_t b = 0; b < width; ++b) {
          if ((mask >> b & 1u) != 0) subset.push_back(useful[b]);
        }
        if (filter_has(put_off, quick_hash(index.hash_key, subset.data(), subset.data() + s))) {
          index.meter.charge(2 * s);
          const Id set = find_set(put_off.table, put_off.sets, subset.data(), subset.data() + s);
          if (set != kNone && put_off.holder[set] == kNone) put_off.holder[set] = static_cast<Id>(j);
        }
        const std::uint64_t low = mask & (~mask + 1);
        const std::uint64_t ripple = mask + low;
        mask = ripple | (((mask ^ ripple) >> 2) / low);
      }
    }
  }
}

// Settles the put-off sets. Their walks go on in rounds, each walking up
// to twice as far as the one before, until they end or have cost as much
// as looking up the subsets of the narrow schemas; then the subsets are
// looked up for the sets still open. As with renting skis until their price
// is spent, this costs at most about four times the cheaper of finishing
// every walk and looking up every subset, whichever the input makes cheaper.
void settle_put_off(SchemaIndex& index, PutOffSets& put_off) {
  index.meter.charge(index.schemas.size());
  const std::uint64_t lookups = subset_lookup_cost(index, put_off);
  const std::uint64_t before = index.meter.used();
  std::vector<Id> open(put_off.sets.size());
  for (Id set = 0; set < open.size(); ++set) open[set] = set;
  for (std::size_t limit = std::max<std::size_t>(1, index.pair_scan_limit); !open.empty(); limit *= 2) {
    if (index.meter.used() - before >= lookups) {
      index.meter.charge(put_off.sets.ids.size() + put_off.sets.size());
      fill_filter(put_off, index.hash_key);
      look_up_subsets_of_narrow_schemas(index, put_off);
      return;
    }
    std::size_t kept = 0;
    for (const Id set : open) {
      put_off.holder[set] = walk_pair_list(index, put_off.walks[set], put_off.sets.begin(set), put_off.sets.end(set), limit);
      if (put_off.holder[set] == kNone && put_off.walks[set].at != put_off.walks[set].end) open[kept++] = set;
    }
    open.resize(kept);
  }
}

// Puts off the set [begin, end) of line i.
void put_off_line(PutOffSets& put_off, std::size_t attribute_count, Id line, const Id* begin, const Id* end,
                  const PairWalk& walk) {
  if (put_off.in_some_set.empty()) put_off.in_some_set.assign(attribute_count, 0);
  const std::size_t before = put_off.sets.size();
  const Id set = find_or_add_set(put_off.table, put_off.sets, begin, end);
  if (put_off.sets.size() != before) {
    put_off.holder.push_back(kNone);
    put_off.walks.push_back(walk);
    put_off.sizes |= std::uint64_t{1} << std::min<std::ptrdiff_t>(end - begin, 63);
    for (const Id* a = begin; a != end; ++a) put_off.in_some_set[*a] = 1;
  }
  put_off.lines.push_back(line);
  put_off.set_of_line.push_back(set);
}

// The sets X u Y whose schema test was costly, each with its answer: the
// lines that share one (a line listed thousands of times, say, whose
// attributes are in thousands of wide schemas) pay for that test once, as
// growths are paid once per group of lines.
struct TestedSets {
  IdSetTable table;
  IdLists sets;
  std::vector<Id> holder;  // per set: a schema that holds it, or kNone
};

// Returns a schema holding [first, last), or kNone, as schema_holding does
// (with its put-off walk in `rest`), looked up first among the sets whose
// test was costly, and kept there when this one's test was.
Id holder_remembered(SchemaIndex& index, TestedSets& tested, const Id* first, const Id* last, PairWalk* rest) {
  if (tested.table.count != 0) {
    index.meter.charge(2 * static_cast<std::size_t>(last - first));
    const Id known = find_set(tested.table, tested.sets, first, last);
    if (known != kNone) {
      *rest = PairWalk{};
      return tested.holder[known];
    }
  }
  const std::uint64_t before = index.meter.used();
  const Id holder = schema_holding(index, first, last, index.pair_scan_limit, rest);
  if (rest->at == rest->end && index.meter.used() - before > index.remember_test_after) {
    index.meter.charge(2 * static_cast<std::size_t>(last - first));
    if (tested.table.key == 0) tested.table.key = index.hash_key;
    find_or_add_set(tested.table, tested.sets, first, last);
    tested.holder.push_back(holder);
  }
  return holder;
}

}  // namespace

std::vector<Id> lines_needing_closure(SchemaIndex& schema_index, const IdLists& lhs, const IdLists& rhs,
                                      std::vector<char>& embedded) {
  TestedSets tested;
  std::vector<char> needs_closure(lhs.size(), 0);
  std::vector<Id> both_sides;
  PutOffSets put_off;
  put_off.table.key = schema_index.hash_key;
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
    PairWalk rest;
    if (i < schema_index.schemas.size() && schema_holds(schema_index.schemas, i, first, last)) {
      last_holder = static_cast<Id>(i);
    } else if (last_holder == kNone || !schema_holds(schema_index.schemas, last_holder, first, last)) {
      const Id holder = holder_remembered(schema_index, tested, first, last, &rest);
      // A put-off line leaves the last holder as it was.
      if (rest.at == rest.end) last_holder = holder;
    }
    if (rest.at != rest.end) {
      put_off_line(put_off, schema_index.attribute_count, static_cast<Id>(i), first, last, rest);
    } else if (last_holder != kNone) {
      embedded[i] = 1;
    } else {
      needs_closure[i] = 1;
    }
  }
  if (!put_off.lines.empty()) {
    settle_put_off(schema_index, put_off);
    for (std::size_t k = 0; k < put_off.lines.size(); ++k) {
      const Id line = put_off.lines[k];
      if (put_off.holder[put_off.set_of_line[k]] != kNone) {
        embedded[line] = 1;
      } else {
        needs_closure[line] = 1;
      }
    }
  }
  schema_index.meter.charge(lhs.size());
  std::vector<Id> pending;
  for (std::size_t i = 0; i < lhs.size(); ++i) {
    if (needs_closure[i]) pending.push_back(static_cast<Id>(i));
  }
  return pending;
}

}  // namespace engine
