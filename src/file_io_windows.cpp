// File access on Windows by UTF-16 names: a symbolic link is followed to its
// final file through the opened handle; a file a rename cannot replace (more
// hard links, a rename refused) is written in place with a backup, under a
// byte-range lock that makes runs on one output wait for each other.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cwchar>
#include <string>

#include "file_io.h"
#include "windows_cleanup.h"
#include "write_steps.h"

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 16;
// _read and _write take an unsigned count and return int.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

int open_file(const wchar_t* path, int flags, int mode = 0) { return _wopen(path, flags | _O_BINARY, mode); }

int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const int written = _write(fd, data, static_cast<unsigned>(std::min(size, kMaxTransfer)));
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

// Copies all of `from` from its start over `to` from its start and cuts `to`
// there, failing the writes that `faults` says for `step`. Returns 0 or an
// errno value.
int copy_over(int from, int to, std::vector<char>& buffer, StepFaults& faults, WriteStep step) {
  if (_lseeki64(from, 0, SEEK_SET) < 0 || _lseeki64(to, 0, SEEK_SET) < 0) return errno;
  long long total = 0;
  for (;;) {
    const int got = _read(from, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (got < 0) return errno;
    if (got == 0) break;
    if (const int injected = faults.next(step)) return injected;
    if (const int error = write_all(to, buffer.data(), static_cast<std::size_t>(got))) return error;
    total += got;
  }
  return _chsize_s(to, total);
}

FileIdentity identity_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || GetFileInformationByHandle(handle, &info) == 0) return FileIdentity();
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true};
}

bool same_identity(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

// The final file a path leads to through symbolic links, found from the
// opened handle, with its link count and identity. Empty when it does not exist.
struct FinalFile {
  std::wstring path;
  unsigned long links = 0;
  FileIdentity identity;
  bool directory = false;
  bool regular = true;
};

FinalFile find_final_file(const std::filesystem::path& path) {
  FinalFile final;
  HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return final;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(handle, &info) != 0) {
    final.links = info.nNumberOfLinks;
    final.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }
  final.regular = GetFileType(handle) == FILE_TYPE_DISK;
  final.identity = identity_of(handle);
  std::wstring name(1024, L'\0');
  DWORD size = GetFinalPathNameByHandleW(handle, &name[0], static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
  if (size >= name.size()) {
    name.resize(size + 1);
    size = GetFinalPathNameByHandleW(handle, &name[0], static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
  }
  CloseHandle(handle);
  if (size == 0 || size >= name.size()) {
    final.path = path.native();  // no final name (wine, some file systems): the path as given
  } else {
    name.resize(size);
    final.path = name;
  }
  return final;
}

// Returns the errno value nearest to Windows error `error`.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

// Takes an exclusive lock on every byte of `handle` as take_lock says with
// `options`. Where the file system has no locks, goes on without. Returns 0
// or an errno value; the lock goes with the handle.
int lock_handle(HANDLE handle, const ReplaceOptions& options) {
  return take_lock(
      [handle](LockMode mode) {
        OVERLAPPED whole = {};
        const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (mode == LockMode::kTry ? LOCKFILE_FAIL_IMMEDIATELY : 0);
        if (LockFileEx(handle, flags, 0, MAXDWORD, MAXDWORD, &whole) != 0) return 0;
        const DWORD error = GetLastError();
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return kLockBusy;
        return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ? 0 : errno_of(error);
      },
      options);
}

// Waits until no other run writes `path` in place: takes its lock and lets
// it go. The lock cannot be held across the rename, as Windows does not
// rename over a file that is open; an in-place writer keeps the file open
// without sharing its deletion, so no rename lands in the middle of its
// write. Nothing when the file cannot be opened.
int wait_for_writers(const std::wstring& path, const ReplaceOptions& options) {
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  const int error = lock_handle(handle, options);
  CloseHandle(handle);
  return error;
}

// Creates the backup of `output` (`old_size` bytes) beside it in `folder`, or
// in the temporary folder where that fails, and copies the old bytes into it.
// Returns its descriptor, or -1 with `error` set to the last failure.
int make_backup(int output, const std::wstring& folder, const std::wstring& name, std::vector<char>& buffer,
                StepFaults& faults, int& error) {
  WindowsCleanupRecord& record = windows_cleanup_record();
  const std::wstring places[] = {folder, temporary_folder()};
  for (const std::wstring& place : places) {
    if (place.empty()) continue;
    error = faults.next(WriteStep::kBackup);
    int backup = -1;
    if (error == 0) {
      backup = create_unique(place, name, L".bak", record.backup, record.backup_fd, record.backup_exists);
      error = backup < 0 ? errno : copy_over(output, backup, buffer, faults, WriteStep::kBackup);
    }
    if (error == 0) return backup;
    remove_noted(record.backup, record.backup_fd, record.backup_exists);
  }
  return -1;
}

// Opens the final file for reading and writing, sharing neither its deletion
// (no rename lands on it meanwhile) and locked against other runs as
// `options` says. Returns the descriptor, or -1 with `error` set.
int open_locked(const std::wstring& final_path, const ReplaceOptions& options, int& error) {
  HANDLE handle = CreateFileW(final_path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = errno_of(GetLastError());
    return -1;
  }
  error = lock_handle(handle, options);
  const int fd = error == 0 ? _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY) : -1;
  if (fd < 0) {
    if (error == 0) error = EMFILE;
    CloseHandle(handle);
  }
  return fd;
}

// Writes the final file in place, holding its lock from the first byte to
// the last: the new bytes (complete in the temporary file) over the old
// ones, after a copy of those in a backup; on a failure the backup is copied
// back. Returns 0 or an errno value, with `message` set when no backup could
// be made or the restore failed too.
int write_in_place(const std::wstring& final_path, const std::wstring& folder, const std::wstring& name,
                   std::vector<char>& buffer, StepFaults& faults, const ReplaceOptions& options, std::string& message) {
  WindowsCleanupRecord& record = windows_cleanup_record();
  int error = 0;
  const int output = open_locked(final_path, options, error);
  if (output < 0) return error;
  const long long old_size = _filelengthi64(output);
  int backup = -1;
  if (old_size > 0) {
    backup = make_backup(output, folder, name, buffer, faults, error);
    if (error != 0) {
      message = "no copy of the old output could be made to write it in place (" + errno_text(error) +
                "); it was left as it was";
    }
  }
  if (error == 0) {
    // From here to the end the old bytes are being replaced: a handler
    // waits until they are the new output again, or the old one.
    HeldPhase held;
    error = faults.next(WriteStep::kReserve);
    const long long new_size = _filelengthi64(record.temp_fd);
    if (error == 0 && new_size > old_size) {
      record.output_fd = output;
      record.old_size = old_size;
      record.output_extended = 1;
      error = _chsize_s(output, new_size);
    }
    if (error == 0) {
      error = copy_over(record.temp_fd, output, buffer, faults, WriteStep::kOverwrite);
      if (error == 0) error = faults.next(WriteStep::kTruncate);
    }
    if (error != 0) {
      const int restore_error =
          backup >= 0 ? copy_over(backup, output, buffer, faults, WriteStep::kRestore) : _chsize_s(output, old_size);
      if (restore_error != 0) {
        record.backup_exists = 0;  // it holds the only copy now
        _close(backup);
        backup = -1;
        record.backup_fd = -1;
        message = errno_text(error) + "; restoring the old output failed too: it is kept in " +
                  display_path(std::filesystem::path(std::wstring(record.backup)));
      }
    }
    record.output_extended = 0;
  }
  _close(output);  // lets the lock go
  remove_noted(record.backup, record.backup_fd, record.backup_exists);
  return error;
}

}  // namespace

bool read_whole_file(const std::filesystem::path& path, std::vector<char>& bytes, FileIdentity& identity,
                     std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = "is a directory";
    return false;
  }
  const int fd = open_file(path.c_str(), _O_RDONLY);
  if (fd < 0) {
    error = errno_text(errno);
    return false;
  }
  identity = identity_of(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
  bytes.clear();
  const long long size = _filelengthi64(fd);
  // A 32-bit process cannot hold a file of 2 GB or more in one buffer.
  if (size >= 0 && static_cast<unsigned long long>(size) >= bytes.max_size()) {
    _close(fd);
    error = "input too large";
    return false;
  }
  std::size_t used = 0;
  int read_error = 0;
  bytes.resize(size < 0 ? kChunk : static_cast<std::size_t>(size) + 1);
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() + std::max(kChunk, bytes.size() / 2));
    const int got = _read(fd, bytes.data() + used, static_cast<unsigned>(std::min(bytes.size() - used, kMaxTransfer)));
    if (got < 0) {
      if (errno == EINTR) continue;
      read_error = errno;
      break;
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  _close(fd);
  bytes.resize(used);
  if (read_error != 0) {
    error = errno_text(read_error);
    return false;
  }
  return true;
}

ReplaceResult replace_file(const std::filesystem::path& path, const std::function<void(std::ostream&)>& write,
                           const ReplaceOptions& options) {
  WindowsCleanupRecord& record = windows_cleanup_record();
  std::vector<char> buffer(kChunk);
  StepFaults faults(options);
  ReplaceResult result;
  const FinalFile final = find_final_file(path);
  if (final.directory) {
    result.error = errno_text(EISDIR);
    return result;
  }
  if (same_identity(options.input, final.identity)) {
    result.error = kInputRefused;
    return result;
  }
  if (final.links > 0 && !final.regular) {
    // A console or the NUL device: written as a stream.
    result.strategy = WriteStrategy::kStream;
    const int fd = open_file(path.c_str(), _O_WRONLY);
    if (fd < 0) {
      result.error = errno_text(errno);
      return result;
    }
    const ByteSink sink = [fd](const char* data, std::size_t size) { return write_all(fd, data, size); };
    int error = write_stream(sink, buffer, write);
    if (_close(fd) != 0 && error == 0) error = errno;
    result.written = error == 0;
    if (error != 0) result.error = errno_text(error);
    return result;
  }
  const std::filesystem::path final_path = final.links > 0 ? std::filesystem::path(final.path) : path;
  std::filesystem::path folder = final_path.parent_path();
  if (folder.empty()) folder = L".";
  const std::wstring name = final_path.filename().native();
  if (final.links > 0) {
    // Writing must be allowed: a read-only output stays read-only.
    const int probe = open_file(final_path.c_str(), _O_WRONLY);
    if (probe < 0) {
      result.error = errno_text(errno);
      return result;
    }
    _close(probe);
  }
  result.strategy = final.links > 1 ? WriteStrategy::kInPlace : WriteStrategy::kRename;
  SignalGuard guard;
  int temp = -1;
  int temp_error = faults.next(WriteStep::kTempCreate);
  if (temp_error == 0) {
    temp = create_unique(folder.native(), name, L".tmp", record.temp, record.temp_fd, record.temp_exists);
    if (temp < 0) temp_error = errno;
  }
  // A new output needs its folder; an old one can be written in place from a
  // temporary file elsewhere.
  const bool beside = temp >= 0;
  if (!beside && final.links > 0 && folder_refuses_files(temp_error)) {
    const std::wstring elsewhere = temporary_folder();
    if (!elsewhere.empty() && faults.next(WriteStep::kTempCreate) == 0) {
      temp = create_unique(elsewhere, name, L".tmp", record.temp, record.temp_fd, record.temp_exists);
    }
  }
  if (temp < 0) {
    result.error = errno_text(temp_error);
    return result;
  }
  const ByteSink sink = [&faults, temp](const char* data, std::size_t size) {
    if (const int injected = faults.next(WriteStep::kTempWrite)) return injected;
    return write_all(temp, data, size);
  };
  int error = 0;
  try {
    error = write_stream(sink, buffer, write);
  } catch (...) {
    remove_noted(record.temp, record.temp_fd, record.temp_exists);
    throw;
  }
  std::string message;
  if (error == 0 && final.links <= 1 && beside) {
    // Runs that replace one output wait for each other here.
    if (final.links == 1) error = wait_for_writers(final_path.native(), options);
    if (error == 0) error = faults.next(WriteStep::kRename);
    if (error == 0 && same_identity(options.input, find_final_file(final_path).identity)) {
      message = kInputRefused;
      error = EEXIST;
    }
    if (error == 0) {
      bool renamed = false;
      DWORD rename_error = 0;
      {
        HeldPhase held;
        _close(temp);
        record.temp_fd = -1;
        renamed = MoveFileExW(record.temp, final_path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
        rename_error = GetLastError();
        if (renamed) record.temp_exists = 0;
      }
      if (!renamed) {
        error = rename_error == ERROR_ACCESS_DENIED || rename_error == ERROR_SHARING_VIOLATION ? EACCES : EIO;
        // Files that cannot be replaced are written in place.
        if (final.links == 1) {
          record.temp_fd = open_file(record.temp, _O_RDWR);
          if (record.temp_fd >= 0) {
            result.strategy = WriteStrategy::kInPlace;
            error = write_in_place(final_path.native(), folder.native(), name, buffer, faults, options, message);
          }
        }
      }
    }
  } else if (error == 0) {
    result.strategy = WriteStrategy::kInPlace;
    error = write_in_place(final_path.native(), folder.native(), name, buffer, faults, options, message);
  }
  remove_noted(record.temp, record.temp_fd, record.temp_exists);
  result.written = error == 0;
  if (error != 0) result.error = message.empty() ? errno_text(error) : message;
  return result;
}

void ignore_write_signals() {}
