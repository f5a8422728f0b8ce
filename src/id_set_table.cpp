// A hash table of sorted id sets under the run's key: left sides and group
// keys looked up by content (steps 2 and 4 of the overview in preservation.cpp).
#include "id_set_table.h"

#include <algorithm>

#include "keyed_hash.h"

namespace engine {

// Looks up id sets by content with linear probing. The slots hold only entry numbers and the ids
// stay in the IdLists, so a table must always be used with the same lists. A free slot ends a
// search, which is why both adding functions double the slots before more than half are taken.
// Slot counts are 16 times a power of two, so size - 1 works as a mask.
std::uint64_t hash_ids(const IdSetTable& table, const Id* begin, const Id* end) {
  return keyed_hash(table.key, ~table.key, begin, end);
}

bool same_ids(const IdLists& sets, Id entry, const Id* begin, const Id* end) {
  // The length is compared first so that std::equal cannot read past the entry.
  return sets.length(entry) == static_cast<std::size_t>(end - begin) && std::equal(begin, end, sets.begin(entry));
}

Id find_set(const IdSetTable& table, const IdLists& sets, const Id* begin, const Id* end) {
  // With no slots the mask would wrap round to all ones.
  if (table.slots.empty()) return kNone;
  const std::size_t mask = table.slots.size() - 1;
  for (std::size_t slot = static_cast<std::size_t>(hash_ids(table, begin, end) & mask);; slot = (slot + 1) & mask) {
    const Id entry = table.slots[slot];
    if (entry == kNone || same_ids(sets, entry, begin, end)) return entry;
  }
}

void place_entry(IdSetTable& table, const IdLists& sets, Id entry) {
  const std::size_t mask = table.slots.size() - 1;
  std::size_t slot = static_cast<std::size_t>(hash_ids(table, sets.begin(entry), sets.end(entry)) & mask);
  while (table.slots[slot] != kNone) slot = (slot + 1) & mask;
  table.slots[slot] = entry;
}

Id find_or_add_set(IdSetTable& table, IdLists& sets, const Id* begin, const Id* end) {
  const Id found = find_set(table, sets, begin, end);
  if (found != kNone) return found;
  const auto entry = static_cast<Id>(sets.size());
  sets.ids.insert(sets.ids.end(), begin, end);
  sets.starts.push_back(static_cast<Id>(sets.ids.size()));
  // With 16 slots the eighth set still fits (16 > 16 fails); the ninth gives 18 and doubles them
  // to 32.
  if (2 * (table.count + 1) > table.slots.size()) {
    table.slots.assign(std::max<std::size_t>(16, 2 * table.slots.size()), kNone);
    // Replaces every earlier entry of `sets`, so all of them must be registered in this table.
    for (Id e = 0; e < entry; ++e) place_entry(table, sets, e);
  }
  place_entry(table, sets, entry);
  ++table.count;
  return entry;
}

Id add_existing_set(IdSetTable& table, const IdLists& sets, Id e) {
  const Id found = find_set(table, sets, sets.begin(e), sets.end(e));
  if (found != kNone) return found;
  if (2 * (table.count + 1) > table.slots.size()) {
    // Unlike in find_or_add_set, `sets` may hold unregistered duplicates, so the entries are
    // collected from the slots before these are overwritten.
    std::vector<Id> entries;
    for (Id slot : table.slots) {
      if (slot != kNone) entries.push_back(slot);
    }
    table.slots.assign(std::max<std::size_t>(16, 2 * table.slots.size()), kNone);
    for (Id entry : entries) place_entry(table, sets, entry);
  }
  place_entry(table, sets, e);
  ++table.count;
  return e;
}

}  // namespace engine
