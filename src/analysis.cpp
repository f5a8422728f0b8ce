// Reference closure and preservation test, as plain set algebra.
#include "analysis.h"

#include <cstddef>
#include <utility>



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

// For each dependency, Z grows from its left side by the parts of closures
// that fall inside single schemas, until a pass over all schemas adds nothing.
// The dependency is preserved when its right side lies within that Z.
bool preserves_reference(const Decomposition& r, const DependencyList& f) {
  for (const fugg& dep : f) {
    AttributeSet z = dep.bal;
    AttributeSet z_prev;
    do {
      z_prev = z;
      for (const AttributeSet& schema : r) {
        AttributeSet t = metszet(z, schema);
        AttributeSet k = lezaras(f, t);
        z = osszead(z, metszet(k, schema));
      }
    } while (!(reszhalmaz(z_prev, z) && reszhalmaz(z, z_prev)));
    if (!reszhalmaz(dep.jobb, z)) return false;
  }
  return true;
}

void megoriz(const Decomposition& r, const DependencyList& f, std::ostream& out) {
  out << kLineEnd << verdict_text(preserves_reference(r, f));
}
