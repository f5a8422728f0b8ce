// Fast dependency-preservation engine over interned attribute ids. Decides
// the same property as preserves_reference in analysis.h; the comment at the
// top of preservation.cpp gives its method and its worst-case cost.
#ifndef FDPRESERVE_PRESERVATION_H_
#define FDPRESERVE_PRESERVATION_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "attribute_set.h"
#include "plain_growth.h"
#include "stamp_set.h"
#include "work_meter.h"

// Every threshold and budget of the engine, with the values it runs with.
// Tests set them tiny so that every branch taken when a budget runs out or
// a fan-out limit is hit runs in every test run.
struct EngineOptions {
  std::uint32_t first_epoch = 1;  // epoch every StampSet of the engine starts at
  // Key of the keyed hash tables; 0 draws a random one per run.
  std::uint64_t hash_key = 0;

  // The race (see run_test in preservation.cpp). Work is compared in one
  // currency: a plain unit counts as plain_unit_cost accelerated units, the
  // ratio of their costs in time that bench/unit_cost_main.cpp measures.
  // Without the plain path (tests) the accelerated path answers alone and
  // there is no bound.
  bool plain_path = true;
  std::uint64_t plain_unit_cost = 4;
  // On inputs of at most plain_head_start_ids ids the plain path leads: it
  // first works plain_head_start_per_id units per id on its own (a small
  // input that loses a dependency early is answered before the accelerated
  // path sets up), and then each path in turn may bring its total to twice
  // the other's, so the engine's work stays under twice the plain path's.
  // The start has a fixed part too, plain_head_start_fixed units (the
  // plain path's first tables alone zero 128 slots). A per-id start of 0
  // makes every input a large one.
  std::uint64_t plain_head_start_per_id = 8;
  std::uint64_t plain_head_start_fixed = 256;
  std::uint64_t plain_head_start_ids = 1u << 16;
  // On larger inputs the accelerated path leads: round r gives it an
  // allowance of (grant_per_id units per input id + grant_fixed) times 2^r;
  // when it has spent it, the plain path may work up to
  // 1 / large_plain_divisor of the accelerated path's total so far, so
  // engine work stays under (1 + 3 large_plain_divisor) times the plain
  // path's plus the first allowance (see engine_work_bound).
  std::uint64_t grant_per_id = 256;
  std::uint64_t grant_fixed = 1u << 12;
  std::uint64_t large_plain_divisor = 8;
  // The plain path's tables of closure states follow its work on one left
  // side, which a long chain of schemas makes quadratic in the input: past
  // one slot (16 bytes) per plain_table_ids_per_slot input ids (none for
  // 0) plus plain_table_slots_fixed, the plain path withdraws and the
  // accelerated path goes on alone, so memory stays linear in the input.
  // Where the plain path answers first (the small real workloads, wide
  // schemas, hubs), its tables stay far below that.
  std::uint64_t plain_table_ids_per_slot = 4;
  std::uint64_t plain_table_slots_fixed = std::uint64_t{1} << 16;

  // Closures under the known dependencies as masks of one or two 64-bit
  // words on inputs of at most word_attributes (<= 128) attributes; off,
  // those inputs take the general path. Their node checks stop at
  // word_budget_per_id per input id plus word_budget_fixed.
  bool word_closures = true;
  std::size_t word_attributes = 128;
  std::size_t word_budget_per_id = 16;
  std::size_t word_budget_fixed = std::size_t{1} << 25;

  // Step 1: schemas of at most narrow_schema attributes enter the pair
  // index; an attribute in at most few_schemas schemas has them scanned.
  std::size_t narrow_schema = 8;
  std::size_t few_schemas = 16;
  // A set's walk through its pair's list stops after pair_scan_limit
  // schemas; the sets left over are then found together, by listing the
  // subsets of each narrow schema, or by finishing their walks, whichever
  // costs less.
  std::size_t pair_scan_limit = 8;
  // A set X u Y whose schema test cost more than remember_test_after units
  // keeps its answer, so that the lines with the same X u Y (a line listed
  // many times, say) do not test the schemas again. Above the 65 units of a
  // pair-index search: on grid, where nearly every line makes one, keeping
  // them all cost a table entry per line and 8 % more work.
  std::size_t remember_test_after = 256;
  // Left-side attributes in more nodes (edge_fanout) or groups
  // (group_fanout) than this are not followed by those shortcuts.
  std::size_t edge_fanout = 64;
  std::size_t group_fanout = 64;
  // Learned dependencies and stored closures, each in ids: per input id
  // plus a fixed part.
  std::size_t learn_budget_per_id = 2;
  std::size_t memo_budget_per_id = 1;
  std::size_t budget_fixed = std::size_t{1} << 16;
  // A closure checks its node's sinks one by one while they are at most
  // this many times the watched sinks; past it, it looks the watched up.
  std::size_t sink_scan_ratio = 8;
  // A step splits a schema into T and the gains by scanning it while it is
  // at most wide_schema_ratio times as wide as Z and C together; past it,
  // it looks each member of Z and C up in its attribute's list of schemas,
  // so that a wide schema that many small growths visit costs each of them
  // its Z and C, not its width. 0 always looks them up.
  std::size_t wide_schema_ratio = 16;
  // A group whose growth joined at least waypoint_closure attributes gets a
  // waypoint: the first attribute its closure derived, grown on its own
  // towards the same targets and stored, so that later groups that pass
  // through it look the targets up there. A waypoint's growth costs at
  // most its group's, and each attribute gets at most one, so a low
  // threshold costs at most twice the growths; 8 halves the work on many
  // groups that enter one ring at different places (words64 in bench/)
  // and changes none of the real workloads.
  std::size_t waypoint_closure = 8;
  // When every lost line is listed, a lost group whose growth joined at
  // least waypoint_closure attributes leaves its first derived attribute's
  // whole closure, which later growths that join it take whole and go on
  // beside. Going on beside it may spend fixpoint_credit units per member
  // of the fixpoint (and 32 more); a growth that needs more starts again without
  // fixpoints, so it costs at most about fixpoint_credit + 2 times its plain
  // growth, which joins every member one by one. A fixpoint that ran out of
  // credit twice more often than not is no longer taken.
  std::size_t fixpoint_credit = 2;
  // C = closure_F(X') of a growth is computed in slices, the first of
  // c_first_slice units and each next one twice the last, and the growth
  // works with what C holds so far before it asks for the next slice: a
  // group settled near its left side does not pay for the whole of C.
  std::size_t c_first_slice = 64;
  // A closure under K looks at the stored closures of the groups whose
  // left sides it reaches while they cost it at most its other work plus
  // stored_allowance units: looking at them only lets a growth stop early,
  // and a closure that reaches thousands of them would pay for all.
  std::uint64_t stored_allowance = 64;
  // The component shortcuts are built once the steps' closures have cost
  // components_after times what building them does (0: at once): on a
  // small input that loses a dependency in its first growth, the graph of
  // the whole input cost more than the rest of the test.
  std::uint64_t components_after = 1;
  // A node remembers which attribute of its left side it watches when the
  // left side is shorter than this (at most 256, a byte); a longer one
  // finds it by a binary search each time it is looked at.
  std::uint32_t watch_position_limit = 256;
};

// Returns whether the plain path leads the race (see run_test in
// preservation.cpp) on an input of `input_ids` ids, counted as for
// engine_work_bound: with a head start, on an input of at most
// plain_head_start_ids ids.
bool plain_leads_race(const EngineOptions& options, std::uint64_t input_ids);

// Returns the bound within which the race keeps the engine's work (see
// run_test in preservation.cpp), in accelerated units, on an input of
// `input_ids` ids (the ids of the schemas and of both sides, plus one per
// schema and per line) on which the plain growth alone does plain_work
// plain units, c = plain_unit_cost: 2 c plain_work when the plain path
// leads, else (1 + 3 large_plain_divisor) c plain_work plus the first
// allowance. Without the plain path there is no bound: the largest value.
std::uint64_t engine_work_bound(const EngineOptions& options, std::uint64_t input_ids, std::uint64_t plain_work);

// Returns whether the decomposition `schemas` preserves every dependency
// lhs[i] -> rhs[i]. Attribute ids are below `attribute_count`; `lhs` and `rhs`
// hold the same number of sets. True when there are no dependencies. Stops at
// the first dependency found lost. Stores what it did in `work` when given.
bool preserves(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs,
               const IdLists& rhs, const EngineOptions& options = EngineOptions{}, EngineWork* work = nullptr);

// Returns every dependency lhs[i] -> rhs[i] that the decomposition does not
// preserve, in input order, each with Z = closure of its left side under the
// union of the projections of F onto the schemas (what the textbook Z-growth
// ends with). Empty when all are preserved, and when there are no dependencies.
// Stores what it did in `work` when given.
std::vector<LostDependency> lost_dependencies(std::size_t attribute_count, const IdLists& schemas,
                                              const IdLists& lhs, const IdLists& rhs,
                                              const EngineOptions& options = EngineOptions{},
                                              EngineWork* work = nullptr);

// Returns the closure of the ids `start` under every dependency lhs[i] ->
// rhs[i], ascending: the linear-time closure the engine uses.
// Ids are below `attribute_count`; an empty `start` gives what the
// dependencies with an empty left side imply.
std::vector<std::uint32_t> closure_under(std::size_t attribute_count, const IdLists& lhs, const IdLists& rhs,
                                         const std::vector<std::uint32_t>& start);

#endif  // FDPRESERVE_PRESERVATION_H_
