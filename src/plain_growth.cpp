// The plain test: indexing by distinct left side, and the resumable
// worklist Z-growth with one counter-based closure per schema.
#include "plain_growth.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <random>

#include "per_id_lists.h"

namespace {

using Id = std::uint32_t;

void append_list(IdLists& lists, const Id* begin, const Id* end) {
  lists.ids.insert(lists.ids.end(), begin, end);
  lists.starts.push_back(static_cast<Id>(lists.ids.size()));
}

}  // namespace

PlainTest::PlainTest(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs, const IdLists& rhs,
                     AfterLoss after_loss, std::uint64_t hash_key, std::uint32_t first_epoch)
    : attribute_count_(attribute_count),
      schemas_(schemas),
      lhs_(lhs),
      rhs_(rhs),
      after_loss_(after_loss),
      in_z_(attribute_count, first_epoch),
      is_target_(attribute_count, first_epoch),
      schema_started_(schemas.size(), first_epoch),
      reached_in_schema_(hash_key),
      missing_in_schema_(hash_key ^ 0x5851f42d4c957f2dULL),
      parts_(hash_key ^ 0x2545f4914f6cdd1dULL) {
  work_.setup_ids += schemas.ids.size() + lhs.ids.size() + rhs.ids.size() + schemas.size() + lhs.size();
  index_left_sides();
  index_schemas();
  compute_unconditional();
}

// Lines sorted by left side (no hashing, so no choice of names makes it
// slow: O(||F|| log m) for m lines); each run of equal left sides becomes one
// node whose right side is the union of the run's right sides.
void PlainTest::index_left_sides() {
  std::vector<Id> order(lhs_.size());
  std::iota(order.begin(), order.end(), Id{0});
  work_.searches += order.size() * search_units(order.size());
  std::stable_sort(order.begin(), order.end(), [&](Id x, Id y) {
    return std::lexicographical_compare(lhs_.begin(x), lhs_.end(x), lhs_.begin(y), lhs_.end(y));
  });
  StampSet seen(attribute_count_);
  std::vector<Id> right;
  for (std::size_t first = 0; first < order.size();) {
    const Id line = order[first];
    std::size_t last = first + 1;
    while (last < order.size() && std::equal(lhs_.begin(line), lhs_.end(line), lhs_.begin(order[last]),
                                             lhs_.end(order[last]))) {
      ++last;
    }
    seen.reset();
    right.clear();
    for (std::size_t k = first; k < last; ++k) {
      for (const Id* b = rhs_.begin(order[k]); b != rhs_.end(order[k]); ++b) {
        if (seen.add(*b)) right.push_back(*b);
      }
    }
    append_list(left_sides_, lhs_.begin(line), lhs_.end(line));
    append_list(right_sides_, right.data(), right.data() + right.size());
    append_list(lines_of_node_, order.data() + first, order.data() + last);
    if (lhs_.length(line) == 0) empty_left_sides_.push_back(static_cast<Id>(left_sides_.size() - 1));
    first = last;
  }
  uses_ = invert(left_sides_, attribute_count_);
}

void PlainTest::index_schemas() { schemas_of_ = invert(schemas_, attribute_count_); }

// closure_F({}) by one counter-based closure over dense counters; the part
// inside some schema is gained by every growth.
void PlainTest::compute_unconditional() {
  std::vector<Id> missing(left_sides_.size());
  for (std::size_t node = 0; node < left_sides_.size(); ++node) missing[node] = static_cast<Id>(left_sides_.length(node));
  StampSet reached(attribute_count_);
  std::vector<Id> stack;
  auto fire = [&](Id node) {
    for (const Id* b = right_sides_.begin(node); b != right_sides_.end(node); ++b) {
      ++work_.joins;
      if (reached.add(*b)) stack.push_back(*b);
    }
  };
  for (Id node : empty_left_sides_) fire(node);
  while (!stack.empty()) {
    const Id a = stack.back();
    stack.pop_back();
    if (schemas_of_.length(a) > 0) unconditional_in_schemas_.push_back(a);
    for (const Id* node = uses_.begin(a); node != uses_.end(a); ++node) {
      ++work_.counter_steps;
      if (--missing[*node] == 0) fire(*node);
    }
  }
}

// Empties Z and the closure states, and starts Z for the left side of node
// group_: its targets, X itself, and closure_F({}) & S.
void PlainTest::start_group() {
  in_z_.reset();
  z_.clear();
  next_to_feed_ = 0;
  next_schema_ = 0;
  is_target_.reset();
  missing_targets_ = 0;
  schema_started_.reset();
  reached_in_schema_.clear();
  missing_in_schema_.clear();
  const Id* x_begin = left_sides_.begin(group_);
  const Id* x_end = left_sides_.end(group_);
  for (const Id* b = right_sides_.begin(group_); b != right_sides_.end(group_); ++b) {
    ++work_.setup_ids;
    work_.searches += search_units(static_cast<std::uint64_t>(x_end - x_begin));
    if (!std::binary_search(x_begin, x_end, *b) && is_target_.add(*b)) ++missing_targets_;
  }
  work_.setup_ids += static_cast<std::uint64_t>(x_end - x_begin) + unconditional_in_schemas_.size();
  for (const Id* a = x_begin; a != x_end; ++a) add_to_z(*a);
  for (Id a : unconditional_in_schemas_) add_to_z(a);
}

void PlainTest::add_to_z(Id a) {
  if (!in_z_.add(a)) return;
  z_.push_back(a);
  if (is_target_.contains(a)) --missing_targets_;
}

bool PlainTest::schema_holds(Id schema, Id a) {
  work_.searches += search_units(schemas_of_.length(a));
  return std::binary_search(schemas_of_.begin(a), schemas_of_.end(a), schema);
}

// Joins `a` to the closure of `schema`; what the closure reaches inside the
// schema enters Z: T -> a with T = what the schema was fed (inside Z & Ri)
// lies in the projection of F onto Ri.
void PlainTest::join_in_schema(Id schema, Id a) {
  Id& reached = reached_in_schema_.find_or_add(schema, a, 0);
  if (reached != 0) return;
  reached = 1;
  pending_.push_back(a);
  if (!in_z_.contains(a) && schema_holds(schema, a)) add_to_z(a);
}

// Feeds attribute a of Z to the closure of `schema` and runs that closure as
// far as it goes. The first feed of a schema also fires the nodes with an
// empty left side, whose counters never reach zero by themselves.
void PlainTest::feed(Id schema, Id a) {
  ++work_.schema_feeds;
  auto fire = [&](Id node) {
    for (const Id* b = right_sides_.begin(node); b != right_sides_.end(node); ++b) {
      ++work_.joins;
      join_in_schema(schema, *b);
    }
  };
  if (schema_started_.add(schema)) {
    for (Id node : empty_left_sides_) fire(node);
  }
  join_in_schema(schema, a);
  while (!pending_.empty()) {
    const Id b = pending_.back();
    pending_.pop_back();
    for (const Id* node = uses_.begin(b); node != uses_.end(b); ++node) {
      ++work_.counter_steps;
      Id& missing = missing_in_schema_.find_or_add(schema, *node, static_cast<Id>(left_sides_.length(*node)));
      if (--missing == 0) fire(*node);
    }
  }
}

// Records the lines of the finished group whose right side Z misses;
// returns whether there were none.
bool PlainTest::finish_group() {
  if (missing_targets_ == 0) return true;
  work_.searches += z_.size() * search_units(z_.size());
  work_.reported_ids += z_.size() + left_sides_.length(group_);
  std::vector<Id> sorted = z_;
  std::sort(sorted.begin(), sorted.end());
  const auto z = parts_.share_beyond(std::move(sorted), left_sides_.begin(group_), left_sides_.end(group_));
  for (const Id* line = lines_of_node_.begin(group_); line != lines_of_node_.end(group_); ++line) {
    work_.reported_ids += rhs_.length(*line);
    const bool kept = std::all_of(rhs_.begin(*line), rhs_.end(*line), [&](Id b) { return in_z_.contains(b); });
    if (!kept) lost_.push_back(LostDependency{*line, z});
  }
  return false;
}

PlainStatus PlainTest::run(std::uint64_t work_limit, std::size_t table_slot_limit) {
  const Id node_count = static_cast<Id>(left_sides_.size());
  if (withdrawn_) return PlainStatus::kWithdrawn;
  while (group_ < node_count) {
    if (!group_started_) {
      start_group();
      group_started_ = true;
    }
    while (missing_targets_ > 0 && next_to_feed_ < z_.size()) {
      const Id a = z_[next_to_feed_];
      while (next_schema_ < schemas_of_.length(a) && missing_targets_ > 0) {
        if (work().total() >= work_limit) return PlainStatus::kPaused;
        if (table_slots() > table_slot_limit) {
          withdrawn_ = true;
          return PlainStatus::kWithdrawn;
        }
        feed(schemas_of_.begin(a)[next_schema_++], a);
      }
      ++next_to_feed_;
      next_schema_ = 0;
    }
    const bool kept = finish_group();
    group_started_ = false;
    ++group_;
    if (!kept && after_loss_ == AfterLoss::kStop) group_ = node_count;
  }
  std::sort(lost_.begin(), lost_.end(),
            [](const LostDependency& x, const LostDependency& y) { return x.index < y.index; });
  return lost_.empty() ? PlainStatus::kPreserved : PlainStatus::kLost;
}

bool plain_preserves(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs, const IdLists& rhs,
                     PlainWork* work) {
  PlainTest test(attribute_count, schemas, lhs, rhs, AfterLoss::kStop, random_hash_key());
  const PlainStatus status = test.run(~std::uint64_t{0});
  if (work != nullptr) *work = test.work();
  return status == PlainStatus::kPreserved;
}

std::vector<LostDependency> plain_lost_dependencies(std::size_t attribute_count, const IdLists& schemas,
                                                    const IdLists& lhs, const IdLists& rhs, PlainWork* work) {
  PlainTest test(attribute_count, schemas, lhs, rhs, AfterLoss::kContinue, random_hash_key());
  test.run(~std::uint64_t{0});
  if (work != nullptr) *work = test.work();
  return test.lost();
}

std::vector<std::uint32_t> reached_of(const std::vector<std::uint32_t>& part, const IdLists& lhs, std::size_t index) {
  std::vector<std::uint32_t> z;
  z.reserve(part.size() + lhs.length(index));
  std::set_union(part.begin(), part.end(), lhs.begin(index), lhs.end(index), std::back_inserter(z));
  return z;
}

std::shared_ptr<const std::vector<std::uint32_t>> SharedParts::share_beyond(std::vector<std::uint32_t> z,
                                                                            const std::uint32_t* x_begin,
                                                                            const std::uint32_t* x_end) {
  std::size_t kept = 0;
  const std::uint32_t* x = x_begin;
  for (const std::uint32_t a : z) {
    while (x != x_end && *x < a) ++x;
    if (x == x_end || *x != a) z[kept++] = a;
  }
  z.resize(kept);
  const std::uint64_t h = keyed_hash(key_, ~key_, z.data(), z.data() + z.size());
  std::vector<std::shared_ptr<const std::vector<std::uint32_t>>>& bucket = by_hash_[h];
  for (const auto& part : bucket) {
    if (*part == z) return part;
  }
  bucket.push_back(std::make_shared<const std::vector<std::uint32_t>>(std::move(z)));
  return bucket.back();
}

std::vector<std::uint32_t> missing_of(const std::vector<std::uint32_t>& part, const IdLists& lhs, const IdLists& rhs,
                                      std::size_t index) {
  std::vector<std::uint32_t> missing;
  for (const std::uint32_t* b = rhs.begin(index); b != rhs.end(index); ++b) {
    if (!std::binary_search(part.begin(), part.end(), *b) && !std::binary_search(lhs.begin(index), lhs.end(index), *b)) {
      missing.push_back(*b);
    }
  }
  return missing;
}
