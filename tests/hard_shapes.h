// Small inputs of the shapes that make a preservation engine work hard:
// cycles entered from many places, cycles over attribute pairs, hubs,
// hot pairs, shuffled embedded grids and few attributes with many
// dependencies, each randomly perturbed. Shared by the differential test and
// the engine fuzz target, which check the fast engine against the reference
// on them; sizes stay small enough for the reference.
#ifndef FDPRESERVE_TESTS_HARD_SHAPES_H_
#define FDPRESERVE_TESTS_HARD_SHAPES_H_

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

// An input under construction: schema lines and dependency lines.
struct ShapeLines {
  std::vector<std::string> schemas;
  std::vector<std::string> dependencies;
};

inline int pick(std::mt19937& rng, int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

inline std::string numbered(const char* stem, int i) { return stem + std::to_string(i); }

inline std::string joined(const std::string& left, const char* separator, const std::string& right) {
  std::string text = left;
  text.append(separator).append(right);
  return text;
}

// A cycle A0 -> A1 -> ... -> Ak -> A0 with schemas {Ai, Ai+1}, the closing
// dependency in no schema, entered by n left sides Ak, Ej with Ej in no schema.
inline ShapeLines cycle_entries(std::mt19937& rng) {
  const int k = pick(rng, 2, 6);
  const int n = pick(rng, 0, 3);
  ShapeLines s;
  for (int i = 0; i < k; ++i) s.schemas.push_back(numbered("A", i) + "," + numbered("A", i + 1));
  for (int i = 0; i < k; ++i) s.dependencies.push_back(numbered("A", i) + "->" + numbered("A", i + 1));
  for (int j = 0; j < n; ++j) s.dependencies.push_back(numbered("A", k) + "," + numbered("E", j) + "->A0");
  s.dependencies.push_back(numbered("A", k) + "->A0");
  return s;
}

// The same cycle over attribute pairs (Ai, Bi), entered through schemas
// {Cj, Dj, Ak, Bk}.
inline ShapeLines pair_cycle(std::mt19937& rng) {
  const int k = pick(rng, 2, 4);
  const int n = pick(rng, 0, 2);
  auto pair = [](int i) { return numbered("A", i) + "," + numbered("B", i); };
  ShapeLines s;
  for (int i = 0; i < k; ++i) s.schemas.push_back(pair(i) + "," + pair(i + 1));
  for (int j = 0; j < n; ++j) s.schemas.push_back(numbered("C", j) + "," + numbered("D", j) + "," + pair(k));
  for (int i = 0; i < k; ++i) s.dependencies.push_back(pair(i) + "->" + pair(i + 1));
  for (int j = 0; j < n; ++j) {
    s.dependencies.push_back(numbered("C", j) + "," + numbered("D", j) + "->" + pair(k));
    s.dependencies.push_back(numbered("C", j) + "," + numbered("D", j) + "->A0");
  }
  s.dependencies.push_back(pair(k) + "->" + pair(0));
  return s;
}

// One wide schema {H, H0..Hw-1} holding H -> H0..Hw-1, and n triangles
// {Aj, Bj}, {Bj, Cj}, {Cj, H} whose Cj -> Aj holds only through them.
inline ShapeLines hub(std::mt19937& rng) {
  const int w = pick(rng, 1, 3);
  const int n = pick(rng, 1, 3);
  ShapeLines s;
  std::string wide = "H";
  std::string hub_rhs;
  for (int i = 0; i < w; ++i) {
    wide += "," + numbered("H", i);
    hub_rhs += (i ? "," : "") + numbered("H", i);
  }
  s.schemas.push_back(wide);
  s.dependencies.push_back("H->" + hub_rhs);
  for (int j = 0; j < n; ++j) {
    const std::string a = numbered("A", j), b = numbered("B", j), c = numbered("C", j);
    s.schemas.push_back(joined(a, ",", b));
    s.schemas.push_back(joined(b, ",", c));
    s.schemas.push_back(joined(c, ",", "H"));
    s.dependencies.push_back(joined(a, "->", b));
    s.dependencies.push_back(joined(b, "->", c));
    s.dependencies.push_back(joined(c, "->", "H"));
  }
  for (int j = 0; j < n; ++j) s.dependencies.push_back(numbered("C", j) + "->" + numbered("A", j));
  return s;
}

// A and B each in m schemas, never together, linked through X; then n
// copies of A -> B, which holds only through X.
inline ShapeLines hot_pair(std::mt19937& rng) {
  const int m = pick(rng, 1, 3);
  const int n = pick(rng, 1, 4);
  ShapeLines s;
  for (int i = 0; i < m; ++i) {
    s.schemas.push_back("A," + numbered("U", i));
    s.schemas.push_back("B," + numbered("V", i));
  }
  s.schemas.push_back("A,X");
  s.schemas.push_back("X,B");
  s.dependencies.push_back("A->X");
  s.dependencies.push_back("X->B");
  for (int i = 0; i < n; ++i) s.dependencies.push_back("A->B");
  return s;
}

// Schemas {Xa, Yb} for most a, b < h with Xa -> Yb, plus dependencies
// across the grid; perturbation shuffles them.
inline ShapeLines shuffled_grid(std::mt19937& rng) {
  const int h = pick(rng, 2, 3);
  ShapeLines s;
  for (int a = 0; a < h; ++a) {
    for (int b = 0; b < h; ++b) {
      if (pick(rng, 0, 5) > 0) s.schemas.push_back(numbered("X", a) + "," + numbered("Y", b));
      s.dependencies.push_back(numbered("X", a) + "->" + numbered("Y", b));
    }
  }
  for (int extra = pick(rng, 0, 3); extra > 0; --extra) {
    s.dependencies.push_back(numbered("Y", pick(rng, 0, h - 1)) + "->" + numbered("X", pick(rng, 0, h - 1)));
  }
  return s;
}

// Few attributes, overlapping window schemas and many dependencies whose
// left sides repeat.
inline ShapeLines few_attributes(std::mt19937& rng) {
  const int names = pick(rng, 5, 7);
  const int windows = pick(rng, 2, 3);
  const int width = pick(rng, 3, 5);
  ShapeLines s;
  for (int j = 0; j < windows; ++j) {
    std::string schema;
    for (int t = 0; t < width; ++t) schema += (t ? "," : "") + numbered("a", (j * names / windows + t) % names);
    s.schemas.push_back(schema);
  }
  std::vector<std::string> left_sides;
  for (int i = pick(rng, 2, 5); i > 0; --i) {
    std::string lhs = numbered("a", pick(rng, 0, names - 1));
    if (pick(rng, 0, 1)) lhs += "," + numbered("a", pick(rng, 0, names - 1));
    left_sides.push_back(lhs);
  }
  for (int i = pick(rng, 8, 30); i > 0; --i) {
    const std::string& lhs = left_sides[static_cast<std::size_t>(pick(rng, 0, static_cast<int>(left_sides.size()) - 1))];
    s.dependencies.push_back(lhs + "->" + numbered("a", pick(rng, 0, names - 1)));
  }
  return s;
}

// Perturbs a shape at random: drops a schema or a dependency, adds a
// dependency over its names or one with a name in no schema, shuffles.
inline void perturb(std::mt19937& rng, ShapeLines& s) {
  if (!s.schemas.empty() && pick(rng, 0, 3) == 0) {
    s.schemas.erase(s.schemas.begin() + pick(rng, 0, static_cast<int>(s.schemas.size()) - 1));
  }
  if (!s.dependencies.empty() && pick(rng, 0, 4) == 0) {
    s.dependencies.erase(s.dependencies.begin() + pick(rng, 0, static_cast<int>(s.dependencies.size()) - 1));
  }
  if (!s.dependencies.empty() && pick(rng, 0, 3) == 0) {
    // A right side of one line joined to the left side of another.
    const std::string& from = s.dependencies[static_cast<std::size_t>(pick(rng, 0, static_cast<int>(s.dependencies.size()) - 1))];
    const std::string& to = s.dependencies[static_cast<std::size_t>(pick(rng, 0, static_cast<int>(s.dependencies.size()) - 1))];
    s.dependencies.push_back(from.substr(from.find("->") + 2) + "->" + to.substr(0, to.find("->")));
  }
  if (!s.dependencies.empty() && pick(rng, 0, 5) == 0) {
    std::string& line = s.dependencies[static_cast<std::size_t>(pick(rng, 0, static_cast<int>(s.dependencies.size()) - 1))];
    line.insert(0, "Q,");  // Q is in no schema
  }
  if (pick(rng, 0, 1)) std::shuffle(s.dependencies.begin(), s.dependencies.end(), rng);
  if (pick(rng, 0, 1)) std::shuffle(s.schemas.begin(), s.schemas.end(), rng);
}

inline std::string shape_text(const ShapeLines& s) {
  std::string text;
  for (const std::string& schema : s.schemas) text += schema + "\n";
  text += "\n";
  for (const std::string& dependency : s.dependencies) text += dependency + "\n";
  return text;
}

// Number of shapes that hard_shape_input draws from.
inline constexpr int kHardShapes = 6;

// Returns a perturbed input of shape `shape` (0 .. kHardShapes - 1).
inline std::string hard_shape_input(std::mt19937& rng, int shape) {
  ShapeLines s;
  switch (shape) {
    case 0: s = cycle_entries(rng); break;
    case 1: s = pair_cycle(rng); break;
    case 2: s = hub(rng); break;
    case 3: s = hot_pair(rng); break;
    case 4: s = shuffled_grid(rng); break;
    default: s = few_attributes(rng); break;
  }
  perturb(rng, s);
  return shape_text(s);
}

#endif  // FDPRESERVE_TESTS_HARD_SHAPES_H_
