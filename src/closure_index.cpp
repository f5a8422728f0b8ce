// The counter-based closure (Beeri and Bernstein): each dependency counts
// the attributes of its left side not yet in the closure and fires when the
// count reaches zero, so a closure reads each index entry it touches once.
#include "closure_index.h"

#include "per_id_lists.h"

ClosureIndex::ClosureIndex(std::size_t attribute_count, const IdLists& lhs, const IdLists& rhs)
    : lhs_(lhs),
      rhs_(rhs),
      uses_(invert(lhs, attribute_count)),
      disabled_(lhs.size(), 0),
      in_closure_(attribute_count),
      counting_(lhs.size()),
      unmet_(lhs.size(), 0) {
  // An empty left side puts a dependency in no list of uses_, so no counter would ever bring it to
  // fire; run() fires these directly.
  for (std::size_t i = 0; i < lhs.size(); ++i) {
    if (lhs.length(i) == 0) unconditional_.push_back(static_cast<std::uint32_t>(i));
  }
}

void ClosureIndex::join(std::uint32_t id) {
  // Ids already joined stop here, so each enters members_ once and lowers any counter, or
  // goal_left_, at most once.
  if (!in_closure_.add(id)) return;
  members_.push_back(id);
  if (goal_ != nullptr && goal_->contains(id) && goal_left_ > 0) --goal_left_;
}

void ClosureIndex::fire(std::size_t dependency) {
  // Counters still fall for a disabled or skipped dependency; only its right side is withheld.
  if (disabled_[dependency] || dependency == skipped_) return;
  for (const std::uint32_t* b = rhs_.begin(dependency); b != rhs_.end(dependency); ++b) {
    ++work_;
    join(*b);
  }
}

void ClosureIndex::run(const std::uint32_t* begin, const std::uint32_t* end, std::size_t skipped) {
  in_closure_.reset();
  counting_.reset();
  members_.clear();
  skipped_ = skipped;
  for (const std::uint32_t* a = begin; a != end; ++a) {
    ++work_;
    join(*a);
  }
  for (std::uint32_t dependency : unconditional_) fire(dependency);
  // members_ doubles as the work queue: fire() appends to it during the loop, so it is walked by
  // index, which survives reallocation.
  for (std::size_t next = 0; next < members_.size() && !(goal_ != nullptr && goal_left_ == 0); ++next) {
    const std::uint32_t a = members_[next];
    for (const std::uint32_t* d = uses_.begin(a); d != uses_.end(a); ++d) {
      ++work_;
      // The first touch in this run loads the counter, which avoids resetting all of unmet_ per
      // closure. For left side {2, 5}, reaching 2 sets it to 2 and lowers it to 1; reaching 5
      // makes it 0 and fires.
      if (counting_.add(*d)) unmet_[*d] = static_cast<std::uint32_t>(lhs_.length(*d));
      if (--unmet_[*d] == 0) fire(*d);
    }
  }
}

const std::vector<std::uint32_t>& ClosureIndex::close(const std::uint32_t* begin, const std::uint32_t* end,
                                                      std::size_t skipped) {
  goal_ = nullptr;
  run(begin, end, skipped);
  return members_;
}

bool ClosureIndex::close_until(const std::uint32_t* begin, const std::uint32_t* end, const StampSet& goal,
                               std::size_t goal_size) {
  goal_ = &goal;
  goal_left_ = goal_size;
  run(begin, end, kNoDependency);
  // A goal_size of 0 returns true with only the start and the unconditional right sides joined.
  const bool reached = goal_left_ == 0;
  goal_ = nullptr;
  return reached;
}
