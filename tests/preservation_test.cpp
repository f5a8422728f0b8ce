// Tests of both preservation engines: textbook cases, and a differential
// check of the fast engine against the reference on many seeded random inputs
// and on small inputs of the shapes that make an engine work hard; and the
// wrap of the engine's constant-time-clear sets.
#include "preservation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>

#include "analysis.h"
#include "hard_shapes.h"
#include "plain_growth.h"
#include "random_inputs.h"
#include "test_util.h"

namespace {

bool fast_verdict(const std::string& text, const EngineOptions& options = EngineOptions{}) {
  const ParsedInput input = parse_text(text);
  return preserves(input.names.size(), input.schemas, input.lhs, input.rhs, options);
}

// The accelerated path alone (the plain one ends most small tests first),
// with its closures as words on inputs of at most 128 attributes, and without.
EngineOptions accelerated_only() {
  EngineOptions options;
  options.plain_path = false;
  return options;
}

EngineOptions without_words() {
  EngineOptions options = accelerated_only();
  options.word_closures = false;
  return options;
}

// The accelerated path alone with every threshold and budget tiny: every
// branch taken when a budget runs out or a fan-out limit is hit runs.
EngineOptions tiny_limits() {
  EngineOptions options = accelerated_only();
  options.word_budget_per_id = 0;
  options.word_budget_fixed = 3;
  options.narrow_schema = 2;
  options.few_schemas = 1;
  options.pair_scan_limit = 0;
  options.remember_test_after = 0;
  options.edge_fanout = 1;
  options.group_fanout = 1;
  options.learn_budget_per_id = 0;
  options.memo_budget_per_id = 0;
  options.budget_fixed = 3;
  options.sink_scan_ratio = 0;
  options.wide_schema_ratio = 0;
  options.waypoint_closure = 1;
  options.fixpoint_credit = 0;
  options.c_first_slice = 1;
  options.stored_allowance = 0;
  options.components_after = 0;
  options.watch_position_limit = 2;
  return options;
}

// A grant so small that the race runs for several rounds, and either path
// may end it: the answers of both and the resumption of the plain one are
// checked.
EngineOptions tiny_grant() {
  EngineOptions options;
  options.grant_per_id = 0;
  options.grant_fixed = 1;
  options.plain_head_start_per_id = 0;
  options.hash_key = 42;
  return options;
}

// The accelerated path alone, storing a waypoint after every growth that
// derived anything, with room to store them all.
EngineOptions waypoints_everywhere() {
  EngineOptions options = accelerated_only();
  options.waypoint_closure = 1;
  options.c_first_slice = 1;
  return options;
}

// The plain path withdrawing at its first table, in the middle of the
// race: the accelerated path goes on alone.
EngineOptions plain_withdraws() {
  EngineOptions options = tiny_grant();
  options.plain_table_ids_per_slot = 0;
  options.plain_table_slots_fixed = 0;
  return options;
}

// The option sets every differential check runs.
const EngineOptions kOptionSets[] = {EngineOptions{}, accelerated_only(), without_words(), tiny_limits(),
                                     tiny_grant(), waypoints_everywhere(), plain_withdraws()};
const char* const kOptionNames[] = {"defaults",   "accelerated only", "without words",       "tiny limits",
                                    "tiny grant", "waypoints everywhere", "plain path withdraws"};

bool reference_verdict(const std::string& text) {
  Decomposition r;
  DependencyList f;
  parse_sets(text, r, f);
  return preserves_reference(r, f);
}

}  // namespace

TEST(PreservesTest, TextbookCases) {
  const struct {
    const char* name;
    const char* input;
    bool preserved;
  } cases[] = {
      {"worked example, found in a second pass", "A,B\nB,C\n\nA->B\nB->C\nC->A\n", true},
      {"lost transitive dependency", "A,B\nB,C\n\nA->C\n", false},
      {"lost first dependency", "A,B,C\nC,D\n\nB->C,D\nA->B\n", false},
      {"no dependencies", "A,B\n\n", true},
      {"no schemas", "\nA->B\n", false},
      {"no schemas, trivial", "\nA,B->B\n", true},
      {"empty right side", "A\n\nB->\n", true},
      {"one schema holds everything", "A,B,C\n\nA->B\nA,B->C\n", true},
      {"right side in no schema", ",\n\n,->B\n->B\n", false},
      {"attribute in no schema on the left", "A,B\n\nA->B\nA,Q->B\n", true},
      {"left side needs an attribute in no schema", "A,B\n\nA,Q->B\n", false},
      {"empty left side lost", "A\n\n->B\n", false},
      {"empty left side kept", "B\n\n->B\n", true},
      {"empty left side feeds a closure", "A,C\nB,C\n\n->B\nA,B->C\nA->C\n", true},
      {"long cycle", "A1,A2\nA2,A3\nA3,A4\nA4,A5\n\nA1->A2\nA2->A3\nA3->A4\nA4->A5\nA5->A1\nA1->A5\n", true},
      {"cycle needs every schema", "A1,A2\nA2,A3\nA4,A5\n\nA1->A2\nA2->A3\nA3->A4\nA4->A5\nA5->A1\n", false},
      {"short line in a schema 16 times wider",
       "A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T,U,V,W,X,Y,Z,a,b,c,d,e,f,g,h\n\nA->B\nA->h\n", true},
      {"short line half outside a wide schema",
       "A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T,U,V,W,X,Y,Z,a,b,c,d,e,f,g,h\n\nA->B,q\n", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reference_verdict(c.input), c.preserved) << c.name << " (reference)";
    EXPECT_EQ(fast_verdict(c.input), c.preserved) << c.name;
  }
}

namespace {

// Writes what lost_dependencies reports, one line per lost dependency: its
// index and the names of Z.
std::string fast_lost_text(const std::string& text, const EngineOptions& options = EngineOptions{}) {
  const ParsedInput input = parse_text(text);
  return lost_text(input, lost_dependencies(input.names.size(), input.schemas, input.lhs, input.rhs, options));
}

}  // namespace

TEST(LostDependenciesTest, TextbookCases) {
  const struct {
    const char* name;
    const char* input;
    const char* lost;  // index and Z of each lost dependency
  } cases[] = {
      {"nothing lost", "A,B\nB,C\n\nA->B\nB->C\nC->A\n", ""},
      {"lost transitive dependency", "A,B\nB,C\n\nA->C\n", "0: A\n"},
      {"every loss, not only the first", "A,B,C\nC,D\n\nB->C,D\nA->B\nA->D\n", "0: B, C\n2: A, B, C\n"},
      {"no schemas", "\nA->B\nA,B->B\nC->D\n", "0: A\n2: C\n"},
      {"no dependencies", "A\n\n", ""},
      // B and C derive each other through embedded lines, so their lines
      // share one growth; each still reports its own left side in Z, and
      // C's does not hold D, which only B's left side brings.
      {"left sides on one cycle", "B,C\nC,A\nE,F\n\nB->C\nC->B\nC->A\nB,D->E\nC->E\nB->F\n",
       "3: A, B, C, D\n4: A, B, C\n5: A, B, C\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reference_lost_text(c.input), c.lost) << c.name << " (reference)";
    for (std::size_t o = 0; o < std::size(kOptionSets); ++o) {
      EXPECT_EQ(fast_lost_text(c.input, kOptionSets[o]), c.lost) << c.name << ", " << kOptionNames[o];
    }
  }
}

TEST(LostDependenciesTest, AgreesWithReferenceOnRandomInputs) {
  const Shape shapes[] = {{4, 4, 6, 3}, {6, 6, 10, 4}, {8, 4, 12, 3}, {10, 8, 15, 4}};
  int with_losses = 0;
  for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
    const std::string input = random_text(seed, shapes);
    const std::string expected = reference_lost_text(input);
    for (std::size_t o = 0; o < std::size(kOptionSets); ++o) {
      ASSERT_EQ(fast_lost_text(input, kOptionSets[o]), expected)
          << kOptionNames[o] << ", seed " << seed << ", input:\n" << input;
    }
    if (!expected.empty()) ++with_losses;
  }
  EXPECT_GT(with_losses, 500);
}

TEST(PreservesTest, AgreesWithReferenceOnRandomInputs) {
  const Shape shapes[] = {
      {3, 3, 4, 2}, {4, 4, 6, 3}, {5, 5, 8, 3}, {6, 6, 10, 4}, {8, 4, 12, 3}, {10, 8, 15, 4}, {12, 10, 20, 5},
  };
  int preserved = 0;
  int lost = 0;
  for (std::uint32_t seed = 1; seed <= 7000; ++seed) {
    const std::string input = random_text(seed, shapes);
    const bool expected = reference_verdict(input);
    for (std::size_t o = 0; o < std::size(kOptionSets); ++o) {
      ASSERT_EQ(fast_verdict(input, kOptionSets[o]), expected)
          << kOptionNames[o] << ", seed " << seed << ", input:\n" << input;
    }
    (expected ? preserved : lost)++;
  }
  // Both verdicts must be well represented, or the check proves little.
  EXPECT_GT(preserved, 1000);
  EXPECT_GT(lost, 1000);
}

namespace {

// An input in the shape of dependencies mined from a table, over `names`
// attributes: schemas of about ten attributes, dependencies inside them,
// and lines derived from those by pseudo-transitivity and augmentation,
// which no schema holds; K settles most of them, through many attributes.
// Every `lost_every`-th derived line is replaced by one drawn at random,
// which is usually lost.
std::string derived_input(std::uint32_t seed, std::size_t names, int lost_every) {
  std::mt19937 rng(seed);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  auto name = [](std::size_t a) { return "a" + std::to_string(a); };
  std::vector<std::vector<std::size_t>> schemas(names / 6);
  for (std::size_t a = 0; a < names; ++a) schemas[a % schemas.size()].push_back(a);  // every attribute in a schema
  for (auto& schema : schemas) {
    while (schema.size() < 10) schema.push_back(pick(names));
  }
  struct Line {
    std::vector<std::size_t> lhs;
    std::size_t rhs;
  };
  std::vector<Line> base;
  for (const auto& schema : schemas) {
    for (int k = 0; k < 4; ++k) base.push_back({{schema[pick(10)], schema[pick(10)]}, schema[pick(10)]});
  }
  std::string text;
  auto write_set = [&](const std::vector<std::size_t>& set) {
    for (std::size_t i = 0; i < set.size(); ++i) text += (i ? "," : "") + name(set[i]);
  };
  for (const auto& schema : schemas) {
    write_set(schema);
    text += "\n";
  }
  text += "\n";
  auto write = [&](const std::vector<std::size_t>& lhs, std::size_t rhs) {
    write_set(lhs);
    text += "->" + name(rhs) + "\n";
  };
  for (const Line& line : base) write(line.lhs, line.rhs);
  for (int i = 1; i <= 40; ++i) {
    if (i % lost_every == 0) {
      write({pick(names), pick(names)}, pick(names));
      continue;
    }
    Line line = base[pick(base.size())];
    for (std::size_t step = pick(4); step > 0; --step) {
      const Line& next = base[pick(base.size())];
      if (std::find(next.lhs.begin(), next.lhs.end(), line.rhs) == next.lhs.end()) continue;
      for (std::size_t a : next.lhs) {
        if (a != line.rhs) line.lhs.push_back(a);
      }
      line.rhs = next.rhs;
    }
    if (pick(2) == 0) line.lhs.push_back(pick(names));
    write(line.lhs, line.rhs);
  }
  return text;
}

}  // namespace

// Over more than 64 attributes the closures under K run as masks of two
// words (and as one word below): both against the reference.
TEST(PreservesTest, AgreesWithReferenceOnDerivedLinesOverManyAttributes) {
  int preserved = 0;
  int lost = 0;
  for (std::uint32_t seed = 1; seed <= 18; ++seed) {
    const std::size_t names = seed % 3 == 0 ? 60 : seed % 3 == 1 ? 100 : 128;
    const std::string input = derived_input(seed, names, seed % 2 == 0 ? 1000 : 15);
    ASSERT_GT(parse_text(input).names.size(), names == 60 ? 0 : 64);
    const std::string expected = reference_lost_text(input);
    for (std::size_t o = 0; o < std::size(kOptionSets); ++o) {
      ASSERT_EQ(fast_lost_text(input, kOptionSets[o]), expected)
          << kOptionNames[o] << ", seed " << seed << ", input:\n" << input;
    }
    (expected.empty() ? preserved : lost)++;
  }
  EXPECT_GT(preserved, 6);
  EXPECT_GT(lost, 6);
}

namespace {

// A cycle A0 -> A1 -> ... -> An-1 -> A0 plus A0 -> An-1, with schemas
// {Ai, Ai+1}: An-1 -> A0 is preserved only by walking the whole chain back,
// one schema at a time. Too large for the reference engine; the verdicts
// follow from the shape.
std::string chain_input(int n, int missing_schema) {
  std::string text;
  for (int i = 0; i + 1 < n; ++i) {
    if (i != missing_schema) text += "A" + std::to_string(i) + ",A" + std::to_string(i + 1) + "\n";
  }
  text += "\n";
  for (int i = 0; i + 1 < n; ++i) text += "A" + std::to_string(i) + "->A" + std::to_string(i + 1) + "\n";
  text += "A" + std::to_string(n - 1) + "->A0\nA0->A" + std::to_string(n - 1) + "\n";
  return text;
}

}  // namespace

TEST(PreservesTest, LongChains) {
  EXPECT_TRUE(fast_verdict(chain_input(5000, -1)));
  EXPECT_FALSE(fast_verdict(chain_input(5000, 2500)));  // A2500 -> A2501 is lost
  EXPECT_TRUE(reference_verdict(chain_input(8, -1)));
  EXPECT_FALSE(reference_verdict(chain_input(8, 4)));
}

TEST(PreservesTest, AgreesWithReferenceOnHardShapes) {
  // Per shape: inputs preserved and lost, so that each shortcut is checked
  // on both verdicts.
  int preserved[kHardShapes] = {};
  int lost[kHardShapes] = {};
  for (std::uint32_t seed = 1; seed <= 3600; ++seed) {
    std::mt19937 rng(seed);
    const int shape = static_cast<int>(seed % kHardShapes);
    const std::string input = hard_shape_input(rng, shape);
    // Every third input starts the engine's sets just below the epoch wrap.
    const bool expected = reference_verdict(input);
    const std::string expected_lost = reference_lost_text(input);
    // The defaults on every input, each other option set on every fourth,
    // which keeps the run short under the sanitizers.
    for (std::size_t o = 0; o < std::size(kOptionSets); ++o) {
      if (o != 0 && o != 1 + seed / kHardShapes % (std::size(kOptionSets) - 1)) continue;
      EngineOptions options = kOptionSets[o];
      if (seed % 3 == 0) options.first_epoch = 0xffffffffu - seed % 40;
      ASSERT_EQ(fast_verdict(input, options), expected) << kOptionNames[o] << ", seed " << seed << ", input:\n"
                                                        << input;
      ASSERT_EQ(fast_lost_text(input, options), expected_lost) << kOptionNames[o] << ", seed " << seed
                                                               << ", input:\n" << input;
    }
    (expected ? preserved : lost)[shape]++;
  }
  for (int shape = 0; shape < kHardShapes; ++shape) {
    EXPECT_GT(preserved[shape], 100) << "shape " << shape;
    EXPECT_GT(lost[shape], 100) << "shape " << shape;
  }
}

TEST(StampSetTest, EmptiesInConstantTimeAndAcrossTheEpochWrap) {
  StampSet set(4, 0xfffffffeu);
  EXPECT_TRUE(set.add(1));
  EXPECT_FALSE(set.add(1));
  EXPECT_TRUE(set.contains(1));
  set.reset();  // epoch 2^32 - 1
  EXPECT_FALSE(set.contains(1));
  EXPECT_TRUE(set.add(2));
  set.reset();  // wraps: a zero epoch would make every never-added id present
  EXPECT_EQ(set.epoch(), 1u);
  for (std::uint32_t id = 0; id < 4; ++id) EXPECT_FALSE(set.contains(id)) << id;
  set.add(3);
  set.remove(3);
  EXPECT_FALSE(set.contains(3));
  set.grow(6);
  EXPECT_FALSE(set.contains(5));
  EXPECT_TRUE(set.add(5));
}

namespace {

// A chain with schemas {Ai, Ai+1} and dependencies Ai -> Ai+1 and
// Ai -> Ai+2: every Ai -> Ai+2 has a left side of its own and needs a growth,
// so every set of the engine resets hundreds of times.
std::string skip_input(int n, int missing_schema) {
  std::string text;
  for (int i = 0; i + 1 < n; ++i) {
    if (i != missing_schema) text += "A" + std::to_string(i) + ",A" + std::to_string(i + 1) + "\n";
  }
  text += "\n";
  for (int i = 0; i + 1 < n; ++i) text += "A" + std::to_string(i) + "->A" + std::to_string(i + 1) + "\n";
  for (int i = 0; i + 2 < n; ++i) text += "A" + std::to_string(i) + "->A" + std::to_string(i + 2) + "\n";
  return text;
}

}  // namespace

TEST(PreservesTest, SameResultsAcrossTheEpochWrap) {
  // Started just below the wrap, the counters cross it early in the run.
  EngineOptions near_wrap;
  near_wrap.first_epoch = 0xffffffffu - 37;
  EXPECT_TRUE(fast_verdict(skip_input(300, -1), near_wrap));
  EXPECT_FALSE(fast_verdict(skip_input(300, 150), near_wrap));
  const std::string lost = fast_lost_text(skip_input(300, 150), near_wrap);
  EXPECT_EQ(lost, fast_lost_text(skip_input(300, 150)));
  // Lost: A150 -> A151 and the two skips over it, A149 -> A151 and A150 -> A152.
  EXPECT_EQ(std::count(lost.begin(), lost.end(), '\n'), 3) << lost;
  EXPECT_TRUE(reference_verdict(skip_input(7, -1)));
  EXPECT_EQ(fast_lost_text(skip_input(7, 3), near_wrap), reference_lost_text(skip_input(7, 3)));
}

TEST(ClosureUnderTest, AgreesWithLezarasOnRandomInputs) {
  const Shape shapes[] = {{8, 0, 12, 3}};
  for (std::uint32_t seed = 1; seed <= 500; ++seed) {
    const auto [text, input, r, f] = random_case(seed, shapes);
    // Each left side, and the empty set, as a start.
    for (std::size_t i = 0; i <= input.lhs.size(); ++i) {
      std::vector<std::uint32_t> start;
      AttributeSet start_names;
      if (i < input.lhs.size()) {
        start.assign(input.lhs.begin(i), input.lhs.end(i));
        start_names = f[i].bal;
      }
      AttributeSet closure;
      for (std::uint32_t a : closure_under(input.names.size(), input.lhs, input.rhs, start)) {
        closure.insert(std::string(input.names[a]));
      }
      ASSERT_EQ(written(closure), written(lezaras(f, start_names))) << "seed " << seed << ", start " << i
                                                                    << ", input:\n" << text;
    }
  }
}

namespace {

// A chain A0 -> A1 -> ... -> An embedded link by link, then the derived
// A_i -> A_n for every i: each derived line is a group of its own, and its
// closure walks the rest of the chain unless the growths share what they
// proved.
std::string derived_chain_input(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "A" + std::to_string(i) + ",A" + std::to_string(i + 1) + "\n";
  text += "\n";
  for (int i = 0; i < n; ++i) text += "A" + std::to_string(i) + "->A" + std::to_string(i + 1) + "\n";
  for (int i = 0; i + 1 < n; ++i) text += "A" + std::to_string(i) + "->A" + std::to_string(n) + "\n";
  return text;
}

// n entries E_j -> K0 into one chain K0 -> ... -> K(n/4) -> W held by one
// wide schema, and the derived E_j -> W: every group enters the chain
// through K0 and reaches W only at its end.
std::string entries_into_one_chain_input(int n) {
  const int links = n / 4;
  std::string text;
  for (int m = 0; m <= links; ++m) text += "K" + std::to_string(m) + ",";
  text += "W\n";
  for (int j = 0; j < n; ++j) text += "E" + std::to_string(j) + ",K0\n";
  text += "\n";
  for (int m = 0; m < links; ++m) text += "K" + std::to_string(m) + "->K" + std::to_string(m + 1) + "\n";
  text += "K" + std::to_string(links) + "->W\n";
  for (int j = 0; j < n; ++j) text += "E" + std::to_string(j) + "->K0\nE" + std::to_string(j) + "->W\n";
  return text;
}

// A chain of n/4 schemas {A_i, A_i+1, H0..H7} whose links A_i, H0..H7 -> M_i
// with M_i <-> A_i+1 are gained only through a closure of the whole T, then
// n entries E_j -> A0 and the derived E_j -> A_(n/4): every closure that
// holds the eight hubs meets every link's left side, and the closure of a
// link's left side runs to the end of the chain, though its growth needs
// only the next link.
std::string hubs_on_every_link_input(int n) {
  const int links = n / 4;
  const std::string hubs = ",H0,H1,H2,H3,H4,H5,H6,H7";
  auto a = [](int i) { return "A" + std::to_string(i); };
  std::string text;
  for (int i = 0; i < links; ++i) text += a(i) + "," + a(i + 1) + hubs + "\nM" + std::to_string(i) + "," + a(i + 1) + "\n";
  text += a(0) + hubs + "\n";
  for (int j = 0; j < n; ++j) text += "E" + std::to_string(j) + "," + a(0) + "\n";
  text += "\n";
  for (int j = 0; j < n; ++j) text += "E" + std::to_string(j) + "->" + a(0) + "\n";
  for (int j = 0; j < n; ++j) text += "E" + std::to_string(j) + "->" + a(links) + "\n";
  text += a(0) + "->" + hubs.substr(1) + "\n";
  for (int i = 0; i < links; ++i) {
    const std::string m = "M" + std::to_string(i);
    text += m + "->" + a(i + 1) + "\n" + a(i + 1) + "->" + m + "\n" + a(i) + hubs + "->" + m + "\n";
  }
  return text;
}

// H and G each in n schemas of width 9 (too wide for the pair index),
// never together, H -> X -> G known through {H, X} and {X, G}, and n copies
// of H -> G: each copy's schema test scans the n schemas of H unless the
// first one's answer is kept.
std::string repeated_line_over_hot_attributes_input(int n) {
  std::string text;
  for (const char* hot : {"H", "G"}) {
    for (int k = 0; k < n; ++k) {
      text += hot;
      for (int m = 0; m < 8; ++m) text += ",u" + std::to_string((k + 7 * m) % 64);
      text += "\n";
    }
  }
  text += "H,X\nX,G\n\nH->X\nX->G\n";
  for (int k = 0; k < n; ++k) text += "H->G\n";
  return text;
}

// A ring R0 -> R1 -> ... -> R79 -> R0 known link by link, and n groups
// {Rx, Ry, Rz} -> S_j, each S_j a sink known only from R(x-1): every
// closure walks half the ring and so reaches the left sides of hundreds of
// groups stored before it, none of which holds its target.
std::string groups_round_a_ring_input(int n) {
  const int ring = 80;
  auto r = [ring](int i) { return "R" + std::to_string((i + ring) % ring); };
  std::string schemas;
  std::string lines;
  for (int i = 0; i < ring; ++i) {
    schemas += r(i) + "," + r(i + 1) + "\n";
    lines += r(i) + "->" + r(i + 1) + "\n";
  }
  for (int j = 0; j < n; ++j) {
    const int x = j % ring;
    const int y = x + 1 + (j / ring) % 39;
    const int z = x + 40 + j / (ring * 39);
    const std::string s = "S" + std::to_string(j);
    schemas += r(x - 1) + "," + s + "\n";
    lines += r(x - 1) + "->" + s + "\n" + r(x) + "," + r(y) + "," + r(z) + "->" + s + "\n";
  }
  return schemas + "\n" + lines;
}

// A ring of n leaves L_i -> L_i+1, each link a schema, under a binary tree
// whose node T_k = {c1, c2} is derived in a schema of its own, and the line
// L_i -> T_1 from every leaf: every closure is the whole ring and the whole
// tree, and each line has a left side of its own.
std::string lines_from_every_member_of_a_ring_input(int n) {
  auto name = [n](int v) { return v >= n ? "L" + std::to_string(v - n) : "T" + std::to_string(v); };
  std::string schemas;
  std::string lines;
  for (int v = 1; v < n; ++v) {
    schemas += name(v) + "," + name(2 * v) + "," + name(2 * v + 1) + "\n";
    lines += name(2 * v) + "," + name(2 * v + 1) + "->" + name(v) + "\n";
  }
  for (int i = 0; i < n; ++i) {
    schemas += "L" + std::to_string(i) + ",L" + std::to_string((i + 1) % n) + "\n";
    lines += "L" + std::to_string(i) + "->L" + std::to_string((i + 1) % n) + "\n";
  }
  for (int i = 0; i < n; ++i) lines += "L" + std::to_string(i) + "->T1\n";
  return schemas + "\n" + lines;
}

}  // namespace

// Shapes where groups share a long closure: the groups are settled from the
// end of a chain, and a group that enters a chain through one attribute
// leaves a waypoint there, so each finds what an earlier growth stored; a
// closure passes an attribute on every left side once, not once per node,
// and C is computed only as far as a growth needs it; a closure that
// reaches the left sides of many stored groups looks at them only while
// that costs no more than its other work. Work linear in the input (at most
// 36 units per id on the chains), where walking the chain once per group
// costs about n^2 / 2 steps (hundreds per id at n = 4000).
TEST(EngineWorkTest, GroupsSharingOneChainCostLinearWork) {
  struct Case {
    const char* name;
    std::string (*input)(int);
    std::size_t units_per_id;
  };
  // Every growth round the ring walks all 80 of its links, whatever is
  // stored: about 240 units per id at both sizes, where looking at every
  // stored group a closure reaches costs over 1,000 at n = 4000.
  const Case cases[] = {{"derived chain", derived_chain_input, 40},
                        {"entries into one chain", entries_into_one_chain_input, 40},
                        {"hubs on every link", hubs_on_every_link_input, 40},
                        {"groups round a ring", groups_round_a_ring_input, 300},
                        {"a line repeated over hot attributes", repeated_line_over_hot_attributes_input, 40},
                        {"lines from every member of a ring", lines_from_every_member_of_a_ring_input, 40}};
  for (const Case& c : cases) {
    for (int n : {500, 4000}) {
      const ParsedInput input = parse_text(c.input(n));
      const std::size_t ids = input.schemas.ids.size() + input.lhs.ids.size() + input.rhs.ids.size();
      for (std::size_t o = 0; o < 2; ++o) {
        EngineWork work;
        EXPECT_TRUE(preserves(input.names.size(), input.schemas, input.lhs, input.rhs, kOptionSets[o], &work));
        // Or the plain path answered within its head start, before the race.
        EXPECT_TRUE(work.winner == Winner::kAccelerated || work.accelerated == 0)
            << c.name << ", " << kOptionNames[o] << ", n = " << n;
        // The shortcuts' own work; the plain path's share beside it is the
        // race's, bounded by WorkBoundTest.
        EXPECT_LE(work.accelerated, c.units_per_id * ids) << c.name << ", " << kOptionNames[o] << ", n = " << n;
      }
    }
  }
}

// On a chain whose every growth reaches the whole chain in every schema,
// the plain path's tables would grow with the square of the chain: at one
// slot per four input ids it withdraws, and the accelerated path answers
// alone.
TEST(EngineWorkTest, PlainPathWithdrawsBeforeItsTablesOutgrowTheInput) {
  EngineOptions options;
  options.plain_table_slots_fixed = 0;
  std::string text;
  const int n = 1500;
  for (int i = 0; i < n; ++i) text += "A" + std::to_string(i) + ",A" + std::to_string(i + 1) + "\n";
  text += "\n";
  for (int i = 0; i < n; ++i) text += "A" + std::to_string(i) + "->A" + std::to_string(i + 1) + "\n";
  for (int i = 0; i < n; ++i) text += "A" + std::to_string(i + 1) + "->A" + std::to_string(i) + "\n";
  const ParsedInput input = parse_text(text + "A" + std::to_string(n) + "->A0\nA0->B\n");
  for (AfterLoss mode : {AfterLoss::kStop, AfterLoss::kContinue}) {
    EngineWork work;
    if (mode == AfterLoss::kStop) {
      EXPECT_FALSE(preserves(input.names.size(), input.schemas, input.lhs, input.rhs, options, &work));
    } else {
      EXPECT_EQ(lost_dependencies(input.names.size(), input.schemas, input.lhs, input.rhs, options, &work).size(), 1u);
    }
    EXPECT_TRUE(work.plain_withdrew);
    EXPECT_EQ(work.winner, Winner::kAccelerated);
  }
}

// On a small input the plain path works first, within its head start of
// plain_head_start_per_id units per id: a dependency lost early is found
// there, before the accelerated path sets up; an input the head start does
// not settle goes on to the race with the plain path paused, not restarted.
TEST(EngineWorkTest, PlainHeadStartAnswersSmallInputsThatLoseEarly) {
  const struct {
    const char* name;
    std::string input;
    std::uint64_t per_id;
    std::uint64_t up_to_ids;
    bool preserved;
    Winner winner;
  } cases[] = {
      {"lost at the first left side", "A,B\nB,C\n\nA->C\nB->C\n", 4, 1u << 16, false, Winner::kPlain},
      {"preserved, settled within the head start", "A,B\nB,C\n\nA->B\nB->C\nA->C\n", 4, 1u << 16, true,
       Winner::kPlain},
      {"no head start", "A,B\nB,C\n\nA->C\nB->C\n", 0, 1u << 16, false, Winner::kAccelerated},
      {"too large for a head start", "A,B\nB,C\n\nA->C\nB->C\n", 4, 4, false, Winner::kAccelerated},
      {"a derived chain outlasts the head start", derived_chain_input(200), 4, 1u << 16, true, Winner::kAccelerated},
  };
  for (const auto& c : cases) {
    const ParsedInput input = parse_text(c.input);
    EngineOptions options;
    options.plain_head_start_per_id = c.per_id;
    options.plain_head_start_ids = c.up_to_ids;
    for (AfterLoss mode : {AfterLoss::kStop, AfterLoss::kContinue}) {
      EngineWork work;
      if (mode == AfterLoss::kStop) {
        EXPECT_EQ(preserves(input.names.size(), input.schemas, input.lhs, input.rhs, options, &work), c.preserved)
            << c.name;
      } else {
        const std::vector<LostDependency> lost =
            lost_dependencies(input.names.size(), input.schemas, input.lhs, input.rhs, options, &work);
        EXPECT_EQ(lost.empty(), c.preserved) << c.name;
      }
      EXPECT_EQ(work.winner, c.winner) << c.name;
      if (c.winner == Winner::kPlain) {
        EXPECT_EQ(work.accelerated, 0u) << c.name;
      }
      if (c.winner == Winner::kAccelerated && c.per_id != 0 && c.up_to_ids > 4) {
        // Paused after its head start (it checks its limit between feeds),
        // and not restarted.
        PlainWork alone;
        plain_preserves(input.names.size(), input.schemas, input.lhs, input.rhs, &alone);
        EXPECT_GT(work.plain.total(), 0u) << c.name;
        EXPECT_LT(work.plain.total(), alone.total()) << c.name;
      }
    }
  }
}

namespace {

// Every triple of a pool of 12 attributes as a schema, except 60 "holes"
// drawn at random, and dependencies over holes and over schemas: each pair
// is in about nine schemas, so a hole walks its pair's whole list, and the
// walks of the holes cost more than looking up the subsets of the schemas.
std::string narrow_schemas_input(std::uint32_t seed) {
  std::mt19937 engine(seed);
  auto random = [&engine] { return static_cast<std::uint32_t>(engine()); };
  auto name = [](std::uint32_t a) { return "p" + std::to_string(a); };
  std::vector<std::vector<std::uint32_t>> triples;
  for (std::uint32_t a = 0; a < 12; ++a) {
    for (std::uint32_t b = a + 1; b < 12; ++b) {
      for (std::uint32_t c = b + 1; c < 12; ++c) triples.push_back({a, b, c});
    }
  }
  std::shuffle(triples.begin(), triples.end(), engine);
  const std::size_t holes = 60;
  std::string text;
  for (std::size_t j = holes; j < triples.size(); ++j) {
    text += name(triples[j][0]) + "," + name(triples[j][1]) + "," + name(triples[j][2]) + "\n";
  }
  text += "\n";
  for (std::uint32_t i = 0; i < 240; ++i) {
    std::vector<std::uint32_t> set = triples[i % 4 != 0 ? random() % holes : holes + random() % (triples.size() - holes)];
    std::shuffle(set.begin(), set.end(), engine);
    if (random() % 4 == 0) set.pop_back();
    text += name(set[0]) + (set.size() == 3 ? "," + name(set[1]) : "") + "->" + name(set.back()) + "\n";
  }
  return text;
}

}  // namespace

// Step 1 with walks cut short: the sets left over are settled by longer
// walks or by looking up the subsets of the narrow schemas, and a set that
// no schema holds still goes on to its closure. The oracle is the plain
// growth (checked against the reference by its own tests): the reference
// takes minutes on inputs this long.
TEST(LostDependenciesTest, AgreesWithReferenceWhenStepOneWalksAreCut) {
  EngineOptions options = accelerated_only();
  options.narrow_schema = 3;
  options.few_schemas = 1;
  for (std::size_t limit : {0u, 1u, 2u}) {
    options.pair_scan_limit = limit;
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
      const ParsedInput input = parse_text(narrow_schemas_input(seed));
      const std::size_t n = input.names.size();
      EXPECT_EQ(lost_text(input, lost_dependencies(n, input.schemas, input.lhs, input.rhs, options)),
                lost_text(input, plain_lost_dependencies(n, input.schemas, input.lhs, input.rhs)))
          << "limit " << limit << ", seed " << seed;
    }
  }
}
