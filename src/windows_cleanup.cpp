// The cleanup record, the handlers of signals and console events, and the
// temporary and backup files on Windows; see windows_cleanup.h.
#include "windows_cleanup.h"

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

#include <cerrno>
#include <cwchar>

namespace {

// The only state outside a call: a signal handler can reach nothing else.
WindowsCleanupRecord cleanup_record;

// Cuts an output that grew for the reserve back to its old size and removes
// the temporary and backup files, then keeps everyone else out of the record
// until the process ends. A handler calls it once, as the process goes.
void undo_replacement() {
  WindowsCleanupRecord& r = cleanup_record;
  AcquireSRWLockExclusive(&r.phase);  // waits for an overwrite or restore to end
  if (r.output_extended != 0) _chsize_s(r.output_fd, r.old_size);
  // Windows removes no file that is still open.
  if (r.temp_exists != 0) {
    if (r.temp_fd >= 0) _close(r.temp_fd);
    _wunlink(r.temp);
  }
  if (r.backup_exists != 0) {
    if (r.backup_fd >= 0) _close(r.backup_fd);
    _wunlink(r.backup);
  }
}

extern "C" void remove_files_and_die(int signal_number) {
  undo_replacement();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGBREAK, SIGABRT};
constexpr std::size_t kSignalCount = sizeof kCleanupSignals / sizeof kCleanupSignals[0];

static_assert(kSignalCount == 4, "SignalGuard keeps one previous handler per signal");

}  // namespace

WindowsCleanupRecord& windows_cleanup_record() { return cleanup_record; }

// Closing the console window, logging off and shutting down end the process
// once the handlers have returned (Ctrl+C and Ctrl+Break reach the C runtime,
// which raises SIGINT and SIGBREAK).
BOOL WINAPI undo_on_console_event(DWORD event) {
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) undo_replacement();
  return FALSE;
}

SignalGuard::SignalGuard() {
  for (std::size_t k = 0; k < kSignalCount; ++k) {
    previous_[k] = std::signal(kCleanupSignals[k], remove_files_and_die);
    if (previous_[k] == SIG_IGN) std::signal(kCleanupSignals[k], SIG_IGN);
  }
  console_handler_ = SetConsoleCtrlHandler(undo_on_console_event, TRUE) != 0;
}

SignalGuard::~SignalGuard() {
  if (console_handler_) SetConsoleCtrlHandler(undo_on_console_event, FALSE);
  for (std::size_t k = 0; k < kSignalCount; ++k) std::signal(kCleanupSignals[k], previous_[k]);
}

// Returns the folder for temporary and backup files where the output's
// folder takes none (GetTempPathW: TMP, TEMP or the user's profile).
std::wstring temporary_folder() {
  std::wstring folder(MAX_PATH + 1, L'\0');
  DWORD size = GetTempPathW(static_cast<DWORD>(folder.size()), &folder[0]);
  if (size > folder.size()) {
    folder.resize(size);
    size = GetTempPathW(static_cast<DWORD>(folder.size()), &folder[0]);
  }
  folder.resize(size < folder.size() ? size : 0);
  return folder;
}

bool folder_refuses_files(int error) { return error == EACCES || error == EPERM || error == EROFS || error == ENOENT; }

// Creates `.<name>.fdpreserve-XXXXXX<suffix>` in `folder` and notes it in
// `slot`. Returns the descriptor, or -1 with errno set.
int create_unique(const std::wstring& folder, const std::wstring& name, const wchar_t* suffix, wchar_t* slot,
                  volatile int& slot_fd, volatile std::sig_atomic_t& exists) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned long seed = GetTickCount() ^ (static_cast<unsigned long>(_getpid()) << 12) ^ (++counter * 2654435761UL);
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    path += L"." + name.substr(0, 200) + L".fdpreserve-";
    for (int k = 0; k < 6; ++k, seed /= 36) path += L"0123456789abcdefghijklmnopqrstuvwxyz"[seed % 36];
    path += suffix;
    if (path.size() + 1 > kMaxTempPath) {
      errno = ENAMETOOLONG;
      return -1;
    }
    HeldPhase held;
    std::wmemcpy(slot, path.c_str(), path.size() + 1);
    const int fd = _wopen(slot, _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      slot_fd = fd;
      exists = 1;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

void remove_noted(wchar_t* slot, volatile int& slot_fd, volatile std::sig_atomic_t& exists) {
  HeldPhase held;
  if (exists == 0) return;
  if (slot_fd >= 0) _close(slot_fd);
  slot_fd = -1;
  _wunlink(slot);
  exists = 0;
}
