// Random inputs for the differential tests.
#ifndef FDPRESERVE_TESTS_RANDOM_INPUTS_H_
#define FDPRESERVE_TESTS_RANDOM_INPUTS_H_

#include <cstddef>
#include <random>
#include <string>

#include "analysis.h"
#include "attribute_set.h"

// Shapes of random inputs: how many names, schemas and dependencies, and how
// large the sets get. Small alphabets make both verdicts common.
struct Shape {
  int names;
  int schemas;
  int dependencies;
  int max_set;
};

inline std::string random_set(std::mt19937& rng, const Shape& shape, int max_size) {
  std::string text;
  const int size = std::uniform_int_distribution<int>(0, max_size)(rng);
  for (int k = 0; k < size; ++k) {
    if (k) text += ',';
    const int pick = std::uniform_int_distribution<int>(0, shape.names)(rng);
    // Name 0 is the empty name; the last one occurs in dependencies only
    // when it is drawn there, often outside every schema.
    if (pick > 0) text += "a" + std::to_string(pick);
  }
  return text;
}

inline std::string random_input(std::mt19937& rng, const Shape& shape) {
  std::string text;
  const int schemas = std::uniform_int_distribution<int>(0, shape.schemas)(rng);
  for (int j = 0; j < schemas; ++j) {
    std::string schema = random_set(rng, shape, shape.max_set + 1);
    if (schema.empty()) schema = "a1";  // an empty line would end the section
    text += schema + "\n";
  }
  text += "\n";
  const int deps = std::uniform_int_distribution<int>(0, shape.dependencies)(rng);
  for (int i = 0; i < deps; ++i) {
    const int form = std::uniform_int_distribution<int>(0, 19)(rng);
    if (form == 0) {
      text += "\n";  // both sides empty
    } else {
      text += random_set(rng, shape, shape.max_set) + "->" + random_set(rng, shape, shape.max_set) + "\n";
    }
  }
  return text;
}

#endif  // FDPRESERVE_TESTS_RANDOM_INPUTS_H_
