// Helpers shared by the unit tests and the fuzz targets: reading and
// writing whole files, parsing a small input text, turning ids into name sets and back into written text, the
// reference's list of lost dependencies, and seeded random inputs.
#ifndef FDPRESERVE_TESTS_TEST_UTIL_H_
#define FDPRESERVE_TESTS_TEST_UTIL_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis.h"
#include "attribute_set.h"
#include "preservation.h"
#include "projection.h"
#include "random_inputs.h"
#include "reader.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

// Returns `base` / `name` with this process's id appended, so that two test
// runs at once on one machine (two builds, or CI beside a developer) never
// share, and delete, each other's scratch folders.
inline std::filesystem::path scratch_folder(const std::filesystem::path& base, const std::string& name) {
#ifdef _WIN32
  const long long process = _getpid();
#else
  const long long process = getpid();
#endif
  return base / (name + "_" + std::to_string(process));
}

// Returns the bytes of the file at `path`; "" when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Creates or truncates the file at `path` and writes `bytes` to it; a
// failure shows in what the test reads back.
inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Returns the written form of `s`; "" for the empty set.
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

// Returns the names of the attribute ids `ids` of `input`; empty for no ids.
inline AttributeSet name_set(const ParsedInput& input, const std::vector<std::uint32_t>& ids) {
  AttributeSet set;
  for (std::uint32_t id : ids) set.emplace(input.names[id]);
  return set;
}

// Returns the names of `a` that are not in `b`; empty when `a` lies in `b`.
inline AttributeSet set_minus(const AttributeSet& a, const AttributeSet& b) {
  AttributeSet rest;
  for (const std::string& name : a) {
    if (b.count(name) == 0) rest.insert(name);
  }
  return rest;
}

// Returns the dependencies of `cover` with their ids of `input` as names, in
// order; empty for an empty cover.
inline DependencyList as_dependencies(const ParsedInput& input, const std::vector<CoverDependency>& cover) {
  DependencyList list;
  for (const CoverDependency& d : cover) list.push_back(fugg{name_set(input, d.lhs), name_set(input, d.rhs)});
  return list;
}

// Writes the lost dependencies `lost` of `input` one a line, "index: Z" with
// Z's names; "" when nothing is lost.
inline std::string lost_text(const ParsedInput& input, const std::vector<LostDependency>& lost) {
  std::string out;
  for (const LostDependency& l : lost) {
    out += std::to_string(l.index) + ": " + written(name_set(input, reached_of(*l.reached_part, input.lhs, l.index))) +
           "\n";
  }
  return out;
}

// Writes, as lost_text does, every dependency of input `text` whose right
// side the reference Z-growth does not reach.
inline std::string reference_lost_text(const std::string& text) {
  Decomposition r;
  DependencyList f;
  parse_sets(text, r, f);
  std::string out;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const AttributeSet z = reference_reached(r, f, f[i].bal);
    if (!reszhalmaz(f[i].jobb, z)) out += std::to_string(i) + ": " + written(z) + "\n";
  }
  return out;
}

// Which schemas exponential_projection_input writes.
enum class CSchema {
  kLeftOut,   // only {A1..An, B1..Bn, D}
  kIncluded,  // {C1..Cn} as a second schema
};

// Returns the input with F = {Ai -> Ci, Bi -> Ci, C1..Cn -> D} for i up to
// `n` (at least 1): its projection onto {A1..An, B1..Bn, D} is the 2^n
// dependencies X1..Xn -> D with each Xi one of Ai and Bi.
inline std::string exponential_projection_input(int n, CSchema c_schema) {
  std::string schema;
  std::string deps;
  std::string all_c;
  for (int i = 1; i <= n; ++i) {
    const std::string k = std::to_string(i);
    schema.append("A").append(k).append(",B").append(k).append(",");
    deps.append("A").append(k).append("->C").append(k).append("\nB").append(k).append("->C").append(k).append("\n");
    all_c.append(i > 1 ? ",C" : "C").append(k);
  }
  std::string text = schema + "D\n";
  if (c_schema == CSchema::kIncluded) text.append(all_c).append("\n");
  return text.append("\n").append(deps).append(all_c).append("->D\n");
}

// Returns random input number `seed`, drawn with that seed in the shape
// shapes[seed % N], so that a failing seed can be replayed alone.
template <std::size_t N>
std::string random_text(std::uint32_t seed, const Shape (&shapes)[N]) {
  std::mt19937 rng(seed);
  return random_input(rng, shapes[seed % N]);
}

// A random input in the forms the checks compare: its text, its ids and its
// name sets.
struct RandomCase {
  std::string text;
  ParsedInput input;
  Decomposition r;
  DependencyList f;
};

// Returns random input number `seed` (see random_text) parsed both ways.
template <std::size_t N>
RandomCase random_case(std::uint32_t seed, const Shape (&shapes)[N]) {
  RandomCase c;
  c.text = random_text(seed, shapes);
  c.input = parse_text(c.text);
  to_name_sets(c.input, c.r, c.f);
  return c;
}

#endif  // FDPRESERVE_TESTS_TEST_UTIL_H_
