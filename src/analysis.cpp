// Reference closure and preservation test, as plain set algebra, and the
// reference reader that feeds it sets of names.
#include "analysis.h"

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

#include "echo.h"

namespace {

AttributeSet name_set(const ParsedInput& input, const IdLists& lists, std::size_t i) {
  AttributeSet set;
  for (const std::uint32_t* p = lists.begin(i); p != lists.end(i); ++p) {
    set.emplace_hint(set.end(), input.names[*p]);
  }
  return set;
}

}  // namespace

// Level-by-level closure: a pass applies every dependency whose left side lies
// in the previous level, removing it from the working list (swap with the last
// element), until a pass adds nothing. At most |f| + 1 passes.
AttributeSet lezaras(DependencyList f, AttributeSet x) {
  std::vector<AttributeSet> levels;
  levels.push_back(std::move(x));
  std::size_t k = 0;
  for (;;) {
    levels.push_back(levels[k]);
    std::size_t i = 0;
    while (i < f.size()) {
      if (reszhalmaz(f[i].bal, levels[k])) {
        levels[k + 1] = osszead(levels[k + 1], f[i].jobb);
        f[i] = f.back();
        f.pop_back();
      } else {
        ++i;
      }
    }
    ++k;
    if (reszhalmaz(levels[k - 1], levels[k]) && reszhalmaz(levels[k], levels[k - 1])) {
      return levels[k];
    }
  }
}

AttributeSet reference_reached(const Decomposition& r, const DependencyList& f, const AttributeSet& x,
                               std::size_t* passes) {
  AttributeSet z = x;
  AttributeSet z_prev;
  std::size_t count = 0;
  do {
    ++count;
    z_prev = z;
    for (const AttributeSet& schema : r) z = osszead(z, metszet(lezaras(f, metszet(z, schema)), schema));
  } while (z != z_prev);
  if (passes != nullptr) *passes = count;
  return z;
}

// A dependency is preserved when its right side lies within the Z its left
// side grows to.
bool preserves_reference(const Decomposition& r, const DependencyList& f) {
  for (const fugg& dep : f) {
    if (!reszhalmaz(dep.jobb, reference_reached(r, f, dep.bal))) return false;
  }
  return true;
}

void megoriz(const Decomposition& r, const DependencyList& f, std::ostream& out) {
  out << kLineEnd << verdict_text(preserves_reference(r, f));
}

void to_name_sets(const ParsedInput& input, Decomposition& r, DependencyList& f) {
  for (std::size_t i = 0; i < input.schemas.size(); ++i) r.push_back(name_set(input, input.schemas, i));
  for (std::size_t i = 0; i < input.lhs.size(); ++i) {
    f.push_back(fugg{name_set(input, input.lhs, i), name_set(input, input.rhs, i)});
  }
}

void beolvas(std::istream& in, Decomposition& r, DependencyList& f, std::ostream& out) {
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t first_schema = r.size();
  const std::size_t first_dependency = f.size();
  to_name_sets(parse_input(std::move(bytes)), r, f);
  for (std::size_t i = first_schema; i < r.size(); ++i) {
    Kiir(r[i], out);
    out << kLineEnd;
  }
  out << kLineEnd;
  for (std::size_t i = first_dependency; i < f.size(); ++i) {
    Kiir(f[i].bal, out);
    out << " -> ";
    Kiir(f[i].jobb, out);
    out << kLineEnd;
  }
}
