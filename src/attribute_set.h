// Attribute sets and functional dependencies: the value types every part of
// fdpreserve works on, the set operations the reference analysis is built
// from, and the written form of a set.
#ifndef FDPRESERVE_ATTRIBUTE_SET_H_
#define FDPRESERVE_ATTRIBUTE_SET_H_

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// An attribute name is a byte string, possibly empty. std::string compares
// through char_traits<char>, which orders bytes as unsigned values, so "A" <
// "B" < "a" and "A10" < "A2".
using AttributeSet = std::set<std::string>;

// One functional dependency bal -> jobb.
struct fugg {
  AttributeSet bal;   // determining attributes (left side)
  AttributeSet jobb;  // determined attributes (right side)
};

using Decomposition = std::vector<AttributeSet>;  // component schemas, in input order
using DependencyList = std::vector<fugg>;         // dependencies, in input order

// Returns the union of `a` and `b`; both operands are copies and stay as given.
AttributeSet osszead(AttributeSet a, AttributeSet b);

// Returns the names that occur in both `a` and `b`; empty if either is empty.
AttributeSet metszet(AttributeSet a, AttributeSet b);

// Returns whether every name of `p` is in `q`; true for an empty `p`.
bool reszhalmaz(AttributeSet p, AttributeSet q);

// Writes the names of `s` in ascending order separated by ", " to `out`, with
// nothing before, after or for an empty set. The empty name writes nothing.
void Kiir(const AttributeSet& s, std::ostream& out);

// Attribute sets over interned names: each distinct name has a number, its
// id. Many sets are stored back to back; set i is ids[starts[i] ..
// starts[i + 1]), in ascending order and without duplicates. An empty IdLists
// holds no sets.
struct IdLists {
  std::vector<std::uint32_t> ids;
  std::vector<std::uint32_t> starts{0};

  std::size_t size() const { return starts.size() - 1; }
  const std::uint32_t* begin(std::size_t i) const { return ids.data() + starts[i]; }
  const std::uint32_t* end(std::size_t i) const { return ids.data() + starts[i + 1]; }
  std::size_t length(std::size_t i) const { return starts[i + 1] - starts[i]; }
};

#endif  // FDPRESERVE_ATTRIBUTE_SET_H_
