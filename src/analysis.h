// Reference analysis: attribute closure and the dependency-preservation test
// written step by step over ordered sets of names. Deliberately simple and
// slow; the tool runs the equivalent engine in preservation.h, and the tests
// use this one as the oracle.
#ifndef FDPRESERVE_ANALYSIS_H_
#define FDPRESERVE_ANALYSIS_H_

#include <cstddef>
#include <istream>
#include <ostream>

#include "attribute_set.h"
#include "reader.h"

// Returns the closure of `x` under `f`. Works on its own copy of `f`;
// lezaras({}, x) is x.
AttributeSet lezaras(DependencyList f, AttributeSet x);

// Returns the textbook Z-growth of left side `x`: Z gains closure_F(Z & Ri)
// & Ri for every schema Ri of `r` until a pass adds nothing, so Z is the
// closure of `x` under the projections of `f`. Counts the passes, the last
// one included, into `passes` if given.
AttributeSet reference_reached(const Decomposition& r, const DependencyList& f, const AttributeSet& x,
                               std::size_t* passes = nullptr);

// Returns whether the decomposition `r` preserves every dependency of `f`;
// true for an empty `f`. Stops at the first dependency that is lost.
bool preserves_reference(const Decomposition& r, const DependencyList& f);

// Writes a CR LF line end and then the verdict of preserves_reference to `out`.
void megoriz(const Decomposition& r, const DependencyList& f, std::ostream& out);

// Converts the interned sets of `input` to sets of names, appending its
// schemas to `r` and its dependencies to `f`; appends nothing for an input
// without lines.
void to_name_sets(const ParsedInput& input, Decomposition& r, DependencyList& f);

// Reads all of `in` as input, appends its schemas to `r` and its dependencies
// to `f`, and writes their echo to `out` with Kiir. A stream that cannot be
// read reads as empty input.
void beolvas(std::istream& in, Decomposition& r, DependencyList& f, std::ostream& out);

#endif  // FDPRESERVE_ANALYSIS_H_
