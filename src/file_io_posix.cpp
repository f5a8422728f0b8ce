// File access on POSIX systems: paths opened one folder at a time (openat,
// fstatat, renameat), and the output's strategies (rename, in place with a
// backup, a descriptor of the process, a stream), chosen by replace_file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "file_io.h"
#include "posix_paths.h"
#include "write_steps.h"

#ifdef __linux__
#include <sys/xattr.h>
#endif

namespace {

// Reads and writes go through buffers of this size on the heap: the tool must
// run with a stack of a few kilobytes.
constexpr std::size_t kChunk = std::size_t{1} << 16;

const std::string kInputRefused = "is the input file; refusing to overwrite it";

// Writes all `size` bytes at `offset` (or at the descriptor's position when
// `offset` is negative), retrying after interruptions and short writes.
// Returns 0 or the errno of the failure.
int write_all(int fd, const char* data, std::size_t size, off_t offset = -1) {
  while (size > 0) {
    const ssize_t written = offset < 0 ? ::write(fd, data, size) : ::pwrite(fd, data, size, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    data += written;
    size -= static_cast<std::size_t>(written);
    if (offset >= 0) offset += written;
  }
  return 0;
}

// Reads up to `size` bytes at `offset`, retrying after interruptions. Returns
// the count (0 at the end) or -1 with errno set.
ssize_t read_at(int fd, char* data, std::size_t size, off_t offset) {
  for (;;) {
    const ssize_t got = ::pread(fd, data, size, offset);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// Holds an advisory write lock on the whole of `fd` (an open file description
// lock where the system has them, so that runs in one process exclude each
// other too), waiting for it. Where the file system has no locks, goes on
// without. Returns 0 or an errno value.
int lock_whole_file(int fd, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
#ifdef F_OFD_SETLKW
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLKW, &lock) == 0) return 0;
    if (errno != EINTR) break;
  }
  if (errno != EINVAL) return errno == ENOLCK || errno == EOPNOTSUPP ? 0 : errno;
#endif
  for (;;) {
    if (::fcntl(fd, F_SETLKW, &lock) == 0) return 0;
    if (errno != EINTR) break;
  }
  return errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL ? 0 : errno;
}

// ---------------------------------------------------------------------------
// Signals. A handler may only use what is async-signal-safe, so what it must
// undo sits in one static record, changed only while the signals are held.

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

// The only state outside a call: a signal handler can reach nothing else.
CleanupRecord cleanup_record;

// Marks nothing as left to undo in `record`.
void forget_all(CleanupRecord& record) {
  record.temp_exists = 0;
  record.backup_exists = 0;
  record.output_extended = 0;
}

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

// The handlers in place while a temporary or backup file exists, and the
// ones before, restored afterwards. A signal that was ignored (as nohup
// ignores SIGHUP, and main SIGPIPE) stays ignored.
class SignalGuard {
 public:
  SignalGuard() {
    sigemptyset(&signals_);
    for (int signal_number : kCleanupSignals) install(signal_number);
#ifdef SIGRTMIN
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) install(signal_number);
#endif
  }
  ~SignalGuard() {
    for (std::size_t k = 0; k < numbers_.size(); ++k) sigaction(numbers_[k], &previous_[k], nullptr);
  }
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

  // Holds the signals back until release: while the record changes, and
  // while the output's old bytes are overwritten.
  void hold() { sigprocmask(SIG_BLOCK, &signals_, &before_); }
  void release() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

 private:
  void install(int signal_number) {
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

  // On the heap: some 50 handlers of 150 bytes would take much of a small
  // stack.
  std::vector<int> numbers_;
  std::vector<struct sigaction> previous_;
  sigset_t signals_{};
  sigset_t before_{};
};

// ---------------------------------------------------------------------------
// Temporary and backup files.

// Returns six letters that make a file name unique, from the process, the
// time and the attempt, as mkstemp would.
std::string unique_letters(unsigned attempt) {
  struct timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned long seed = static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(::getpid()) << 12) ^
                       (attempt * 2654435761UL);
  std::string letters;
  for (int k = 0; k < 6; ++k, seed /= 36) letters += "0123456789abcdefghijklmnopqrstuvwxyz"[seed % 36];
  return letters;
}

// Creates `.<name>.fdpreserve-XXXXXX<suffix>` in `folder` with `mode`, noted
// in the cleanup record (with signals held) under `exists`, `record_folder`
// and `record_name`. Returns the descriptor (open for reading and writing)
// and sets `created`, or an invalid one with errno set. The name is cut so
// that the whole stays within the 255 bytes file systems allow.
Descriptor create_unique(int folder, const std::string& name, const char* suffix, mode_t mode, SignalGuard& guard,
                         volatile std::sig_atomic_t& exists, int& record_folder, char (&record_name)[256],
                         std::string& created) {
  constexpr std::size_t kMaxStem = 200;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    created = "." + name.substr(0, kMaxStem) + ".fdpreserve-" + unique_letters(attempt) + suffix;
    guard.hold();
    Descriptor fd(::openat(folder, created.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
    const int error = errno;
    if (fd.valid()) {
      std::memcpy(record_name, created.c_str(), created.size() + 1);
      record_folder = folder;
      exists = 1;
    }
    guard.release();
    if (fd.valid() || error != EEXIST) {
      errno = error;
      return fd;
    }
  }
  errno = EEXIST;
  return Descriptor();
}

// Removes the file the record notes under `exists`, with signals held.
void remove_noted(SignalGuard& guard, volatile std::sig_atomic_t& exists, int folder, const char* name) {
  guard.hold();
  if (exists != 0) ::unlinkat(folder, name, 0);
  exists = 0;
  guard.release();
}

// The folder for temporary and backup files where the output's folder takes
// none: TMPDIR, or /tmp.
std::string temporary_folder() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && tmpdir[0] != '\0' ? tmpdir : "/tmp";
}

bool folder_refuses_files(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENOENT || error == ENOTSUP;
}

// Copies every byte of `from` (read at offsets from 0) to `to` (written at
// offsets from 0, or appended when `to_offset` is false), failing the writes
// that `faults` says for `step`. Returns 0 or an errno value.
int copy_contents(int from, int to, std::vector<char>& buffer, StepFaults& faults, WriteStep step) {
  off_t offset = 0;
  for (;;) {
    const ssize_t got = read_at(from, buffer.data(), buffer.size(), offset);
    if (got < 0) return errno;
    if (got == 0) return 0;
    if (const int injected = faults.next(step)) return injected;
    if (const int error = write_all(to, buffer.data(), static_cast<std::size_t>(got), offset)) return error;
    offset += got;
  }
}

#ifdef __linux__
// Sets `names` to the extended attribute names of `fd`, each ending in a NUL.
// Returns 0 or an errno value; none where the file system has none.
int attribute_names(int fd, std::string& names) {
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) {
      names.clear();
      return errno == ENOTSUP ? 0 : errno;
    }
    names.assign(static_cast<std::size_t>(size), '\0');
    const ssize_t got = size == 0 ? 0 : ::flistxattr(fd, &names[0], names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;  // ERANGE: an attribute came meanwhile
  }
}

// Copies the extended attributes of `from` to `to`, the ACLs among them
// (system.posix_acl_access), and removes those `to` has and `from` lacks (an
// ACL inherited from the folder's default ACL). Returns 0 or the errno of the
// first failure.
int copy_extended_attributes(int from, int to) {
  std::string names;
  std::string extra;
  if (const int error = attribute_names(from, names)) return error;
  if (const int error = attribute_names(to, extra)) return error;
  const std::string nul(1, '\0');
  const std::string delimited = nul + names;
  for (std::size_t start = 0; start < extra.size(); start = extra.find('\0', start) + 1) {
    const std::string name = extra.c_str() + start;
    std::string key = nul;
    key += name;
    key += nul;
    const bool kept = delimited.find(key) != std::string::npos;
    if (!kept && ::fremovexattr(to, name.c_str()) != 0) return errno;
  }
  std::string value;
  for (std::size_t start = 0; start < names.size(); start = names.find('\0', start) + 1) {
    const char* name = names.c_str() + start;
    const ssize_t length = ::fgetxattr(from, name, nullptr, 0);
    if (length < 0) return errno;
    value.resize(static_cast<std::size_t>(length));
    const ssize_t got = ::fgetxattr(from, name, &value[0], value.size());
    if (got < 0) return errno;
    if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0) != 0) return errno;
  }
  return 0;
}
#else
int copy_extended_attributes(int, int) { return 0; }
#endif

// Gives the temporary file `temp` what the old output (`old`, status `st`)
// has: owner and group, permission bits (set-ID bits included), ACLs and
// extended attributes. Returns 0 when all of it holds afterwards, else an
// errno value (EPERM when something could not be kept).
int copy_metadata(int old, const struct stat& st, int temp) {
  struct stat now;
  if (::fstat(temp, &now) != 0) return errno;
  if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) && ::fchown(temp, st.st_uid, st.st_gid) != 0) return errno;
  if (::fchmod(temp, st.st_mode & 07777) != 0) return errno;
  if (const int error = copy_extended_attributes(old, temp)) return error;
  if (::fstat(temp, &now) != 0) return errno;
  if (now.st_uid != st.st_uid || now.st_gid != st.st_gid || (now.st_mode & 07777) != (st.st_mode & 07777)) return EPERM;
  return 0;
}

// ---------------------------------------------------------------------------
// The strategies.

// Writes through the process's own descriptor `fd`, at its position and with
// its flags; a regular file is locked meanwhile and cut back to its old end
// when writing there fails.
ReplaceResult write_to_descriptor(int fd, std::vector<char>& buffer, const std::function<void(std::ostream&)>& write,
                                  const ReplaceOptions& options) {
  ReplaceResult result;
  result.strategy = WriteStrategy::kDescriptor;
  struct stat st;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fstat(fd, &st) != 0) {
    result.error = errno_text(errno);
    return result;
  }
  if (same_identity(options.input, st)) {
    result.error = kInputRefused;
    return result;
  }
  const bool regular = S_ISREG(st.st_mode);
  if (regular) {
    if (const int error = lock_whole_file(fd, F_WRLCK)) {
      result.error = errno_text(error);
      return result;
    }
    ::fstat(fd, &st);
  }
  const off_t position = regular ? ((flags & O_APPEND) != 0 ? st.st_size : ::lseek(fd, 0, SEEK_CUR)) : -1;
  const ByteSink sink = [fd](const char* data, std::size_t size) { return write_all(fd, data, size); };
  const int error = write_stream(sink, buffer, write);
  // Bytes past the old end are the new output's alone: they can go again.
  if (error != 0 && regular && position >= st.st_size) (void)::ftruncate(fd, position);
  if (regular) lock_whole_file(fd, F_UNLCK);
  result.written = error == 0;
  if (error != 0) result.error = errno_text(error);
  return result;
}

// Writes a pipe, terminal or device as it comes: there is nothing to keep.
ReplaceResult write_stream_target(const Target& target, std::vector<char>& buffer,
                                  const std::function<void(std::ostream&)>& write, const ReplaceOptions& options) {
  ReplaceResult result;
  result.strategy = WriteStrategy::kStream;
  Descriptor fd(::openat(target.folder.get(), target.name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  struct stat st;
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
    result.error = errno_text(errno);
    return result;
  }
  if (same_identity(options.input, st)) {
    result.error = kInputRefused;
    return result;
  }
  const ByteSink sink = [&fd](const char* data, std::size_t size) { return write_all(fd.get(), data, size); };
  int error = write_stream(sink, buffer, write);
  const int close_error = fd.reset();
  if (error == 0) error = close_error;
  result.written = error == 0;
  if (error != 0) result.error = errno_text(error);
  return result;
}

// One replacement of a regular file (or of a file yet to be made): first the
// new output is written whole to a temporary file, then it is renamed over
// the old one where that keeps everything the old file had, or copied over
// it in place with a backup of the old bytes where it does not.
class RegularReplacement {
 public:
  RegularReplacement(Target& target, std::vector<char>& buffer, const ReplaceOptions& options)
      : target_(target), buffer_(buffer), options_(options), faults_(options) {
    forget_all(cleanup_record);
  }
  ~RegularReplacement() {
    guard_.hold();
    forget_all(cleanup_record);
    guard_.release();
  }
  RegularReplacement(const RegularReplacement&) = delete;
  RegularReplacement& operator=(const RegularReplacement&) = delete;

  ReplaceResult run(const std::function<void(std::ostream&)>& write);

 private:
  int open_old_output();
  int write_temp(const std::function<void(std::ostream&)>& write);
  bool can_rename();
  int rename_over();
  int write_in_place();
  int make_backup();
  int reserve();
  int overwrite_from(int source, off_t size, WriteStep step);
  void remove_temp() {
    remove_noted(guard_, cleanup_record.temp_exists, cleanup_record.temp_folder, cleanup_record.temp_name);
  }
  void remove_backup() {
    remove_noted(guard_, cleanup_record.backup_exists, cleanup_record.backup_folder, cleanup_record.backup_name);
  }

  Target& target_;
  std::vector<char>& buffer_;
  const ReplaceOptions& options_;
  StepFaults faults_;
  SignalGuard guard_;
  Descriptor output_;              // the old output, open for writing (and reading where allowed)
  bool readable_ = false;          // whether output_ can be read for a backup
  Descriptor temp_folder_;         // where the temporary file is: the output's folder or TMPDIR
  bool temp_beside_ = false;       // whether that is the output's folder (a rename is possible)
  Descriptor temp_;                // the complete new output
  off_t new_size_ = 0;
  Descriptor backup_folder_;
  Descriptor backup_;              // the old output's bytes during the in-place write
  std::string backup_shown_;       // its path for messages
  off_t old_size_ = 0;
  std::string message_;            // a reason more precise than an errno text, when there is one
  bool backup_kept_ = false;       // whether the backup holds the only copy of the old output
};

int RegularReplacement::open_old_output() {
  Descriptor fd(::openat(target_.folder.get(), target_.name.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
  readable_ = fd.valid();
  if (!fd.valid() && errno == EACCES) {
    fd = Descriptor(::openat(target_.folder.get(), target_.name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  }
  if (!fd.valid()) return errno;
  if (::fstat(fd.get(), &target_.st) != 0) return errno;
  output_ = std::move(fd);
  return 0;
}

int RegularReplacement::write_temp(const std::function<void(std::ostream&)>& write) {
  // A new output gets the mode (and default ACL) of any new file; an old
  // one's are copied to it later.
  const mode_t mode = target_.exists ? 0600 : 0666;
  std::string name;
  temp_folder_ = Descriptor(::dup(target_.folder.get()));
  if (!temp_folder_.valid()) return errno;
  temp_ = create_unique(temp_folder_.get(), target_.name, ".tmp", mode, guard_, cleanup_record.temp_exists,
                        cleanup_record.temp_folder, cleanup_record.temp_name, name);
  temp_beside_ = temp_.valid();
  if (!temp_.valid()) {
    const int error = errno;
    // A new output needs its folder; an old one can be written in place.
    if (!target_.exists || !folder_refuses_files(error)) return error;
    temp_folder_ = open_folder(AT_FDCWD, temporary_folder());
    if (!temp_folder_.valid()) return error;
    temp_ = create_unique(temp_folder_.get(), target_.name, ".tmp", 0600, guard_, cleanup_record.temp_exists,
                          cleanup_record.temp_folder, cleanup_record.temp_name, name);
    if (!temp_.valid()) return error;
  }
  const ByteSink sink = [this](const char* data, std::size_t size) {
    if (const int injected = faults_.next(WriteStep::kTempWrite)) return injected;
    return write_all(temp_.get(), data, size);
  };
  if (const int error = write_stream(sink, buffer_, write)) return error;
  struct stat st;
  if (::fstat(temp_.get(), &st) != 0) return errno;
  new_size_ = st.st_size;
  return 0;
}

// A rename keeps what the old output had only where it is the output's one
// name and its owner, group, mode, ACLs and attributes all carry over.
bool RegularReplacement::can_rename() {
  if (!temp_beside_) return false;
  if (!target_.exists) return true;
  if (target_.st.st_nlink != 1) return false;
  if (faults_.next(WriteStep::kMetadata) != 0) return false;
  return copy_metadata(output_.get(), target_.st, temp_.get()) == 0;
}

int RegularReplacement::rename_over() {
  if (const int injected = faults_.next(WriteStep::kRename)) return injected;
  if (names_input(target_, options_.input)) {
    message_ = kInputRefused;
    return EEXIST;
  }
  guard_.hold();
  const int renamed = ::renameat(cleanup_record.temp_folder, cleanup_record.temp_name, target_.folder.get(),
                                 target_.name.c_str());
  const int error = renamed == 0 ? 0 : errno;
  if (renamed == 0) cleanup_record.temp_exists = 0;
  guard_.release();
  return error;
}

// Copies the old output to a backup beside it, or in the temporary folder
// where its folder takes no new file. Nothing to keep of an empty output.
int RegularReplacement::make_backup() {
  if (old_size_ == 0) return 0;
  if (!readable_) {
    message_ = "cannot read the old output to keep a copy of it; it was left as it was";
    return EACCES;
  }
  std::string name;
  int error = 0;
  const std::string tmpdir = temporary_folder();
  for (int place = 0; place < 2; ++place) {
    backup_folder_ = place == 0 ? Descriptor(::dup(target_.folder.get())) : open_folder(AT_FDCWD, tmpdir);
    if (!backup_folder_.valid()) {
      error = errno;
      continue;
    }
    error = faults_.next(WriteStep::kBackup);
    if (error == 0) {
      backup_ = create_unique(backup_folder_.get(), target_.name, ".bak", 0600, guard_, cleanup_record.backup_exists,
                              cleanup_record.backup_folder, cleanup_record.backup_name, name);
      error = backup_.valid() ? copy_contents(output_.get(), backup_.get(), buffer_, faults_, WriteStep::kBackup) : errno;
    }
    if (error == 0) {
      std::string folder;
      std::string ignored;
      split_path(target_.shown, folder, ignored);
      backup_shown_ = join_path(place == 0 ? folder : tmpdir, name);
      return 0;
    }
    backup_.reset();
    remove_backup();
  }
  message_ = "no copy of the old output could be made to write it in place (" + errno_text(error) +
             "); it was left as it was";
  return error;
}

// Makes room for the new bytes past the old end, so that a full disk or a
// file size limit fails before any old byte is overwritten.
int RegularReplacement::reserve() {
  if (const int injected = faults_.next(WriteStep::kReserve)) return injected;
  if (new_size_ <= old_size_) return 0;
  guard_.hold();
  cleanup_record.output = output_.get();
  cleanup_record.old_size = old_size_;
  cleanup_record.output_extended = 1;
  guard_.release();
  int error = ::posix_fallocate(output_.get(), old_size_, new_size_ - old_size_);
  if (error == EOPNOTSUPP || error == EINVAL || error == ENOSYS) {
    // No allocation on this file system: zeros past the old end do the same.
    std::fill(buffer_.begin(), buffer_.end(), '\0');
    error = 0;
    for (off_t at = old_size_; at < new_size_ && error == 0; at += static_cast<off_t>(buffer_.size())) {
      const auto size = static_cast<std::size_t>(std::min<off_t>(new_size_ - at, static_cast<off_t>(buffer_.size())));
      error = write_all(output_.get(), buffer_.data(), size, at);
    }
  }
  return error;
}

// Copies `size` bytes of `source` over the output from its start and cuts
// the output there. Returns 0 or an errno value.
int RegularReplacement::overwrite_from(int source, off_t size, WriteStep step) {
  if (const int error = copy_contents(source, output_.get(), buffer_, faults_, step)) return error;
  if (step == WriteStep::kOverwrite) {
    if (const int injected = faults_.next(WriteStep::kTruncate)) return injected;
  }
  return ::ftruncate(output_.get(), size) == 0 ? 0 : errno;
}

int RegularReplacement::write_in_place() {
  if (const int error = lock_whole_file(output_.get(), F_WRLCK)) return error;
  struct stat st;
  if (::fstat(output_.get(), &st) != 0) return errno;
  old_size_ = st.st_size;
  if (const int error = make_backup()) return error;
  if (const int error = reserve()) {
    guard_.hold();
    (void)::ftruncate(output_.get(), old_size_);
    cleanup_record.output_extended = 0;
    guard_.release();
    return error;
  }
  if (names_input(target_, options_.input)) {
    message_ = kInputRefused;
    (void)::ftruncate(output_.get(), old_size_);
    return EEXIST;
  }
  // From here to the end the old bytes are being replaced: a signal waits
  // until they are the new output again, or the old one.
  guard_.hold();
  int error = overwrite_from(temp_.get(), new_size_, WriteStep::kOverwrite);
  if (error != 0) {
    const int restore_error =
        backup_.valid() ? overwrite_from(backup_.get(), old_size_, WriteStep::kRestore)
                        : (::ftruncate(output_.get(), old_size_) == 0 ? 0 : errno);
    if (restore_error != 0) {
      cleanup_record.backup_exists = 0;  // it holds the only copy now
      backup_kept_ = true;
      message_ = errno_text(error) + "; restoring the old output failed too (" + errno_text(restore_error) +
                 "): it is kept in " + display_path(backup_shown_);
    }
  }
  cleanup_record.output_extended = 0;
  guard_.release();
  return error;
}

ReplaceResult RegularReplacement::run(const std::function<void(std::ostream&)>& write) {
  ReplaceResult result;
  int error = target_.exists ? open_old_output() : 0;
  // What the target's shape decides already; metadata or a refused rename
  // may still turn a rename into an in-place write.
  result.strategy = target_.exists && target_.st.st_nlink != 1 ? WriteStrategy::kInPlace : WriteStrategy::kRename;
  if (error == 0 && same_identity(options_.input, target_.st)) {
    message_ = kInputRefused;
    error = EEXIST;
  }
  if (error == 0) {
    try {
      error = write_temp(write);
    } catch (...) {
      temp_.reset();
      remove_temp();
      throw;
    }
  }
  bool in_place_failed = false;  // whether the old bytes were at stake when it failed
  if (error == 0 && can_rename()) {
    // Runs that replace one output wait for each other here.
    if (target_.exists) error = lock_whole_file(output_.get(), F_WRLCK);
    if (error == 0) error = rename_over();
    const bool refused = error == EBUSY || error == EXDEV || error == EPERM || error == EACCES || error == EROFS ||
                         error == ETXTBSY;
    if (error != 0 && message_.empty() && target_.exists && refused) {
      // A mount point, an immutable folder: write it in place instead.
      result.strategy = WriteStrategy::kInPlace;
      error = write_in_place();
      in_place_failed = error != 0;
    }
  } else if (error == 0) {
    result.strategy = WriteStrategy::kInPlace;
    error = write_in_place();
    in_place_failed = error != 0;
  }
  temp_.reset();
  remove_temp();
  if (!backup_kept_) {
    backup_.reset();
    remove_backup();
  }
  result.written = error == 0;
  if (in_place_failed && message_.empty()) {
    message_ = "cannot be written in place: " + errno_text(error) + "; the old output was left as it was";
  }
  if (error != 0) result.error = message_.empty() ? errno_text(error) : message_;
  return result;
}

}  // namespace

bool read_whole_file(const std::filesystem::path& path, std::vector<char>& bytes, FileIdentity& identity,
                     std::string& error) {
  std::string folder;
  std::string name;
  split_path(path.native(), folder, name);
  const Descriptor parent = open_folder(AT_FDCWD, folder);
  Descriptor fd(parent.valid() ? ::openat(parent.get(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY) : -1);
  struct stat st;
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
    error = errno_text(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = "is a directory";
    return false;
  }
  identity = identity_of(st);
  bytes.clear();
  // A 32-bit process cannot hold a file of 2 GB or more in one buffer: say so
  // at once rather than read until memory runs out.
  const bool sized = S_ISREG(st.st_mode);
  if (sized && static_cast<unsigned long long>(st.st_size) >= bytes.max_size()) {
    error = "input too large";
    return false;
  }
  // Read to the end whatever there is: a file may grow, and a device or pipe
  // has no size to go by. One byte more than the size promises, so that the
  // read that finds the end needs no room of its own.
  bytes.resize(sized ? static_cast<std::size_t>(st.st_size) + 1 : kChunk);
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() + std::max(kChunk, bytes.size() / 2));
    const ssize_t got = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno_text(errno);
      bytes.clear();
      return false;
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  bytes.resize(used);
  return true;
}

ReplaceResult replace_file(const std::filesystem::path& path, const std::function<void(std::ostream&)>& write,
                           const ReplaceOptions& options) {
  std::vector<char> buffer(kChunk);  // before any file is touched
  Target target;
  ReplaceResult result;
  if (const int error = resolve_output(path.native(), target)) {
    result.error = errno_text(error);
    return result;
  }
  if (target.descriptor >= 0) {
    if (::fcntl(target.descriptor, F_GETFD) < 0) {
      result.strategy = WriteStrategy::kDescriptor;
      result.error = "names descriptor " + std::to_string(target.descriptor) + ", which is not open";
      return result;
    }
    return write_to_descriptor(target.descriptor, buffer, write, options);
  }
  if (target.exists && S_ISDIR(target.st.st_mode)) {
    result.error = errno_text(EISDIR);
    return result;
  }
  if (target.exists && !S_ISREG(target.st.st_mode)) return write_stream_target(target, buffer, write, options);
  RegularReplacement replacement(target, buffer, options);
  return replacement.run(write);
}

void ignore_write_signals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}
