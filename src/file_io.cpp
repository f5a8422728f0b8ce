// File access through file descriptors, which give the reason of a failure in
// errno and let a read or write be retried after a signal. On Windows files are
// opened by their UTF-16 names; on POSIX a path is the byte string it was given.
#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <streambuf>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>

#include <climits>
#include <cstdlib>
#endif

namespace {

// Reads and writes go through buffers of this size on the heap: the tool must
// run with a stack of a few kilobytes.
constexpr std::size_t kChunk = std::size_t{1} << 16;

#ifdef _WIN32
using NativeChar = wchar_t;
constexpr int kBinary = _O_BINARY;
// _read and _write take an unsigned count and return int.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;
int open_file(const wchar_t* path, int flags, int mode = 0) { return _wopen(path, flags | _O_BINARY, mode); }
long long read_some(int fd, char* data, std::size_t size) {
  return _read(fd, data, static_cast<unsigned>(std::min(size, kMaxTransfer)));
}
long long write_some(int fd, const char* data, std::size_t size) {
  return _write(fd, data, static_cast<unsigned>(std::min(size, kMaxTransfer)));
}
int close_file(int fd) { return _close(fd); }
#else
using NativeChar = char;
int open_file(const char* path, int flags, int mode = 0) { return ::open(path, flags | O_CLOEXEC | O_NOCTTY, mode); }
long long read_some(int fd, char* data, std::size_t size) { return ::read(fd, data, size); }
long long write_some(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }
int close_file(int fd) { return ::close(fd); }
#endif

std::string errno_text(int error) { return std::strerror(error); }

// Writes all `size` bytes, retrying after interruptions and short writes.
// Returns 0, or the errno of the failure.
int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const long long written = write_some(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

// Stream buffer over a file descriptor and a buffer that the caller allocated
// before the file was opened, so writing allocates nothing. The first failure
// stops all writing and is kept as an errno value.
class DescriptorBuffer : public std::streambuf {
 public:
  DescriptorBuffer(int fd, std::vector<char>& buffer) : fd_(fd) { setp(buffer.data(), buffer.data() + buffer.size()); }
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  std::streamsize xsputn(const char* data, std::streamsize count) override {
    const auto size = static_cast<std::size_t>(count);
    if (size <= static_cast<std::size_t>(epptr() - pptr())) {
      std::memcpy(pptr(), data, size);
      pbump(static_cast<int>(count));
      return count;
    }
    if (!drain()) return 0;
    if (size >= static_cast<std::size_t>(epptr() - pbase())) {  // a long name goes straight out
      error_ = write_all(fd_, data, size);
      return error_ == 0 ? count : 0;
    }
    std::memcpy(pptr(), data, size);
    pbump(static_cast<int>(count));
    return count;
  }

  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    if (error_ != 0) return false;
    error_ = write_all(fd_, pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(pbase(), epptr());
    return error_ == 0;
  }

  int fd_;
  int error_ = 0;
};

// Runs `write` on a stream over `fd` and flushes it. Returns 0 or the errno
// of the first failed write.
int write_through(int fd, std::vector<char>& buffer, const std::function<void(std::ostream&)>& write) {
  DescriptorBuffer sink(fd, buffer);
  std::ostream out(&sink);
  write(out);
  out.flush();
  if (out) return 0;
  return sink.error() != 0 ? sink.error() : EIO;
}

// Writes the file where it stands: truncates it (or creates it) and writes.
bool write_in_place(const NativeChar* path, std::vector<char>& buffer, const std::function<void(std::ostream&)>& write,
                    std::string& error) {
#ifdef _WIN32
  const int fd = open_file(path, _O_WRONLY | _O_CREAT | _O_TRUNC, _S_IREAD | _S_IWRITE);
#else
  const int fd = open_file(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
#endif
  if (fd < 0) {
    error = errno_text(errno);
    return false;
  }
  const int write_error = write_through(fd, buffer, write);
  const int close_error = close_file(fd) != 0 ? errno : 0;
  if (write_error != 0 || close_error != 0) {
    error = errno_text(write_error != 0 ? write_error : close_error);
    return false;
  }
  return true;
}

// The temporary file of the replacement in progress, for the signal handler:
// a handler may only use what is async-signal-safe, so the path sits in a
// static buffer, set while signals are blocked, and the handler only removes
// the file and dies of the signal as it would have without the handler.
constexpr std::size_t kMaxTempPath = 4096;
NativeChar temp_path_for_signals[kMaxTempPath];
volatile std::sig_atomic_t temp_file_exists = 0;
#ifdef _WIN32
// Windows removes no file that is still open, so the handler, which runs on
// a thread of its own there, closes it first.
volatile int temp_fd_for_signals = -1;
#endif

extern "C" void remove_temp_file_and_die(int signal_number) {
  if (temp_file_exists != 0) {
#ifdef _WIN32
    if (temp_fd_for_signals >= 0) _close(temp_fd_for_signals);
    _wunlink(temp_path_for_signals);
#else
    ::unlink(temp_path_for_signals);
#endif
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

#ifdef _WIN32
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGBREAK};
#else
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
#endif
constexpr std::size_t kSignalCount = sizeof kCleanupSignals / sizeof kCleanupSignals[0];

// The handlers that were in place before, restored when the temporary file is
// gone. A signal that was ignored (as nohup ignores SIGHUP) stays ignored.
struct SignalGuard {
#ifdef _WIN32
  void (*previous[kSignalCount])(int) = {};
#else
  struct sigaction previous[kSignalCount] = {};
  sigset_t blocked{};
  sigset_t before{};
#endif
  bool installed[kSignalCount] = {};
};

void install_cleanup_handlers(SignalGuard& guard) {
  for (std::size_t k = 0; k < kSignalCount; ++k) {
#ifdef _WIN32
    guard.previous[k] = std::signal(kCleanupSignals[k], remove_temp_file_and_die);
    if (guard.previous[k] == SIG_IGN) {
      std::signal(kCleanupSignals[k], SIG_IGN);
      continue;
    }
#else
    struct sigaction action = {};
    action.sa_handler = remove_temp_file_and_die;
    sigfillset(&action.sa_mask);
    if (sigaction(kCleanupSignals[k], nullptr, &guard.previous[k]) != 0 || guard.previous[k].sa_handler == SIG_IGN ||
        sigaction(kCleanupSignals[k], &action, nullptr) != 0) {
      continue;
    }
#endif
    guard.installed[k] = true;
  }
#ifndef _WIN32
  sigemptyset(&guard.blocked);
  for (int signal_number : kCleanupSignals) sigaddset(&guard.blocked, signal_number);
#endif
}

void restore_handlers(const SignalGuard& guard) {
  for (std::size_t k = 0; k < kSignalCount; ++k) {
    if (!guard.installed[k]) continue;
#ifdef _WIN32
    std::signal(kCleanupSignals[k], guard.previous[k]);
#else
    sigaction(kCleanupSignals[k], &guard.previous[k], nullptr);
#endif
  }
}

// Holds the cleanup signals back while the temporary file's path and the
// flag change together (no-op on Windows, whose handlers run on another
// thread and see the path set before the flag).
void hold_signals(SignalGuard& guard) {
#ifndef _WIN32
  sigprocmask(SIG_BLOCK, &guard.blocked, &guard.before);
#else
  (void)guard;
#endif
}

void release_signals(const SignalGuard& guard) {
#ifndef _WIN32
  sigprocmask(SIG_SETMASK, &guard.before, nullptr);
#else
  (void)guard;
#endif
}

void remove_temp_file(SignalGuard& guard) {
  hold_signals(guard);
#ifdef _WIN32
  _wunlink(temp_path_for_signals);
#else
  ::unlink(temp_path_for_signals);
#endif
  temp_file_exists = 0;
  release_signals(guard);
}

// Returns the name of the temporary file for an output called `name`, with
// `unique` standing for the part that makes it unique. The name is cut so
// that the whole stays within the 255 bytes file systems allow.
std::filesystem::path::string_type temp_name(const std::filesystem::path::string_type& name,
                                             const std::filesystem::path::string_type& unique) {
  constexpr std::size_t kMaxStem = 200;
  std::filesystem::path::string_type result;
  result += NativeChar('.');
  result += name.substr(0, kMaxStem);
  for (char c : std::string(".fdpreserve-")) result += NativeChar(c);
  result += unique;
  for (char c : std::string(".tmp")) result += NativeChar(c);
  return result;
}

// Creates the temporary file in `folder` and records its path for the signal
// handler. Returns the descriptor, or -1 with errno set.
int create_temp_file(const std::filesystem::path& folder, const std::filesystem::path& name, SignalGuard& guard) {
  const auto& folder_text = folder.native();
#ifdef _WIN32
  (void)guard;
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Six letters from the time, the process and a counter, as mkstemps would.
    unsigned long seed = GetTickCount() ^ (static_cast<unsigned long>(_getpid()) << 12) ^ (++counter * 2654435761UL);
    std::wstring unique;
    for (int k = 0; k < 6; ++k, seed /= 36) unique += L"0123456789abcdefghijklmnopqrstuvwxyz"[seed % 36];
    auto path = folder_text;
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    path += temp_name(name.native(), unique);
    if (path.size() + 1 > kMaxTempPath) {
      errno = ENAMETOOLONG;
      return -1;
    }
    std::wmemcpy(temp_path_for_signals, path.c_str(), path.size() + 1);
    const int fd = open_file(temp_path_for_signals, _O_WRONLY | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      temp_fd_for_signals = fd;
      temp_file_exists = 1;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
#else
  std::string path = folder_text;
  if (!path.empty() && path.back() != '/') path += '/';
  path += temp_name(name.native(), "XXXXXX");
  if (path.size() + 1 > kMaxTempPath) {
    errno = ENAMETOOLONG;
    return -1;
  }
  hold_signals(guard);
  std::memcpy(temp_path_for_signals, path.c_str(), path.size() + 1);
  const int fd = mkostemps(temp_path_for_signals, 4, O_CLOEXEC);
  const int create_error = errno;
  if (fd >= 0) temp_file_exists = 1;
  release_signals(guard);
  errno = create_error;
  return fd;
#endif
}

// What the replacement needs to know about the file it replaces.
struct ReplaceTarget {
  std::filesystem::path path;  // the regular file itself, links resolved
  bool exists = false;
  unsigned permissions = 0;  // of the old file, or for a new one
#ifndef _WIN32
  gid_t group = 0;
#endif
};

// Writes a temporary file in the target's folder and renames it over the
// target. Returns false with `error` set; sets `in_place` instead when the
// folder does not let a new file be created.
bool write_by_rename(const ReplaceTarget& target, std::vector<char>& buffer,
                     const std::function<void(std::ostream&)>& write, bool& in_place, std::string& error) {
  std::filesystem::path folder = target.path.parent_path();
  if (folder.empty()) folder = ".";
  SignalGuard guard;
  install_cleanup_handlers(guard);
  const int fd = create_temp_file(folder, target.path.filename(), guard);
  if (fd < 0) {
    const int create_error = errno;
    restore_handlers(guard);
    if (create_error == EACCES || create_error == EPERM || create_error == EROFS) {
      in_place = true;
    } else {
      error = errno_text(create_error);
    }
    return false;
  }
  int failure = 0;
#ifdef _WIN32
  (void)target.permissions;
#else
  // The group first: changing it may clear the set-group-ID bit. A group the
  // user is not in cannot be kept; the file then gets the user's own.
  if (target.exists && fchown(fd, static_cast<uid_t>(-1), target.group) != 0) errno = 0;
  if (fchmod(fd, static_cast<mode_t>(target.permissions)) != 0) failure = errno;
#endif
  try {
    if (failure == 0) failure = write_through(fd, buffer, write);
  } catch (...) {
    close_file(fd);
#ifdef _WIN32
    temp_fd_for_signals = -1;
#endif
    remove_temp_file(guard);
    restore_handlers(guard);
    throw;
  }
  if (close_file(fd) != 0 && failure == 0) failure = errno;
#ifdef _WIN32
  temp_fd_for_signals = -1;
#endif
  if (failure == 0) {
#ifdef _WIN32
    if (MoveFileExW(temp_path_for_signals, target.path.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
      failure = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    }
#else
    if (std::rename(temp_path_for_signals, target.path.c_str()) != 0) failure = errno;
#endif
  }
  if (failure != 0) {
    remove_temp_file(guard);
    error = errno_text(failure);
  } else {
    temp_file_exists = 0;
  }
  restore_handlers(guard);
  return failure == 0;
}

#ifdef _WIN32
// Returns the number of hard links of the file at `path`, or 1 when unknown.
unsigned long link_count(const std::filesystem::path& path) {
  HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 1;
  BY_HANDLE_FILE_INFORMATION info;
  const unsigned long links = GetFileInformationByHandle(handle, &info) != 0 ? info.nNumberOfLinks : 1;
  CloseHandle(handle);
  return links;
}
#endif

// Decides how `path` is written. Returns false with `error` set when it
// cannot be written at all; otherwise fills `target` and sets `in_place`.
bool plan_replacement(const std::filesystem::path& path, ReplaceTarget& target, bool& in_place, std::string& error) {
#ifdef _WIN32
  struct _stat64 st;
  if (_wstat64(path.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      error = errno_text(errno);
      return false;
    }
    target.path = path;
    in_place = false;
    return true;
  }
  if ((st.st_mode & _S_IFMT) == _S_IFDIR) {
    error = errno_text(EISDIR);
    return false;
  }
  in_place = (st.st_mode & _S_IFMT) != _S_IFREG || link_count(path) > 1;
  if (in_place) return true;
  const int probe = open_file(path.c_str(), _O_WRONLY);
  if (probe < 0) {
    error = errno_text(errno);
    return false;
  }
  close_file(probe);
  target.path = path;
  target.exists = true;
  return true;
#else
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      error = errno_text(errno);
      return false;
    }
    // A dangling symbolic link is written through, creating its target.
    struct stat link;
    in_place = ::lstat(path.c_str(), &link) == 0;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    target.path = path;
    target.permissions = 0666 & ~mask;
    return true;
  }
  in_place = !S_ISREG(st.st_mode) || st.st_nlink > 1 || st.st_uid != ::geteuid();
  if (in_place) return true;
  // Replacing would succeed where writing would not: a read-only file stays
  // read-only, as it would if it were written in place.
  const int probe = open_file(path.c_str(), O_WRONLY);
  if (probe < 0) {
    error = errno_text(errno);
    return false;
  }
  close_file(probe);
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) {
    error = errno_text(errno);
    return false;
  }
  target.path = real;
  std::free(real);
  target.exists = true;
  target.permissions = st.st_mode & 07777;
  target.group = st.st_gid;
  return true;
#endif
}

}  // namespace

bool read_whole_file(const std::filesystem::path& path, std::vector<char>& bytes, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = "is a directory";
    return false;
  }
#ifdef _WIN32
  const int fd = open_file(path.c_str(), _O_RDONLY);
#else
  const int fd = open_file(path.c_str(), O_RDONLY);
#endif
  if (fd < 0) {
    error = errno_text(errno);
    return false;
  }
  // Read to the end whatever there is: a file may grow, and a device or pipe
  // has no size to go by.
  bytes.clear();
  const auto size = std::filesystem::file_size(path, ec);
  // A 32-bit process cannot hold a file of 2 GB or more in one buffer: say
  // so at once rather than read until memory runs out.
  if (!ec && size >= bytes.max_size()) {
    close_file(fd);
    error = "input too large";
    return false;
  }
  std::size_t used = 0;
  int read_error = 0;
  // One byte more than the size promises, so that the read that finds the end
  // needs no room of its own and the buffer does not grow past the file.
  bytes.resize(ec ? kChunk : static_cast<std::size_t>(size) + 1);
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() + std::max(kChunk, bytes.size() / 2));
    const long long got = read_some(fd, bytes.data() + used, bytes.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      read_error = errno;
      break;
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  close_file(fd);
  bytes.resize(used);
  if (read_error != 0) {
    error = errno_text(read_error);
    return false;
  }
  return true;
}

bool replace_file(const std::filesystem::path& path, const std::function<void(std::ostream&)>& write,
                  std::string& error) {
  std::vector<char> buffer(kChunk);  // before any file is touched
  ReplaceTarget target;
  bool in_place = false;
  if (!plan_replacement(path, target, in_place, error)) return false;
  if (!in_place && write_by_rename(target, buffer, write, in_place, error)) return true;
  if (!in_place) return false;
  return write_in_place(path.c_str(), buffer, write, error);
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  const bool same = std::filesystem::equivalent(a, b, ec);
  return !ec && same;
}

std::string display_path(const std::filesystem::path& path) {
  const auto text = path.u8string();
  if (text.empty()) return "''";
  std::string shown;
  shown.reserve(text.size());
  for (const auto c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      shown += static_cast<char>(byte);
    } else if (byte == '\n') {
      shown += "\\n";
    } else if (byte == '\r') {
      shown += "\\r";
    } else if (byte == '\t') {
      shown += "\\t";
    } else {
      constexpr const char* kHex = "0123456789abcdef";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xf];
    }
  }
  return shown;
}

void ignore_write_signals() {
#ifndef _WIN32
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}
