// Helpers shared by the unit tests: building sets from text and writing them.
#ifndef FDPRESERVE_TESTS_TEST_UTIL_H_
#define FDPRESERVE_TESTS_TEST_UTIL_H_

#include <sstream>
#include <string>
#include <vector>

#include "analysis.h"
#include "attribute_set.h"
#include "reader.h"

// Returns the written form of `s`.
inline std::string written(const AttributeSet& s) {
  std::ostringstream out;
  Kiir(s, out);
  return out.str();
}

// Parses `text` as a whole input file.
inline ParsedInput parse_text(const std::string& text) {
  return parse_input(std::vector<char>(text.begin(), text.end()));
}

// Parses `text` into name sets.
inline void parse_sets(const std::string& text, Decomposition& r, DependencyList& f) {
  to_name_sets(parse_text(text), r, f);
}

#endif  // FDPRESERVE_TESTS_TEST_UTIL_H_
