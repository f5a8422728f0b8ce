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
// halving), so equating two symbols renames all their cells at once; each
// row's count of a cells in joined columns is kept up to date, so the chase
// stops at the first application that completes a row.
//
// Cost: an application reads rows x |X| cells and hashes the rows' keys in
// a table it reuses, O(rows x |X|) expected. After the first pass a
// dependency is applied again only when a column of its left side had a
// merge since its last application (checked in O(|X|)), so later passes
// cost what changed. Every pass but the last merges at least two classes:
// at most rows x columns + 1 passes, O(rows x ||F||) each in the worst case. Memory
// is one word per cell, rows x columns, which is why the tableau has a cell
// budget; the work budget bounds the passes. Steps are recorded (one copy
// of the tableau each) only for tableaux of at most max_shown_cells cells.
#include "lossless_join.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "preservation.h"

namespace {

using Id = std::uint32_t;

// The tableau as a union-find over its cells. Each class also keeps its
// cells on a circular list (next_), spliced in O(1) on a merge, so that
// when a b class joins an a class its cells are counted once into their
// rows' tallies of a cells: a whole row is known in O(1).
class ChaseTableau {
 public:
  ChaseTableau(std::size_t columns, const IdLists& schemas)
      : rows_(schemas.size()),
        columns_(columns),
        parent_(rows_ * columns),
        next_(rows_ * columns),
        distinguished_(rows_ * columns, 0),
        joined_(columns, 0),
        a_count_(rows_, 0),
        merged_at_(columns, 0) {
    for (std::size_t c = 0; c < parent_.size(); ++c) parent_[c] = next_[c] = static_cast<Id>(c);
    std::vector<std::size_t> first_row(columns, rows_);
    for (std::size_t r = 0; r < rows_; ++r) {
      a_count_[r] = static_cast<Id>(schemas.length(r));
      for (const Id* a = schemas.begin(r); a != schemas.end(r); ++a) {
        joined_count_ += !joined_[*a];
        joined_[*a] = 1;
        const Id cell = static_cast<Id>(r * columns + *a);
        distinguished_[cell] = 1;
        if (first_row[*a] == rows_) {
          first_row[*a] = r;
        } else {
          const Id root = static_cast<Id>(first_row[*a] * columns + *a);
          parent_[cell] = root;
          std::swap(next_[cell], next_[root]);
        }
      }
    }
    for (std::size_t r = 0; r < rows_ && full_row_ == rows_; ++r) {
      if (a_count_[r] == joined_count_) full_row_ = r;
    }
  }

  // Returns the class of cell (row, column).
  Id symbol(std::size_t row, Id column) { return find(static_cast<Id>(row * columns_ + column)); }

  // Equates the symbols of cells (a_row, column) and (b_row, column);
  // returns whether they differed.
  bool equate(std::size_t a_row, std::size_t b_row, Id column) {
    Id a = symbol(a_row, column);
    Id b = symbol(b_row, column);
    if (a == b) return false;
    if (outranks(b, a)) std::swap(a, b);
    if (distinguished_[a] && joined_[column]) count_new_a_cells(b);
    parent_[b] = a;
    std::swap(next_[a], next_[b]);
    merged_at_[column] = ++merges_;
    return true;
  }

  // Returns the number of merges so far: a stamp for merged_since.
  std::uint64_t merges() const { return merges_; }

  // Returns whether a column of [begin, end) had a merge after `stamp`.
  bool merged_since(const Id* begin, const Id* end, std::uint64_t stamp) const {
    return std::any_of(begin, end, [&](Id c) { return merged_at_[c] > stamp; });
  }

  // Returns the first row found to hold a in every column of an attribute
  // of some schema, or rows() when there is none yet.
  std::size_t full_row() const { return full_row_; }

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

  // Returns whether class `x` names the merged class rather than `y`: an a
  // wins, and between two b symbols the lower row's.
  bool outranks(Id x, Id y) const {
    return std::make_pair(!distinguished_[x], x) < std::make_pair(!distinguished_[y], y);
  }

  // Counts the cells of b class `root`, about to become a, into their rows.
  void count_new_a_cells(Id root) {
    Id cell = root;
    do {
      const std::size_t row = cell / columns_;
      if (++a_count_[row] == joined_count_ && full_row_ == rows_) full_row_ = row;
      cell = next_[cell];
    } while (cell != root);
  }

  std::size_t rows_;
  std::size_t columns_;
  std::vector<Id> parent_;           // union-find over cells
  std::vector<Id> next_;             // circular list of each class's cells
  std::vector<char> distinguished_;  // per cell; meaningful for roots
  std::vector<char> joined_;         // per column: an attribute of some schema
  Id joined_count_ = 0;              // columns with joined_ set
  std::vector<Id> a_count_;          // per row: joined columns holding a
  std::size_t full_row_ = rows_;     // first whole row found, or rows_
  std::vector<std::uint64_t> merged_at_;  // per column: value of merges_ at its last merge
  std::uint64_t merges_ = 0;
};

// An open-addressing hash table of rows keyed by their symbols in the
// columns of one left side, the keys stored back to back; reused by every
// application, so an application allocates nothing.
struct RowTable {
  explicit RowTable(std::size_t rows) {
    std::size_t size = 2;
    while (size < 2 * rows) size *= 2;
    slots.resize(size);
  }
  std::vector<Id> slots;  // 1 + row, or 0 for a free slot
  std::vector<Id> keys;   // row r's key at [r * width, (r + 1) * width)
};

// Applies dependency `d` once: rows that agree on its left side get their
// symbols on its right side equated. Returns whether a symbol changed.
bool apply(ChaseTableau& t, RowTable& table, const IdLists& lhs, const IdLists& rhs, std::size_t d,
           std::uint64_t& work) {
  const std::size_t width = lhs.length(d);
  const std::size_t mask = table.slots.size() - 1;
  table.keys.resize(t.rows() * width);
  std::fill(table.slots.begin(), table.slots.end(), 0);
  bool changed = false;
  for (std::size_t r = 0; r < t.rows(); ++r) {
    Id* key = table.keys.data() + r * width;
    std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a over the symbols
    for (std::size_t k = 0; k < width; ++k) {
      key[k] = t.symbol(r, lhs.begin(d)[k]);
      h = (h ^ key[k]) * 0x100000001b3ULL;
    }
    work += width + 1;
    for (std::size_t i = static_cast<std::size_t>(h ^ (h >> 32)) & mask;; i = (i + 1) & mask) {
      const Id slot = table.slots[i];
      if (slot == 0) {
        table.slots[i] = static_cast<Id>(r + 1);
        break;
      }
      const Id* other = table.keys.data() + (slot - 1) * width;
      if (!std::equal(key, key + width, other)) continue;
      for (const Id* b = rhs.begin(d); b != rhs.end(d); ++b) {
        ++work;
        changed = t.equate(slot - 1, r, *b) || changed;
      }
      break;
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

// Returns `result` without the steps recorded so far, as undecided, or for
// two schemas with the verdict of their test, which is exact: when I -> R2,
// the first row gains a in every column of R2, and when I -> R1 the second
// row gains them in R1.
ChaseResult out_of_budget(ChaseResult& result) {
  result.initial = Tableau{};
  result.steps.clear();
  result.steps_truncated = false;
  result.state = JoinState::kTooLarge;
  if (result.has_two_schema_test) {
    const TwoSchemaTest& t = result.two_schema_test;
    result.state = t.determines_first || t.determines_second ? JoinState::kLossless : JoinState::kLossy;
    result.full_row = t.determines_second ? 0 : 1;
  }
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
  if (attribute_count > options.max_cells / rows) return out_of_budget(result);
  ChaseTableau t(attribute_count, schemas);
  const bool shown = rows * attribute_count <= options.max_shown_cells;
  if (shown) result.initial = t.snapshot();
  std::size_t full = t.full_row();
  // A dependency whose left-side columns had no merge since its last
  // application cannot change anything: the same rows agree, and their
  // right sides are already equal.
  RowTable table(rows);
  std::vector<std::uint64_t> applied_at(lhs.size(), 0);
  std::vector<char> applied(lhs.size(), 0);
  bool changed = true;
  while (full == rows && changed) {
    changed = false;
    for (std::size_t d = 0; d < lhs.size() && full == rows; ++d) {
      result.work += lhs.length(d) + 1;
      if (applied[d] && !t.merged_since(lhs.begin(d), lhs.end(d), applied_at[d])) continue;
      applied[d] = 1;
      applied_at[d] = t.merges();
      const bool applied_change = apply(t, table, lhs, rhs, d, result.work);
      if (result.work > options.work) return out_of_budget(result);
      if (!applied_change) continue;
      changed = true;
      if (shown) {
        if (result.steps.size() < options.max_shown_steps) {
          result.steps.push_back(ChaseStep{d, t.snapshot()});
        } else {
          result.steps_truncated = true;
        }
      }
      full = t.full_row();
    }
  }
  result.state = full < rows ? JoinState::kLossless : JoinState::kLossy;
  result.full_row = full < rows ? full : 0;
  return result;
}
