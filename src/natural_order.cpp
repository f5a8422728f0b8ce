// Natural order of names: digit runs by value, the rest by byte.
#include "natural_order.h"

#include <algorithm>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Compares the digit runs starting at a[i] and b[j] by value and moves i and
// j past them: -1, 0 or 1. Leading zeros do not count, so a run of any length
// compares without overflow.
int compare_numbers(std::string_view a, std::size_t& i, std::string_view b, std::size_t& j) {
  while (i < a.size() && a[i] == '0' && i + 1 < a.size() && is_digit(a[i + 1])) ++i;
  while (j < b.size() && b[j] == '0' && j + 1 < b.size() && is_digit(b[j + 1])) ++j;
  std::size_t ei = i;
  std::size_t ej = j;
  while (ei < a.size() && is_digit(a[ei])) ++ei;
  while (ej < b.size() && is_digit(b[ej])) ++ej;
  int order = 0;
  if (ei - i != ej - j) {
    order = ei - i < ej - j ? -1 : 1;
  } else {
    const int c = a.substr(i, ei - i).compare(b.substr(j, ej - j));
    order = c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  i = ei;
  j = ej;
  return order;
}

}  // namespace

bool natural_less(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (is_digit(a[i]) && is_digit(b[j])) {
      const int order = compare_numbers(a, i, b, j);
      if (order != 0) return order < 0;
      continue;
    }
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[j]);
    if (x != y) return x < y;
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return j < b.size();
  return a < b;
}

std::vector<std::string_view> in_natural_order(const NameList& names,
                                               const std::uint32_t* begin, const std::uint32_t* end) {
  std::vector<std::string_view> sorted;
  sorted.reserve(static_cast<std::size_t>(end - begin));
  for (const std::uint32_t* id = begin; id != end; ++id) sorted.push_back(names[*id]);
  std::sort(sorted.begin(), sorted.end(), natural_less);
  return sorted;
}

std::string natural_set_text(const NameList& names, const std::uint32_t* begin,
                             const std::uint32_t* end, std::size_t limit) {
  const std::vector<std::string_view> sorted = in_natural_order(names, begin, end);
  std::string text;
  for (std::size_t k = 0; k < sorted.size() && k < limit; ++k) {
    if (k > 0) text += ", ";
    text.append(sorted[k]);
  }
  if (sorted.size() > limit) text += ", ... (" + std::to_string(sorted.size()) + " in all)";
  return text;
}
