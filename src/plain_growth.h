// The plain preservation test: per distinct left side, the worklist Z-growth
// with one resumable counter-based closure per schema. It is the yardstick
// of the engine's bound and the path the engine falls back on; it can be
// paused at a work limit and resumed.
#ifndef FDPRESERVE_PLAIN_GROWTH_H_
#define FDPRESERVE_PLAIN_GROWTH_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "attribute_set.h"
#include "keyed_hash.h"
#include "pair_table.h"
#include "stamp_set.h"
#include "work_meter.h"

// One dependency that the decomposition does not preserve. Its Z, the
// closure of lhs[index] under the projections, is lhs[index] together with
// `reached_part`, which all lost lines of one growth share: thousands of
// lost lines with one long Z hold one copy of it, not one each.
struct LostDependency {
  std::size_t index;                                                // position of the dependency in lhs/rhs
  std::shared_ptr<const std::vector<std::uint32_t>> reached_part;  // ascending ids
};

// Returns Z of lost dependency `index`: `part` (ascending) with lhs[index],
// ascending. O(|part| + |lhs[index]|).
std::vector<std::uint32_t> reached_of(const std::vector<std::uint32_t>& part, const IdLists& lhs, std::size_t index);

// Returns the ids of rhs[index] outside `part` (ascending) and lhs[index],
// ascending: empty when the dependency holds in Z. O(|rhs[index]|
// (log |part| + log |lhs[index]|)).
std::vector<std::uint32_t> missing_of(const std::vector<std::uint32_t>& part, const IdLists& lhs, const IdLists& rhs,
                                      std::size_t index);

// The parts of Z that lost lines hold, each content kept once: groups whose
// growths reach the same attributes beyond their own left sides (thousands
// of groups that enter one long chain, say) share one copy, not one each.
// Contents are told apart by their keyed hash (keyed_hash.h), so no input
// can crowd one bucket.
class SharedParts {
 public:
  explicit SharedParts(std::uint64_t key) : key_(key) {}
  // Returns Z (`z`, ascending) less the ids of [x_begin, x_end) (ascending,
  // inside Z), kept once. O(|z| + |x|) expected.
  std::shared_ptr<const std::vector<std::uint32_t>> share_beyond(std::vector<std::uint32_t> z,
                                                                 const std::uint32_t* x_begin,
                                                                 const std::uint32_t* x_end);

 private:
  std::uint64_t key_;
  std::unordered_map<std::uint64_t, std::vector<std::shared_ptr<const std::vector<std::uint32_t>>>> by_hash_;
};

// Where a plain test stands.
// kWithdrawn: the test stopped for good, its tables past their limit.
enum class PlainStatus : std::uint8_t { kPaused, kPreserved, kLost, kWithdrawn };

// Whether a test stops at the first lost dependency or lists them all.
enum class AfterLoss : std::uint8_t { kStop, kContinue };

// The plain test over one input. Method, for each distinct left side X (the
// lines with one left side merged, in the order of the sorted left sides):
// Z starts as X plus closure_F({}) & S (S: the attributes of all schemas;
// with T = {} every schema gains that). Each attribute that enters Z is fed
// to the closure of every schema Ri that holds it; that closure is
// closure_F of what it was fed, kept as counters that are resumed, never
// restarted, and whatever it reaches inside Ri enters Z. When no attribute
// is left to feed, every schema's closure is closure_F(Z & Ri), so Z is the
// textbook fixpoint closure_G(X); the growth stops earlier once Z holds every
// right side of X's lines.
// Cost per left side: O(sum over A in Z of d(A) log d(A) + sum over the
// schemas met of the part of F their closures touch), d(A) the schemas
// holding A; over all left sides O(g (N + k ||F||)) for g left sides, k
// schemas, N the input size. Memory: linear in the input plus the work of
// one left side.
class PlainTest {
 public:
  // Indexes the input: ids below `attribute_count`, lhs and rhs of the same
  // length. `hash_key` keys the tables of closure states; `first_epoch` is
  // where the constant-time-clear sets start (tests start them near the
  // wrap). The lists must outlive the test.
  PlainTest(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs, const IdLists& rhs,
            AfterLoss after_loss, std::uint64_t hash_key, std::uint32_t first_epoch = 1);

  // Works until the test ends or its total work reaches `work_limit`
  // (checked between feeds, so it may pass the limit by one feed's closure);
  // returns kPaused in the second case. A later call resumes.
  // Returns kWithdrawn, then and on every later call, once the tables of
  // closure states hold more than `table_slot_limit` slots (checked where
  // the work limit is): one growth's tables follow its work, which on a
  // long chain of schemas grows with the square of the input.
  PlainStatus run(std::uint64_t work_limit, std::size_t table_slot_limit = ~std::size_t{0});

  // Returns the lost dependencies found, in input order once the test has
  // ended; with AfterLoss::kStop at most the first one found.
  const std::vector<LostDependency>& lost() const { return lost_; }
  // Returns the work done so far.
  // Returns the slots that the tables of closure states hold: the part of
  // the test's memory that follows its work.
  std::size_t table_slots() const { return reached_in_schema_.slot_count() + missing_in_schema_.slot_count(); }
  PlainWork work() const {
    PlainWork done = work_;
    done.table_slots = reached_in_schema_.slots_zeroed() + missing_in_schema_.slots_zeroed();
    return done;
  }

 private:
  void index_left_sides();
  void index_schemas();
  void compute_unconditional();
  void start_group();
  void add_to_z(std::uint32_t a);
  void feed(std::uint32_t schema, std::uint32_t a);
  void join_in_schema(std::uint32_t schema, std::uint32_t a);
  bool schema_holds(std::uint32_t schema, std::uint32_t a);
  bool finish_group();

  std::size_t attribute_count_;
  const IdLists& schemas_;
  const IdLists& lhs_;
  const IdLists& rhs_;
  AfterLoss after_loss_;

  IdLists left_sides_;                  // per node: a distinct left side of F, ascending
  IdLists right_sides_;                 // per node: the union of its lines' right sides
  IdLists lines_of_node_;               // per node: its lines, ascending
  IdLists uses_;                        // attribute -> nodes with it on their left side
  std::vector<std::uint32_t> empty_left_sides_;  // nodes with an empty left side
  IdLists schemas_of_;                  // attribute -> schemas holding it, ascending
  std::vector<std::uint32_t> unconditional_in_schemas_;  // closure_F({}) & S

  // State of the growth of one node's left side.
  std::uint32_t group_ = 0;             // node being grown; == node count when done
  bool group_started_ = false;
  bool withdrawn_ = false;
  StampSet in_z_;                       // Z
  std::vector<std::uint32_t> z_;        // Z in the order reached
  std::size_t next_to_feed_ = 0;        // z_[next_to_feed_] is fed next
  std::size_t next_schema_ = 0;         // ... to its schema at this position in schemas_of_
  StampSet is_target_;                  // right sides of the group's lines, less X
  std::size_t missing_targets_ = 0;     // targets not yet in Z
  StampSet schema_started_;             // schemas whose closure has taken its first feed
  PairTable reached_in_schema_;         // (schema, attribute) -> 1 when its closure holds it
  PairTable missing_in_schema_;         // (schema, node) -> left-side attributes not yet reached
  std::vector<std::uint32_t> pending_;  // attributes reached by one closure, uses not yet counted

  std::vector<LostDependency> lost_;
  SharedParts parts_;
  PlainWork work_;
};

// Returns whether the decomposition preserves every dependency, by the
// plain test run to its end; stores its work in `work` when given.
bool plain_preserves(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs, const IdLists& rhs,
                     PlainWork* work = nullptr);

// Returns every lost dependency with its Z, in input order, by the plain
// test; stores its work in `work` when given.
std::vector<LostDependency> plain_lost_dependencies(std::size_t attribute_count, const IdLists& schemas,
                                                    const IdLists& lhs, const IdLists& rhs,
                                                    PlainWork* work = nullptr);

#endif  // FDPRESERVE_PLAIN_GROWTH_H_
