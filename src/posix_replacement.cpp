// The rename and in-place strategies for a regular output on POSIX; see
// posix_replacement.h.
#include "posix_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "posix_file_ops.h"
#include "posix_metadata.h"
#include "posix_signal_cleanup.h"
#include "posix_temp_files.h"
#include "write_steps.h"

namespace {

// One replacement of a regular file (or of a file yet to be made): first the
// new output is written whole to a temporary file, then it is renamed over
// the old one where that keeps everything the old file had, or copied over
// it in place with a backup of the old bytes where it does not.
class RegularReplacement {
 public:
  RegularReplacement(Target& target, std::vector<char>& buffer, const ReplaceOptions& options)
      : target_(target), buffer_(buffer), options_(options), faults_(options) {
    forget_all(record_);
  }
  ~RegularReplacement() {
    guard_.hold();
    forget_all(record_);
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
  void remove_temp() { remove_noted(guard_, record_.temp_exists, record_.temp_folder, record_.temp_name); }
  void remove_backup() { remove_noted(guard_, record_.backup_exists, record_.backup_folder, record_.backup_name); }

  Target& target_;
  std::vector<char>& buffer_;
  const ReplaceOptions& options_;
  StepFaults faults_;
  SignalGuard guard_;
  CleanupRecord& record_ = signal_cleanup_record();  // what the signal handlers undo
  Descriptor output_;                                // the old output, open for writing (and reading where allowed)
  bool readable_ = false;                            // whether output_ can be read for a backup
  Descriptor temp_folder_;                           // where the temporary file is: the output's folder or TMPDIR
  bool temp_beside_ = false;                         // whether that is the output's folder (a rename is possible)
  Descriptor temp_;                                  // the complete new output
  off_t new_size_ = 0;
  Descriptor backup_folder_;
  Descriptor backup_;         // the old output's bytes during the in-place write
  std::string backup_shown_;  // its path for messages
  off_t old_size_ = 0;
  std::string message_;       // a reason more precise than an errno text, when there is one
  bool backup_kept_ = false;  // whether the backup holds the only copy of the old output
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
  int error = faults_.next(WriteStep::kTempCreate);
  if (error == 0) {
    temp_ = create_unique(temp_folder_.get(), target_.name, ".tmp", mode, guard_, record_.temp_exists,
                          record_.temp_folder, record_.temp_name, name);
    if (!temp_.valid()) error = errno;
  }
  temp_beside_ = temp_.valid();
  if (!temp_.valid()) {
    // A new output needs its folder; an old one can be written in place.
    if (!target_.exists || !folder_refuses_files(error)) return error;
    temp_folder_ = open_folder(AT_FDCWD, temporary_folder());
    if (!temp_folder_.valid()) return error;
    if (faults_.next(WriteStep::kTempCreate) == 0) {
      temp_ = create_unique(temp_folder_.get(), target_.name, ".tmp", 0600, guard_, record_.temp_exists,
                            record_.temp_folder, record_.temp_name, name);
    }
    if (!temp_.valid()) return error;
  }
  const ByteSink sink = [this](const char* data, std::size_t size) {
    if (const int injected = faults_.next(WriteStep::kTempWrite)) return injected;
    return write_all(temp_.get(), data, size);
  };
  error = write_stream(sink, buffer_, write);
  if (error != 0) return error;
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
  const int renamed = ::renameat(record_.temp_folder, record_.temp_name, target_.folder.get(), target_.name.c_str());
  const int error = renamed == 0 ? 0 : errno;
  if (renamed == 0) record_.temp_exists = 0;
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
      backup_ = create_unique(backup_folder_.get(), target_.name, ".bak", 0600, guard_, record_.backup_exists,
                              record_.backup_folder, record_.backup_name, name);
      error =
          backup_.valid() ? copy_contents(output_.get(), backup_.get(), buffer_, faults_, WriteStep::kBackup) : errno;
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
  message_ =
      "no copy of the old output could be made to write it in place (" + errno_text(error) + "); it was left as it was";
  return error;
}

// Makes room for the new bytes past the old end, so that a full disk or a
// file size limit fails before any old byte is overwritten.
int RegularReplacement::reserve() {
  if (const int injected = faults_.next(WriteStep::kReserve)) return injected;
  if (new_size_ <= old_size_) return 0;
  guard_.hold();
  record_.output = output_.get();
  record_.old_size = old_size_;
  record_.output_extended = 1;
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
  if (const int error = lock_whole_file(output_.get(), options_)) return error;
  struct stat st;
  if (::fstat(output_.get(), &st) != 0) return errno;
  old_size_ = st.st_size;
  if (const int error = make_backup()) return error;
  if (const int error = reserve()) {
    guard_.hold();
    (void)::ftruncate(output_.get(), old_size_);
    record_.output_extended = 0;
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
    const int restore_error = backup_.valid() ? overwrite_from(backup_.get(), old_size_, WriteStep::kRestore)
                                              : (::ftruncate(output_.get(), old_size_) == 0 ? 0 : errno);
    if (restore_error != 0) {
      record_.backup_exists = 0;  // it holds the only copy now
      backup_kept_ = true;
      message_ = errno_text(error) + "; restoring the old output failed too (" + errno_text(restore_error) +
                 "): it is kept in " + display_path(backup_shown_);
    }
  }
  record_.output_extended = 0;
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
    if (target_.exists) error = lock_whole_file(output_.get(), options_);
    if (error == 0) error = rename_over();
    const bool refused =
        error == EBUSY || error == EXDEV || error == EPERM || error == EACCES || error == EROFS || error == ETXTBSY;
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

ReplaceResult replace_regular_file(Target& target, std::vector<char>& buffer,
                                   const std::function<void(std::ostream&)>& write, const ReplaceOptions& options) {
  RegularReplacement replacement(target, buffer, options);
  return replacement.run(write);
}
