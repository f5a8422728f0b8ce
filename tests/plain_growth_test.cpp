// Tests of the plain Z-growth (against the reference, also when paused and
// resumed at every step) and of the engine's work bound against it.
#include "plain_growth.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "analysis.h"
#include "hard_shapes.h"
#include "preservation.h"
#include "random_inputs.h"
#include "test_util.h"

namespace {

// Runs the plain test one work unit at a time, so that it pauses and resumes
// at every feed.
std::vector<LostDependency> lost_in_single_steps(const ParsedInput& input, AfterLoss after_loss) {
  PlainTest test(input.names.size(), input.schemas, input.lhs, input.rhs, after_loss, 7);
  std::uint64_t limit = 0;
  while (test.run(++limit) == PlainStatus::kPaused) {
  }
  return test.lost();
}

// The inputs of the checks below: random ones, and the hard shapes.
std::string checked_input(std::uint32_t seed) {
  std::mt19937 rng(seed);
  if (seed % 2 == 0) return hard_shape_input(rng, static_cast<int>(seed / 2 % kHardShapes));
  const Shape shapes[] = {{3, 3, 4, 2}, {5, 5, 8, 3}, {8, 4, 12, 3}, {10, 8, 15, 4}, {12, 10, 20, 5}};
  return random_input(rng, shapes[seed / 2 % (sizeof shapes / sizeof shapes[0])]);
}

// A chain with schemas {Ai, Ai+1}, lines Ai -> Ai+1 and derived lines
// Ai -> Ai+d: the plain growth walks the chain once per derived line, the
// accelerated path reuses what it proved, so it ends such tests first.
std::string derived_chain(int n, int d) {
  std::string text;
  for (int i = 0; i + 1 < n; ++i) text += "A" + std::to_string(i) + ",A" + std::to_string(i + 1) + "\n";
  text += "\n";
  for (int i = 0; i + 1 < n; ++i) text += "A" + std::to_string(i) + "->A" + std::to_string(i + 1) + "\n";
  for (int i = 0; i + d < n; ++i) text += "A" + std::to_string(i) + "->A" + std::to_string(i + d) + "\n";
  return text;
}

}  // namespace

TEST(PlainTestTest, AgreesWithReferenceAlsoWhenResumedAtEveryStep) {
  int preserved = 0;
  for (std::uint32_t seed = 1; seed <= 2400; ++seed) {
    const std::string text = checked_input(seed);
    const ParsedInput input = parse_text(text);
    const std::string expected = reference_lost_text(text);
    ASSERT_EQ(lost_text(input, plain_lost_dependencies(input.names.size(), input.schemas, input.lhs, input.rhs)),
              expected)
        << "seed " << seed << ", input:\n" << text;
    ASSERT_EQ(lost_text(input, lost_in_single_steps(input, AfterLoss::kContinue)), expected)
        << "seed " << seed << ", input:\n" << text;
    const bool kept = plain_preserves(input.names.size(), input.schemas, input.lhs, input.rhs);
    ASSERT_EQ(kept, expected.empty()) << "seed " << seed << ", input:\n" << text;
    ASSERT_EQ(lost_in_single_steps(input, AfterLoss::kStop).empty(), kept) << "seed " << seed;
    preserved += kept;
  }
  EXPECT_GT(preserved, 400);
  EXPECT_LT(preserved, 2000);
}

TEST(PlainTestTest, EmptyLeftSidesFeedEverySchema) {
  const struct {
    const char* input;
    const char* lost;
  } cases[] = {
      {"A,C\nB,C\n\n->B\nA,B->C\nA->C\n", ""},
      {"A\n\n->B\n", "0: \n"},
      {"B\n\n->B\nA->B\n", ""},
      {"A,B\nC\n\n->C\nC->B\nA->B\n", ""},
  };
  for (const auto& c : cases) {
    const ParsedInput input = parse_text(c.input);
    EXPECT_EQ(lost_text(input, plain_lost_dependencies(input.names.size(), input.schemas, input.lhs, input.rhs)),
              c.lost)
        << c.input;
    EXPECT_EQ(reference_lost_text(c.input), c.lost) << c.input;
  }
}

// A growth's tables follow its work: on a chain whose every growth reaches
// the whole chain in every schema they grow with the square of its length.
// Past its slot limit the test withdraws for good, its tables less than
// twice the limit plus what one feed's closure adds (at most a pair per
// attribute and per left side in each table, at most half full).
TEST(PlainTestTest, WithdrawsOnceItsTablesPassTheLimit) {
  const ParsedInput input = parse_text(derived_chain(300, 7));
  const std::size_t one_feed = 4 * (input.names.size() + input.lhs.size());
  PlainTest unlimited(input.names.size(), input.schemas, input.lhs, input.rhs, AfterLoss::kStop, 7);
  ASSERT_EQ(unlimited.run(~std::uint64_t{0}), PlainStatus::kPreserved);
  for (const std::size_t limit : {0u, 64u, 1000u}) {
    PlainTest test(input.names.size(), input.schemas, input.lhs, input.rhs, AfterLoss::kStop, 7);
    EXPECT_EQ(test.run(~std::uint64_t{0}, limit), PlainStatus::kWithdrawn) << limit;
    EXPECT_LE(test.table_slots(), 2 * (limit + one_feed)) << limit;
    EXPECT_LT(4 * test.table_slots(), unlimited.table_slots()) << limit;
    EXPECT_EQ(test.run(~std::uint64_t{0}), PlainStatus::kWithdrawn) << limit;
  }
}

// Returns the input's size in ids, as the engine's budgets count it.
std::uint64_t input_ids(const ParsedInput& input) {
  return input.schemas.ids.size() + input.lhs.ids.size() + input.rhs.ids.size() + input.schemas.size() +
         input.lhs.size();
}

TEST(WorkBoundTest, EngineWorkStaysWithinTheStatedBound) {
  // These inputs are small, so by default the plain path leads the race;
  // without a head start every input is a large one, where the accelerated
  // path leads, and a tiny grant makes that race run for several rounds.
  // Plain units as cheap as accelerated ones, and a plain path with the
  // accelerated path's whole share, move the balance both ways.
  EngineOptions lead_cheap;
  lead_cheap.plain_unit_cost = 1;
  lead_cheap.plain_head_start_per_id = 1;
  EngineOptions large;
  large.plain_head_start_per_id = 0;
  large.grant_per_id = 0;
  large.grant_fixed = 1;
  EngineOptions large_cheap = large;
  large_cheap.plain_unit_cost = 1;
  EngineOptions large_share = large;
  large_share.large_plain_divisor = 1;
  const EngineOptions option_sets[] = {EngineOptions{}, lead_cheap, large, large_cheap, large_share};
  int won_by[2] = {};
  for (std::uint32_t seed = 1; seed <= 1300; ++seed) {
    const std::string text = seed <= 1200 ? checked_input(seed)
                                          : derived_chain(static_cast<int>(seed - 1100), 2 + static_cast<int>(seed % 7));
    const ParsedInput input = parse_text(text);
    for (const EngineOptions& options : option_sets) {
      for (AfterLoss mode : {AfterLoss::kStop, AfterLoss::kContinue}) {
        PlainWork plain;
        EngineWork work;
        if (mode == AfterLoss::kStop) {
          plain_preserves(input.names.size(), input.schemas, input.lhs, input.rhs, &plain);
          preserves(input.names.size(), input.schemas, input.lhs, input.rhs, options, &work);
        } else {
          plain_lost_dependencies(input.names.size(), input.schemas, input.lhs, input.rhs, &plain);
          lost_dependencies(input.names.size(), input.schemas, input.lhs, input.rhs, options, &work);
        }
        ASSERT_LE(work.total(), engine_work_bound(options, input_ids(input), plain.total()))
            << "seed " << seed << ", plain " << plain.total() << ", input:\n" << text;
        ++won_by[static_cast<int>(work.winner)];
      }
    }
  }
  // Both paths must end some tests, or half of the race is unchecked.
  EXPECT_GT(won_by[static_cast<int>(Winner::kAccelerated)], 1000) << won_by[0] << " " << won_by[1];
  EXPECT_GT(won_by[static_cast<int>(Winner::kPlain)], 1000) << won_by[0] << " " << won_by[1];
}

TEST(WorkBoundTest, CountsAreDeterministic) {
  const ParsedInput input = parse_text(checked_input(4));
  EngineOptions a;
  a.grant_per_id = 0;
  a.grant_fixed = 16;
  EngineOptions b = a;
  a.hash_key = 1;
  b.hash_key = 2;
  EngineWork first;
  EngineWork second;
  preserves(input.names.size(), input.schemas, input.lhs, input.rhs, a, &first);
  preserves(input.names.size(), input.schemas, input.lhs, input.rhs, b, &second);
  EXPECT_EQ(first.total(), second.total());
  EXPECT_EQ(first.plain.total(), second.plain.total());
  EXPECT_EQ(first.rounds, second.rounds);
}
