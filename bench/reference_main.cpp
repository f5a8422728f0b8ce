// fdpreserve_reference INPUT OUTPUT: the same job as fdpreserve, done by the
// plain rendering of the algorithm (beolvas, then megoriz over ordered sets of
// names). The benchmark runs it on small inputs to show what the fast engine
// gains; it skips the tool's file-safety checks on purpose.
#include <fstream>
#include <iostream>

#include "analysis.h"
#include "reader.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: fdpreserve_reference INPUT OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "fdpreserve_reference: " << argv[1] << ": cannot open file\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  if (!out) {
    std::cerr << "fdpreserve_reference: " << argv[2] << ": cannot create file\n";
    return 1;
  }
  Decomposition r;
  DependencyList f;
  beolvas(in, r, f, out);
  megoriz(r, f, out);
  out.close();
  if (!out) {
    std::cerr << "fdpreserve_reference: " << argv[2] << ": write error\n";
    return 1;
  }
  return 0;
}
