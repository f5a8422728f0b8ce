// The command line and input file of the benchmark drivers.
#include "bench_input.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

// Checks the arguments, then hands the path to the file reader, whose status passes through
// unchanged for a driver to return as its exit code.
int read_bench_input(int argc, char** argv, const char* program, const char* arguments, BenchInput& input) {
  if (argc < 2) {
    std::cerr << "usage: " << program << ' ' << arguments << '\n';
    return 2;
  }
  // atoi gives 0 for text without a leading number, so "abc" and "-4" both become 1.
  input.repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  return read_bench_file(program, argv[1], input.bytes);
}

int read_bench_file(const char* program, const char* path, std::vector<char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << program << ": " << path << ": cannot open file\n";
    return 1;
  }
  // Replaces earlier contents; an empty file leaves no bytes and still returns 0.
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return 0;
}
