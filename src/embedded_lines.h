// Step 1 of the overview in preservation.cpp, the schema lookup: which
// schemas hold an attribute, and whether a set lies within some schema.
#ifndef FDPRESERVE_EMBEDDED_LINES_H_
#define FDPRESERVE_EMBEDDED_LINES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "attribute_set.h"
#include "engine_id.h"
#include "pair_table.h"
#include "preservation.h"
#include "work_meter.h"

namespace engine {

// Schemas: which schemas hold an attribute, and the test whether a set lies
// within some schema.
struct SchemaIndex {
  const IdLists& schemas;
  std::size_t attribute_count;
  std::size_t narrow_schema;  // schemas of at most this width enter the pair index
  std::size_t few_schemas;    // an attribute in at most this many schemas has them scanned
  std::size_t pair_scan_limit;  // entries of a pair's list walked per set before it is put off
  std::size_t remember_test_after;  // a set whose test cost more units keeps its answer
  std::uint64_t hash_key;       // of the table of put-off sets
  WorkMeter& meter;
  IdLists by_attribute;  // attribute -> schemas holding it; built on first use
  bool have_by_attribute = false;
  // The pair index: for every attribute a, the entries b << 32 | schema
  // for each narrow schema that holds a and a larger b, both in more than
  // few_schemas schemas, from pair_starts[a] on, ascending. 8 bytes a pair,
  // allocated once at its exact size. Built on first use, as is
  // wide_by_attribute.
  std::vector<std::size_t> pair_starts;
  std::vector<std::uint64_t> pairs;
  // Per schema, one bit of 64 for each attribute it holds (the bit chosen
  // by a keyed hash of the id): a walk down a pair's list tests this word
  // first, so that most schemas that miss the set are told so by one load
  // from an array of 8 bytes a schema, not by a look at the schema's ids
  // (two loads from arrays that the walk visits out of order). Built with
  // the pair index.
  std::vector<std::uint64_t> signatures;
  // Every kPairSampleStride-th entry's b, so that finding a pair's list
  // searches this short array and then one block of the long one: a plain
  // binary search of an attribute's list, which can be megabytes, misses
  // the cache at nearly every step.
  std::vector<Id> pair_samples;
  IdLists wide_by_attribute;  // attribute -> schemas wider than narrow_schema holding it
  bool have_pairs = false;

  SchemaIndex(const IdLists& s, std::size_t n, const EngineOptions& options, WorkMeter& m)
      : schemas(s),
        attribute_count(n),
        narrow_schema(options.narrow_schema),
        few_schemas(options.few_schemas),
        pair_scan_limit(options.pair_scan_limit),
        remember_test_after(options.remember_test_after),
        hash_key(options.hash_key),
        meter(m) {}
};

// Returns, for every attribute, the schemas that hold it, built on first
// use. O(sum |Ri| + n) once.
const IdLists& schemas_of(SchemaIndex& index);

// Builds the sorted index of attribute pairs in narrow schemas, used when
// the rarest attribute of a set is in many schemas.
void build_pair_index(SchemaIndex& index);

// Entries of SchemaIndex::pairs per sample.
constexpr std::size_t kPairSampleStride = 64;

// Returns the first entry of the pair index in [first, last), one
// attribute's list, whose b is at least `b`, or `last`.
std::size_t first_pair_entry(const SchemaIndex& index, std::size_t first, std::size_t last, std::uint64_t b);

// Returns the signature bits of the ids [begin, end) under `key`: a schema
// can hold the set only if its signature has all of them.
std::uint64_t signature_of(std::uint64_t key, const Id* begin, const Id* end);

// Returns whether the sorted set [begin, end) lies within schema j.
bool schema_holds(const IdLists& schemas, std::size_t j, const Id* begin, const Id* end);

// The part of a pair's list in SchemaIndex::pairs that a walk has still
// to test: entries [at, end).
struct PairWalk {
  std::size_t at = 0;
  std::size_t end = 0;
};

// Tests the schemas of `walk`, at most `limit` of them, for holding the
// sorted set [begin, end), advancing the walk; returns the first that
// holds it, or kNone.
Id walk_pair_list(SchemaIndex& index, PairWalk& walk, const Id* begin, const Id* end, std::size_t limit);

// Returns a schema that holds the sorted, non-empty set [begin, end), or
// kNone. A walk through a pair's list stops after `pair_scan_limit` entries;
// then, if no wide schema holds the set either, the answer is kNone and
// `rest` (when given) receives the part of the list not walked, so that the
// caller can settle the set later. `rest` is empty when kNone is final.
Id schema_holding(SchemaIndex& index, const Id* begin, const Id* end, std::size_t pair_scan_limit,
                  PairWalk* rest);

// Step 1: marks the lines whose dependency is in G outright (embedded) and
// returns the others that need a closure, in line order. `embedded` has a
// zero per line. Costs are charged to the schema index's meter: O(sum of
// |X u Y| log w) over the lines plus, for the sets whose pair lists are
// long, at most about four times the lesser of their remaining walks and
// the subsets of the narrow schemas (at most 2^narrow_schema each): lists
// that grow with the input do not make it quadratic.
std::vector<Id> lines_needing_closure(SchemaIndex& schema_index, const IdLists& lhs, const IdLists& rhs,
                                      std::vector<char>& embedded);

}  // namespace engine

#endif  // FDPRESERVE_EMBEDDED_LINES_H_
