// fdpreserve_plain INPUT OUTPUT: the tool's job done by the plain Z-growth
// alone (plain_growth.h: per distinct left side, one resumable closure per
// schema), the textbook program that the benchmark times the tool against.
// It reads, echoes and writes the verdict as the tool does, so the two
// outputs are the same bytes; it skips the tool's file-safety checks on
// purpose.
#include <fstream>
#include <iostream>
#include <utility>
#include <vector>

#include "bench_input.h"
#include "echo.h"
#include "plain_growth.h"
#include "reader.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: fdpreserve_plain INPUT OUTPUT\n";
    return 2;
  }
  std::vector<char> bytes;
  if (const int status = read_bench_file("fdpreserve_plain", argv[1], bytes)) return status;
  const ParsedInput input = parse_input(std::move(bytes));
  const bool preserved = plain_preserves(input.names.size(), input.schemas, input.lhs, input.rhs);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  if (!out) {
    std::cerr << "fdpreserve_plain: " << argv[2] << ": cannot create file\n";
    return 1;
  }
  write_output(input, preserved, out);
  out.close();
  if (!out) {
    std::cerr << "fdpreserve_plain: " << argv[2] << ": cannot write file\n";
    return 1;
  }
  return 0;
}
