// Minimal covers of the projections of F onto the schemas.
//
// Method: closures of left-side candidates, level by level (the Apriori
// scheme). A set X inside schema Ri can be the left side of a left-minimal
// dependency X -> A of the projection only when X is free: no b of X lies in
// closure_F(X - b) (else X - b -> A already holds). Free sets are closed
// under subsets, so the free sets of size k + 1 are found by extending free
// sets of size k by a larger attribute outside their closure and looking up
// the other k-subsets among the free sets of size k. Only attributes on some
// left side of F are tried: one on no left side adds only itself to a
// closure, so it is never in a minimal left side. For a free X, the
// left-minimal dependencies are X -> A for A in closure_F(X) & Ri outside X
// and outside every closure_F(X - b). Together they generate the projection:
// any X -> A of it has a minimal X' <= X with A in closure_F(X'), and X' is
// free. Dropping every dependency that the others imply (last first, so the
// longer left sides go first) then gives a minimal cover; left sides stay
// minimal, since minimality depends only on F.
//
// Cost: one closure under F per free set tried, each linear in the part of
// F's index it touches and stopped once it holds the whole schema (or
// linear in its size, when an earlier schema tried the same set and its
// closure was kept), plus O(k^2) expected to look up the k-subsets of a
// candidate of size k in the hash table of the level; then one closure per
// found dependency under the found list. The free sets are at most 2^w for a schema of width w and
// reach it when F says little about the schema (a wide schema that no
// dependency links); the work budget turns that case into "too large".
#include "projection.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "closure_index.h"
#include "preservation.h"

namespace {

using Id = std::uint32_t;
using IdVector = std::vector<Id>;

// One left-minimal dependency lhs -> attribute of a projection.
struct LeftMinimal {
  IdVector lhs;
  Id attribute;
};

bool operator<(const LeftMinimal& a, const LeftMinimal& b) {
  if (a.lhs.size() != b.lhs.size()) return a.lhs.size() < b.lhs.size();
  if (a.lhs != b.lhs) return a.lhs < b.lhs;
  return a.attribute < b.attribute;
}

// A budget of work units shared by the steps of one projection.
struct Budget {
  std::uint64_t limit;
  std::uint64_t used = 0;
  bool spend(std::uint64_t units) {
    used += units;
    return used <= limit;
  }
};

struct IdVectorHash {
  std::size_t operator()(const IdVector& ids) const {
    // Each id goes through the SplitMix64 finaliser: sets of small ids
    // differ only in low bits, which a plain multiplicative hash leaves in
    // the low bits of the result.
    std::uint64_t h = ids.size();
    for (Id a : ids) {
      h = (h ^ a) + 0x9e3779b97f4a7c15ULL;
      h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
      h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
      h ^= h >> 31;
    }
    return static_cast<std::size_t>(h ^ (h >> 32));
  }
};

// Closures under F of left-side candidates, kept across schemas: closure_F
// does not depend on the schema, and schemas that share attributes try the
// same small sets again. Only a set whose attributes all lie in two or more
// schemas can be tried again, so only those are kept (keeping costs more
// than a short closure). A kept closure costs its size in work units
// instead of a closure's; at most `max_ids` ids are kept.
class ClosureMemo {
 public:
  ClosureMemo(ClosureIndex& f, std::vector<char> shared, std::size_t max_ids)
      : f_(f), shared_(std::move(shared)), max_ids_(max_ids) {}

  // Returns closure_F(x), unordered, or a part of it that holds all of the
  // schema (`in_schema`, `schema_size` ids); adds its cost to `units`.
  const IdVector& closure(const IdVector& x, const StampSet& in_schema, std::size_t schema_size,
                          std::uint64_t& units) {
    const bool keep = std::all_of(x.begin(), x.end(), [&](Id a) { return shared_[a]; });
    if (keep) {
      auto it = kept_.find(x);
      if (it != kept_.end()) {
        units += x.size() + it->second.size();
        return it->second;
      }
    }
    const std::uint64_t before = f_.work();
    const bool partial = f_.close_until(x.data(), x.data() + x.size(), in_schema, schema_size);
    units += f_.work() - before;
    const IdVector& members = f_.members();
    // A closure cut short at the whole schema is no use to another schema.
    if (!keep || partial || kept_ids_ + x.size() + members.size() > max_ids_) return members;
    kept_ids_ += x.size() + members.size();
    return kept_.emplace(x, members).first->second;
  }

 private:
  ClosureIndex& f_;
  std::vector<char> shared_;  // per attribute: in two or more schemas
  std::size_t max_ids_;
  std::size_t kept_ids_ = 0;  // ids held by kept_, keys included
  std::unordered_map<IdVector, IdVector, IdVectorHash> kept_;
};

// The free sets of one size, each with closure_F(X) & Ri, ascending.
using Level = std::unordered_map<IdVector, IdVector, IdVectorHash>;

// Work units charged per candidate set on top of its closure: its copies,
// lookups and table entry, which cost as much as a closure of a few dozen
// units (measured on wide schemas whose every subset is free).
constexpr std::uint64_t kCandidateUnits = 48;

// The level-wise search for the left-minimal dependencies of one schema.
class FreeSetSearch {
 public:
  FreeSetSearch(ClosureMemo& f, const StampSet& in_schema, std::size_t schema_size, IdVector candidates,
                Budget& budget)
      : f_(f), in_schema_(in_schema), schema_size_(schema_size), candidates_(std::move(candidates)), budget_(budget) {}

  // Fills `found` with every left-minimal dependency; returns false when the
  // budget ran out first.
  bool run(std::vector<LeftMinimal>& found) {
    Level level;
    IdVector empty;
    IdVector closure = closure_in_schema(empty);
    if (!budget_.spend(0)) return false;
    for (Id a : closure) found.push_back(LeftMinimal{empty, a});
    level.emplace(std::move(empty), std::move(closure));
    while (!level.empty()) {
      Level next;
      for (const auto& [x, x_closure] : level) {
        if (!extend(level, x, x_closure, next, found)) return false;
      }
      level = std::move(next);
    }
    return true;
  }

 private:
  // Returns closure_F(x) & Ri, ascending, and charges its work.
  IdVector closure_in_schema(const IdVector& x) {
    std::uint64_t units = 0;
    IdVector inside;
    for (Id a : f_.closure(x, in_schema_, schema_size_, units)) {
      if (in_schema_.contains(a)) inside.push_back(a);
    }
    std::sort(inside.begin(), inside.end());
    budget_.spend(units + inside.size());
    return inside;
  }

  // Tries every free extension of `x` by a larger candidate, adding it to
  // `next` and its left-minimal dependencies to `found`.
  bool extend(const Level& level, const IdVector& x, const IdVector& x_closure,
              Level& next, std::vector<LeftMinimal>& found) {
    auto first = x.empty() ? candidates_.begin() : std::upper_bound(candidates_.begin(), candidates_.end(), x.back());
    for (auto b = first; b != candidates_.end(); ++b) {
      if (std::binary_search(x_closure.begin(), x_closure.end(), *b)) continue;
      IdVector y = x;
      y.push_back(*b);
      if (!budget_.spend(kCandidateUnits + y.size() * (1 + y.size()))) return false;
      IdVector implied = x_closure;  // union of the closures of y's k-subsets
      if (!subsets_free(level, y, implied)) continue;
      IdVector y_closure = closure_in_schema(y);
      if (!budget_.spend(0)) return false;
      std::sort(implied.begin(), implied.end());
      for (Id a : y_closure) {
        if (!std::binary_search(y.begin(), y.end(), a) && !std::binary_search(implied.begin(), implied.end(), a)) {
          found.push_back(LeftMinimal{y, a});
        }
      }
      next.emplace(std::move(y), std::move(y_closure));
    }
    return true;
  }

  // Returns whether every k-subset y - c (c before the last) is free and
  // does not imply c, adding their closures to `implied`.
  static bool subsets_free(const Level& level, const IdVector& y, IdVector& implied) {
    IdVector subset;
    for (std::size_t skip = 0; skip + 1 < y.size(); ++skip) {
      subset.clear();
      for (std::size_t k = 0; k < y.size(); ++k) {
        if (k != skip) subset.push_back(y[k]);
      }
      auto it = level.find(subset);
      if (it == level.end() || std::binary_search(it->second.begin(), it->second.end(), y[skip])) return false;
      implied.insert(implied.end(), it->second.begin(), it->second.end());
    }
    return true;
  }

  ClosureMemo& f_;
  const StampSet& in_schema_;  // the attributes of Ri
  std::size_t schema_size_;    // |Ri|
  IdVector candidates_;        // attributes of Ri on some left side of F, ascending
  Budget& budget_;
};

// Returns the position of `id` in the ascending `schema`: its local id.
Id local_id(const IdVector& schema, Id id) {
  return static_cast<Id>(std::lower_bound(schema.begin(), schema.end(), id) - schema.begin());
}

// Drops every dependency of `found` (sorted) that the others imply, last
// first, and merges the right sides of equal left sides. Closures run on
// local ids (positions in `schema`), so their cost does not depend on the
// number of attributes of the whole input. Returns false when the budget
// ran out first.
bool reduce_to_cover(const std::vector<LeftMinimal>& found, const IdVector& schema, Budget& budget,
                     std::vector<CoverDependency>& cover) {
  IdLists lhs;
  IdLists rhs;
  for (const LeftMinimal& d : found) {
    for (Id a : d.lhs) lhs.ids.push_back(local_id(schema, a));
    lhs.starts.push_back(static_cast<Id>(lhs.ids.size()));
    rhs.ids.push_back(local_id(schema, d.attribute));
    rhs.starts.push_back(static_cast<Id>(rhs.ids.size()));
  }
  ClosureIndex g(schema.size(), lhs, rhs);
  std::vector<char> kept(found.size(), 1);
  for (std::size_t i = found.size(); i-- > 0;) {
    const std::uint64_t before = g.work();
    g.close(lhs.begin(i), lhs.end(i), i);
    if (g.in_closure(rhs.ids[i])) {
      g.disable(i);
      kept[i] = 0;
    }
    if (!budget.spend(g.work() - before)) return false;
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!kept[i]) continue;
    if (cover.empty() || cover.back().lhs != found[i].lhs) cover.push_back(CoverDependency{found[i].lhs, {}});
    cover.back().rhs.push_back(found[i].attribute);
  }
  return true;
}

// Work units charged per schema for setting up its search and its cover:
// on inputs of many narrow schemas this, not the closures, is most of the
// time (measured on 200,000 schemas of 2 to 5 attributes).
constexpr std::uint64_t kSchemaUnits = 256;

// Computes the projection onto one schema within `budget`.
SchemaProjection project_one(ClosureMemo& f, StampSet& in_schema, const std::vector<char>& on_left,
                             const Id* begin, const Id* end, Budget& budget, std::size_t max_shown) {
  SchemaProjection projection;
  const IdVector schema(begin, end);
  in_schema.reset();
  IdVector candidates;
  for (Id a : schema) {
    in_schema.add(a);
    if (on_left[a]) candidates.push_back(a);
  }
  std::vector<LeftMinimal> found;
  bool done = budget.spend(kSchemaUnits + schema.size());
  FreeSetSearch search(f, in_schema, schema.size(), std::move(candidates), budget);
  done = done && search.run(found);
  if (done) {
    std::sort(found.begin(), found.end());
    done = reduce_to_cover(found, schema, budget, projection.cover);
  }
  projection.work = budget.used;
  if (!done) {
    projection.state = ListState::kTooLarge;
    projection.cover.clear();
    return projection;
  }
  projection.total = projection.cover.size();
  if (projection.cover.size() > max_shown) {
    projection.state = ListState::kTruncated;
    projection.cover.resize(max_shown);
  }
  return projection;
}

}  // namespace

std::vector<SchemaProjection> project_onto_schemas(std::size_t attribute_count, const IdLists& schemas,
                                                   const IdLists& lhs, const IdLists& rhs,
                                                   const ProjectionOptions& options) {
  ClosureIndex index(attribute_count, lhs, rhs);
  std::vector<char> seen(attribute_count, 0);
  std::vector<char> shared(attribute_count, 0);
  for (Id a : schemas.ids) {
    if (seen[a]) shared[a] = 1;
    seen[a] = 1;
  }
  ClosureMemo f(index, std::move(shared), options.kept_closure_ids);
  std::vector<char> on_left(attribute_count, 0);
  for (Id a : lhs.ids) on_left[a] = 1;
  StampSet in_schema(attribute_count);
  std::vector<SchemaProjection> projections;
  projections.reserve(schemas.size());
  std::uint64_t left = options.work_total;
  for (std::size_t j = 0; j < schemas.size(); ++j) {
    if (left == 0) {
      SchemaProjection skipped;
      skipped.state = ListState::kTooLarge;
      projections.push_back(std::move(skipped));
      continue;
    }
    Budget budget{std::min(options.work_per_schema, left)};
    projections.push_back(project_one(f, in_schema, on_left, schemas.begin(j), schemas.end(j), budget, options.max_shown));
    left -= std::min(left, budget.used);
  }
  return projections;
}
