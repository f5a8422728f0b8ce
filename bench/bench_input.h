// What the benchmark drivers share: reading the command line
// `PROGRAM INPUT [REPEATS]` with the whole input file, and timing a piece of
// work as the median of repeated runs.
#ifndef FDPRESERVE_BENCH_BENCH_INPUT_H_
#define FDPRESERVE_BENCH_BENCH_INPUT_H_

#include <algorithm>
#include <chrono>
#include <vector>

// The input a driver measures: the bytes of INPUT and how often to repeat.
struct BenchInput {
  std::vector<char> bytes;  // the whole file, unparsed
  int repeats = 3;          // REPEATS, at least 1; 3 when not given
};

// Reads the command line `program INPUT [REPEATS]` into `input` and returns
// 0; on a missing INPUT prints `usage: program arguments` and returns 2, on
// an unreadable one `program: INPUT: cannot open file` and returns 1, both
// to standard error. Costs one read of the file.
int read_bench_input(int argc, char** argv, const char* program, const char* arguments, BenchInput& input);

// Reads the whole file `path` into `bytes` and returns 0; on an unreadable
// one prints `program: path: cannot open file` to standard error and
// returns 1. For drivers that take several inputs.
int read_bench_file(const char* program, const char* path, std::vector<char>& bytes);

// Runs `work` `repeats` times (at least once) and returns the median wall
// time of one run, in milliseconds.
template <typename Work>
double median_ms(int repeats, Work work) {
  std::vector<double> times;
  for (int r = 0; r < std::max(1, repeats); ++r) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Returns the median over `repeats` samples of the time of one call of
// `work`, in nanoseconds; each sample repeats `work` until it lasts 20 ms,
// so that calls of a few microseconds are timed too.
template <typename Work>
double median_call_ns(int repeats, Work work) {
  int calls = 1;
  for (;;) {
    const auto start = std::chrono::steady_clock::now();
    for (int c = 0; c < calls; ++c) work();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ms >= 20 || calls >= (1 << 20)) break;
    calls *= 2;
  }
  return 1e6 *
         median_ms(repeats,
                   [&] {
                     for (int c = 0; c < calls; ++c) work();
                   }) /
         calls;
}

#endif  // FDPRESERVE_BENCH_BENCH_INPUT_H_
