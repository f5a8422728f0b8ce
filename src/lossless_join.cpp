// The chase on the tableau for the lossless-join test.
//
// Method (Aho, Beeri and Ullman). Row i of the tableau holds the
// distinguished symbol a in the columns of schema Ri and a symbol b of its
// own elsewhere. Each dependency X -> Y is applied by hashing the rows on
// their symbols in X: rows that agree there get their symbols in Y equated,
// an a winning over a b and otherwise the b of the lower row. Passes over F
// repeat until one changes nothing; the join is lossless exactly when a row
// then holds a in every column of an attribute of some schema. Symbols are
// classes of a union-find over the cells (one class per symbol, path
// halving), so equating two symbols renames all their cells at once.
//
// Cost: each application reads rows x |X| cells and hashes rows keys, so a
// pass costs O(rows x ||F||) expected; every pass but the last merges at
// least two classes, so there are at most rows x columns + 1 passes. Memory
// is one word per cell, rows x columns, which is why the tableau has a cell
// budget; the work budget bounds the passes. Steps are recorded (one copy
// of the tableau each) only for tableaux of at most max_shown_cells cells.
#include "lossless_join.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "preservation.h"

namespace {

using Id = std::uint32_t;

struct KeyHash {
  std::size_t operator()(const std::vector<Id>& key) const {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (Id v : key) h = (h ^ v) * 0x100000001b3ULL;
    return static_cast<std::size_t>(h ^ (h >> 32));
  }
};

// The tableau as a union-find over its cells.
class ChaseTableau {
 public:
  ChaseTableau(std::size_t columns, const IdLists& schemas)
      : rows_(schemas.size()), columns_(columns), parent_(rows_ * columns), distinguished_(rows_ * columns, 0) {
    for (std::size_t c = 0; c < parent_.size(); ++c) parent_[c] = static_cast<Id>(c);
    std::vector<std::size_t> first_row(columns, rows_);
    for (std::size_t r = 0; r < rows_; ++r) {
      for (const Id* a = schemas.begin(r); a != schemas.end(r); ++a) {
        in_some_schema_.push_back(*a);
        const std::size_t cell = r * columns + *a;
        distinguished_[cell] = 1;
        if (first_row[*a] == rows_) {
          first_row[*a] = r;
        } else {
          parent_[cell] = static_cast<Id>(first_row[*a] * columns + *a);
        }
      }
    }
    std::sort(in_some_schema_.begin(), in_some_schema_.end());
    in_some_schema_.erase(std::unique(in_some_schema_.begin(), in_some_schema_.end()), in_some_schema_.end());
  }

  // Returns the class of cell (row, column).
  Id symbol(std::size_t row, Id column) { return find(static_cast<Id>(row * columns_ + column)); }

  // Equates the symbols of cells (a_row, column) and (b_row, column);
  // returns whether they differed.
  bool equate(std::size_t a_row, std::size_t b_row, Id column) {
    Id a = symbol(a_row, column);
    Id b = symbol(b_row, column);
    if (a == b) return false;
    // An a wins; between two b symbols the lower row's.
    if (distinguished_[b] > distinguished_[a] || (distinguished_[b] == distinguished_[a] && b < a)) std::swap(a, b);
    parent_[b] = a;
    return true;
  }

  // Returns a row holding a in every column of an attribute of some schema,
  // or rows() when there is none; charges rows x columns read to `work`.
  std::size_t full_row(std::uint64_t& work) {
    for (std::size_t r = 0; r < rows_; ++r) {
      bool full = true;
      for (Id c : in_some_schema_) {
        ++work;
        if (!distinguished_[symbol(r, c)]) {
          full = false;
          break;
        }
      }
      if (full) return r;
    }
    return rows_;
  }

  // Returns the tableau in its written form.
  Tableau snapshot() {
    Tableau t;
    t.rows = rows_;
    t.columns = columns_;
    t.cells.resize(parent_.size());
    for (std::size_t cell = 0; cell < parent_.size(); ++cell) {
      const Id root = find(static_cast<Id>(cell));
      t.cells[cell] = distinguished_[root] ? 0 : static_cast<Id>(root / columns_ + 1);
    }
    return t;
  }

  std::size_t rows() const { return rows_; }

 private:
  Id find(Id cell) {
    while (parent_[cell] != cell) {
      parent_[cell] = parent_[parent_[cell]];
      cell = parent_[cell];
    }
    return cell;
  }

  std::size_t rows_;
  std::size_t columns_;
  std::vector<Id> parent_;           // union-find over cells
  std::vector<char> distinguished_;  // per cell; meaningful for roots
  std::vector<Id> in_some_schema_;   // columns the join yields, ascending
};

// Applies dependency `d` once; returns whether a symbol changed.
bool apply(ChaseTableau& t, const IdLists& lhs, const IdLists& rhs, std::size_t d, std::uint64_t& work) {
  std::unordered_map<std::vector<Id>, std::size_t, KeyHash> first_with_key;
  first_with_key.reserve(t.rows());
  std::vector<Id> key;
  bool changed = false;
  for (std::size_t r = 0; r < t.rows(); ++r) {
    key.clear();
    for (const Id* a = lhs.begin(d); a != lhs.end(d); ++a) key.push_back(t.symbol(r, *a));
    work += key.size() + 1;
    const auto [it, added] = first_with_key.emplace(key, r);
    if (added) continue;
    for (const Id* b = rhs.begin(d); b != rhs.end(d); ++b) {
      ++work;
      changed = t.equate(it->second, r, *b) || changed;
    }
  }
  return changed;
}

TwoSchemaTest two_schema_test(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs,
                              const IdLists& rhs) {
  TwoSchemaTest test;
  std::set_intersection(schemas.begin(0), schemas.end(0), schemas.begin(1), schemas.end(1),
                        std::back_inserter(test.intersection));
  test.closure = closure_under(attribute_count, lhs, rhs, test.intersection);
  test.determines_first = std::includes(test.closure.begin(), test.closure.end(), schemas.begin(0), schemas.end(0));
  test.determines_second = std::includes(test.closure.begin(), test.closure.end(), schemas.begin(1), schemas.end(1));
  return test;
}

// Returns `result` as undecided, without the steps recorded so far.
ChaseResult out_of_budget(ChaseResult& result) {
  result.state = JoinState::kTooLarge;
  result.initial = Tableau{};
  result.steps.clear();
  result.steps_truncated = false;
  return std::move(result);
}

}  // namespace

ChaseResult chase_join(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs, const IdLists& rhs,
                       const ChaseOptions& options) {
  ChaseResult result;
  if (schemas.size() == 2) {
    result.has_two_schema_test = true;
    result.two_schema_test = two_schema_test(attribute_count, schemas, lhs, rhs);
  }
  const std::size_t rows = schemas.size();
  if (rows == 0) return result;
  if (attribute_count > options.max_cells / rows) {
    result.state = JoinState::kTooLarge;
    return result;
  }
  ChaseTableau t(attribute_count, schemas);
  const bool shown = rows * attribute_count <= options.max_shown_cells;
  if (shown) result.initial = t.snapshot();
  std::size_t full = t.full_row(result.work);
  bool changed = true;
  while (full == rows && changed) {
    changed = false;
    for (std::size_t d = 0; d < lhs.size() && full == rows; ++d) {
      if (!apply(t, lhs, rhs, d, result.work)) continue;
      changed = true;
      if (shown) {
        if (result.steps.size() < options.max_shown_steps) {
          result.steps.push_back(ChaseStep{d, t.snapshot()});
        } else {
          result.steps_truncated = true;
        }
        full = t.full_row(result.work);
      }
      if (result.work > options.work) return out_of_budget(result);
    }
    if (!shown) full = t.full_row(result.work);
    if (result.work > options.work) return out_of_budget(result);
  }
  result.state = full < rows ? JoinState::kLossless : JoinState::kLossy;
  result.full_row = full < rows ? full : 0;
  return result;
}
