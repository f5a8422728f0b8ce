// Cleanup on POSIX signals: the record of the temporary and backup files a
// replacement has made, and the guard whose handlers remove them (and cut an
// extended output back) before the process dies of the signal.
#ifndef FDPRESERVE_POSIX_SIGNAL_CLEANUP_H_
#define FDPRESERVE_POSIX_SIGNAL_CLEANUP_H_

#include <signal.h>
#include <sys/types.h>

#include <csignal>
#include <vector>

// What a signal handler must undo. A handler may only use what is
// async-signal-safe, so this sits in one static record, changed only while
// the signals are held.
struct CleanupRecord {
  volatile std::sig_atomic_t temp_exists = 0;
  volatile std::sig_atomic_t backup_exists = 0;
  volatile std::sig_atomic_t output_extended = 0;  // the output grew past its old size for the reserve
  int temp_folder = -1;
  int backup_folder = -1;
  int output = -1;
  off_t old_size = 0;
  char temp_name[256] = {};
  char backup_name[256] = {};
};

// Returns the one record of the process: a signal handler can reach nothing
// else. One replacement at a time uses it.
CleanupRecord& signal_cleanup_record();

// Marks nothing as left to undo in `record`.
void forget_all(CleanupRecord& record);

// The handlers in place while a temporary or backup file exists, and the
// ones before, restored when it goes. A signal that was ignored (as nohup
// ignores SIGHUP, and main SIGPIPE) stays ignored. Cost: one sigaction per
// signal (some 50 with the real-time ones) on each side.
class SignalGuard {
 public:
  // Installs the handlers for every signal whose default action ends the
  // process and that can be caught.
  SignalGuard();
  // Puts the handlers from before back.
  ~SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

  // Holds the signals back until release: while the record changes, and
  // while the output's old bytes are overwritten.
  void hold() { sigprocmask(SIG_BLOCK, &signals_, &before_); }
  // Lets the held signals through (and any that came meanwhile).
  void release() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

 private:
  void install(int signal_number);

  // On the heap: some 50 handlers of 150 bytes would take much of a small
  // stack.
  std::vector<int> numbers_;
  std::vector<struct sigaction> previous_;
  sigset_t signals_{};
  sigset_t before_{};
};

// Removes the file `name` in `folder` that the record notes under `exists`,
// with signals held, and notes it gone. Nothing when it is not noted.
void remove_noted(SignalGuard& guard, volatile std::sig_atomic_t& exists, int folder, const char* name);

#endif  // FDPRESERVE_POSIX_SIGNAL_CLEANUP_H_
