// The signal handler that undoes a replacement in progress, and the guard
// that installs it; see posix_signal_cleanup.h.
#include "posix_signal_cleanup.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// The only state outside a call: a signal handler can reach nothing else.
CleanupRecord cleanup_record;

extern "C" void undo_and_die(int signal_number) {
  CleanupRecord& r = cleanup_record;
  if (r.output_extended != 0) (void)::ftruncate(r.output, r.old_size);
  if (r.temp_exists != 0) ::unlinkat(r.temp_folder, r.temp_name, 0);
  if (r.backup_exists != 0) ::unlinkat(r.backup_folder, r.backup_name, 0);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Every signal whose default action ends the process and that can be caught,
// but for the faults a program causes itself (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGTRAP), which belong to debuggers and sanitizers. The real-time
// signals are added at run time.
constexpr int kCleanupSignals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGPIPE, SIGXFSZ,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGSYS
    SIGSYS,
#endif
};

}  // namespace

CleanupRecord& signal_cleanup_record() { return cleanup_record; }

void forget_all(CleanupRecord& record) {
  record.temp_exists = 0;
  record.backup_exists = 0;
  record.output_extended = 0;
}

SignalGuard::SignalGuard() {
  sigemptyset(&signals_);
  for (int signal_number : kCleanupSignals) install(signal_number);
#ifdef SIGRTMIN
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) install(signal_number);
#endif
}

SignalGuard::~SignalGuard() {
  for (std::size_t k = 0; k < numbers_.size(); ++k) sigaction(numbers_[k], &previous_[k], nullptr);
}

void SignalGuard::install(int signal_number) {
  struct sigaction action = {};
  action.sa_handler = undo_and_die;
  sigfillset(&action.sa_mask);
  struct sigaction previous = {};
  if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN ||
      sigaction(signal_number, &action, nullptr) != 0) {
    return;
  }
  sigaddset(&signals_, signal_number);
  numbers_.push_back(signal_number);
  previous_.push_back(previous);
}

void remove_noted(SignalGuard& guard, volatile std::sig_atomic_t& exists, int folder, const char* name) {
  guard.hold();
  if (exists != 0) ::unlinkat(folder, name, 0);
  exists = 0;
  guard.release();
}
