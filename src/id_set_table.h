// A hash table of sorted id sets under the run's key: left sides and group
// keys looked up by content (steps 2 and 4 of the overview in preservation.cpp).
#ifndef FDPRESERVE_ID_SET_TABLE_H_
#define FDPRESERVE_ID_SET_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "attribute_set.h"
#include "engine_id.h"

namespace engine {

// Hash table of id sets: maps a sorted id set to the number of the entry in
// an IdLists that holds it. Open addressing, load at most one half, slots
// chosen by SipHash under the run's key (keyed_hash.h), so that no input can
// make its probes long. find and add: O(|set|) expected.
struct IdSetTable {
  std::vector<Id> slots;  // entry number, or kNone
  std::size_t count = 0;
  std::uint64_t key = 0;  // the run's key
};

// Returns the hash of the id set [begin, end) under the table's key. O(|set|).
std::uint64_t hash_ids(const IdSetTable& table, const Id* begin, const Id* end);

// Returns whether entry `entry` of `sets` equals [begin, end). O(|set|).
bool same_ids(const IdLists& sets, Id entry, const Id* begin, const Id* end);

// Returns the entry of `sets` equal to [begin, end), or kNone.
Id find_set(const IdSetTable& table, const IdLists& sets, const Id* begin, const Id* end);

// Puts entry `entry` of `sets` into the first free slot of its probe
// sequence; the table must have a free slot.
void place_entry(IdSetTable& table, const IdLists& sets, Id entry);

// Returns the entry of `sets` equal to [begin, end), appending the set as a
// new entry when there is none. [begin, end) must not point into `sets`.
Id find_or_add_set(IdSetTable& table, IdLists& sets, const Id* begin, const Id* end);

// Registers entry e of `sets` in the table unless an equal set is there;
// returns the entry registered for its content (e, or the equal one).
Id add_existing_set(IdSetTable& table, const IdLists& sets, Id e);

}  // namespace engine

#endif  // FDPRESERVE_ID_SET_TABLE_H_
