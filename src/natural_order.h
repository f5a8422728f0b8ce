// The order in which a person reads attribute names (A2 before A10), for
// showing sets on the page and in --explain; the output file keeps byte order.
#ifndef FDPRESERVE_NATURAL_ORDER_H_
#define FDPRESERVE_NATURAL_ORDER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "name_list.h"

// Returns whether `a` comes before `b` when runs of ASCII digits compare by
// their numeric value (A2 < A10 < B1) and other bytes by their value; names
// equal that way (A01, A1) fall back to byte order, so the order is total and
// agrees with byte order on names without digits. The empty name comes first.
// O(length of the shorter name).
bool natural_less(std::string_view a, std::string_view b);

// Returns the names `names[id]` of the ids [begin, end) in natural order.
// O(n log n) comparisons for n ids; empty for no ids.
std::vector<std::string_view> in_natural_order(const NameList& names,
                                               const std::uint32_t* begin, const std::uint32_t* end);

// Returns the names of the ids [begin, end) in natural order, separated by
// ", ", with at most `limit` names followed by ", ... (N in all)" when there
// are more; the empty text for no ids.
std::string natural_set_text(const NameList& names, const std::uint32_t* begin,
                             const std::uint32_t* end, std::size_t limit);

#endif  // FDPRESERVE_NATURAL_ORDER_H_
