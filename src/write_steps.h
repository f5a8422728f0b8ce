// What both file layers (file_io_posix.cpp, file_io_windows.cpp) share: the
// stream buffer that hands an output's bytes to a sink, and the count of write
// steps through which tests fail a chosen one.
#ifndef FDPRESERVE_WRITE_STEPS_H_
#define FDPRESERVE_WRITE_STEPS_H_

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "file_io.h"

// Writes all `size` bytes of `data` somewhere; returns 0 or an errno value.
using ByteSink = std::function<int(const char* data, std::size_t size)>;

// Runs `write` on a stream whose bytes go to `sink` in pieces of the size of
// `buffer` (allocated by the caller before any file was opened, so writing
// allocates nothing), and flushes it. Returns 0, or the errno of the first
// failed write (EIO when the stream failed on its own). Nothing for no bytes.
int write_stream(const ByteSink& sink, std::vector<char>& buffer, const std::function<void(std::ostream&)>& write);

// Counts the calls of each write step of one replacement and says which must
// fail, as the options ask; runs the options' hook before each step. Cost:
// O(number of injected faults) per call.
class StepFaults {
 public:
  explicit StepFaults(const ReplaceOptions& options) : options_(options) {}

  // Counts a call of `step`; returns the errno it must fail with, or 0.
  int next(WriteStep step);

 private:
  const ReplaceOptions& options_;
  int calls_[static_cast<int>(WriteStep::kStepCount)] = {};
};

// How a platform's lock function is asked to take a lock.
enum class LockMode {
  kTry,   // return kLockBusy at once when another holds it
  kWait,  // wait as long as it takes
};

// What a lock function returns when the lock is held elsewhere (kTry only).
constexpr int kLockBusy = -1;

// Takes a lock through `lock`, which returns 0 once taken, kLockBusy, or an
// errno value. Without `options.on_lock_wait` it waits at once; with it, it
// tries every few milliseconds (at most every 50) until the lock is free or
// `options.lock_notice_after` has passed, then calls on_lock_wait once and
// waits. Returns 0 or an errno value.
int take_lock(const std::function<int(LockMode)>& lock, const ReplaceOptions& options);

// The reason given when the output is found to be the input file.
extern const char kInputRefused[];

// Returns the text of errno value `error`.
std::string errno_text(int error);

#endif  // FDPRESERVE_WRITE_STEPS_H_
