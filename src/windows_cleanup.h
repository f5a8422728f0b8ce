// Cleanup on Windows: the record of the temporary and backup files a
// replacement has made, the handlers of signals and console events that
// remove them as the process ends, and the making of those files.
#ifndef FDPRESERVE_WINDOWS_CLEANUP_H_
#define FDPRESERVE_WINDOWS_CLEANUP_H_

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <csignal>
#include <cstddef>
#include <string>

// The temporary and backup files of the replacement in progress, for the
// handlers of signals and console events, which run on threads of their own
// on Windows: the paths sit in static buffers, and every change to the record
// happens inside `phase`, which a handler enters and never leaves, so that
// once it has cleaned up nothing new is made or overwritten.
constexpr std::size_t kMaxTempPath = 32768;
struct WindowsCleanupRecord {
  wchar_t temp[kMaxTempPath];
  wchar_t backup[kMaxTempPath];
  volatile int temp_fd = -1;
  volatile int backup_fd = -1;
  volatile int output_fd = -1;      // the output while it is longer than its old size
  volatile long long old_size = 0;  // and that size
  volatile std::sig_atomic_t temp_exists = 0;
  volatile std::sig_atomic_t backup_exists = 0;
  volatile std::sig_atomic_t output_extended = 0;
  SRWLOCK phase = SRWLOCK_INIT;
};

// Returns the one record of the process: a handler can reach nothing else.
// One replacement at a time uses it.
WindowsCleanupRecord& windows_cleanup_record();

// Undoes the replacement in progress when console event `event` ends the
// process (its console window closed, the user logging off, the system
// shutting down): waits until an overwrite or a restore of the output has
// ended, removes the temporary and backup files, and keeps every later
// change out until the process ends. Nothing for other events. Returns FALSE,
// so that the system ends the process. SignalGuard installs it; it is
// declared here so that it can also be called where no console sends events.
BOOL WINAPI undo_on_console_event(DWORD event);

// The handlers of SIGINT, SIGTERM, SIGBREAK and SIGABRT and of the console
// events that end a process (closing its window, logging off, shutting
// down) while it lives; the signal handlers from before come back
// afterwards, and a signal that was ignored stays ignored.
class SignalGuard {
 public:
  // Installs the handlers.
  SignalGuard();
  // Puts the ones from before back.
  ~SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

 private:
  void (*previous_[4])(int) = {};
  bool console_handler_ = false;
};

// Holds the handlers back while it lives: while the record changes, and
// while the output's old bytes are overwritten. Not to be nested.
class HeldPhase {
 public:
  HeldPhase() { AcquireSRWLockExclusive(&windows_cleanup_record().phase); }
  ~HeldPhase() { ReleaseSRWLockExclusive(&windows_cleanup_record().phase); }
  HeldPhase(const HeldPhase&) = delete;
  HeldPhase& operator=(const HeldPhase&) = delete;
};

// Creates `.<name>.fdpreserve-XXXXXX<suffix>` in `folder` (open for reading
// and writing) and notes it in `slot`, `slot_fd` and `exists` of the record.
// Returns the descriptor, or -1 with errno set. Cost: at most 100 attempts.
int create_unique(const std::wstring& folder, const std::wstring& name, const wchar_t* suffix, wchar_t* slot,
                  volatile int& slot_fd, volatile std::sig_atomic_t& exists);

// Closes and removes the file noted in `slot` and notes it gone; nothing when
// `exists` says there is none.
void remove_noted(wchar_t* slot, volatile int& slot_fd, volatile std::sig_atomic_t& exists);

// Returns the folder for temporary and backup files where the output's
// folder takes none (GetTempPathW: TMP, TEMP or the user's profile), or ""
// when there is none.
std::wstring temporary_folder();

// Returns whether errno value `error` from creating a file says the folder
// takes no new file, so that another folder may serve.
bool folder_refuses_files(int error);

#endif  // FDPRESERVE_WINDOWS_CLEANUP_H_
