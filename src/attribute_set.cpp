// Set operations on attribute sets and their written form.
#include "attribute_set.h"

#include <utility>

// The set operations take both operands by value, as declared: the reference
// engine built from them is kept plain rather than fast.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
AttributeSet osszead(AttributeSet a, AttributeSet b) {
  for (const std::string& name : b) a.insert(name);
  return a;
}

// Merge-style walk over both ordered sets: linear in |a| + |b|.
// NOLINTNEXTLINE(performance-unnecessary-value-param): operands by value, as for osszead.
AttributeSet metszet(AttributeSet a, AttributeSet b) {
  AttributeSet result;
  auto ia = a.begin();
  auto ib = b.begin();
  while (ia != a.end() && ib != b.end()) {
    if (*ia == *ib) {
      result.insert(result.end(), *ia);
      ++ia;
      ++ib;
    } else if (*ia < *ib) {
      ++ia;
    } else {
      ++ib;
    }
  }
  return result;
}

// P is a subset of Q exactly when adding P to Q leaves Q as it was.
// NOLINTNEXTLINE(performance-unnecessary-value-param): operands by value, as for osszead.
bool reszhalmaz(AttributeSet p, AttributeSet q) {  // cppcheck-suppress passedByValue
  return osszead(std::move(p), q) == q;
}

void Kiir(const AttributeSet& s, std::ostream& out) {
  bool first = true;
  for (const std::string& name : s) {
    if (!first) out << ", ";
    out << name;
    first = false;
  }
}
