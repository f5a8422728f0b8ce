// Paths on POSIX systems, opened one folder at a time relative to the folder
// before (openat, fstatat, readlinkat), so that no length limit applies: the
// output's final file once every symbolic link is followed, and file identities.
#ifndef FDPRESERVE_POSIX_PATHS_H_
#define FDPRESERVE_POSIX_PATHS_H_

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "file_io.h"

// Owns an open descriptor and closes it when it goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes the descriptor; returns 0 or the errno of close.
  int reset(int fd = -1) {
    const int error = fd_ >= 0 && ::close(fd_) != 0 ? errno : 0;
    fd_ = fd;
    return error;
  }

 private:
  int fd_ = -1;
};

// Returns the identity (device and inode) of the file with status `st`.
FileIdentity identity_of(const struct stat& st);

// Returns whether `a` is known and is the file with status `st`.
bool same_identity(const FileIdentity& a, const struct stat& st);

// Splits `path` into its folder part and its last component: "a/b" gives "a"
// and "b", "b" gives "" and "b", "/b" gives "/" and "b"; a path ending in a
// slash names a folder, whose last component is then ".".
void split_path(const std::string& path, std::string& folder, std::string& name);

// Returns `name` in `folder` as one path ("" is the current folder).
std::string join_path(const std::string& folder, const std::string& name);

// Opens the folder `path` relative to the folder `base` (AT_FDCWD for the
// current one; "" is `base` itself), one component at a time: a path may be
// longer than PATH_MAX. Returns the descriptor, or an invalid one with errno
// set. Cost: one openat per component.
Descriptor open_folder(int base, const std::string& path);

// Returns the descriptor that `path` names as one of this process's own
// (/dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N,
// /proc/thread-self/fd/N, /proc/<this process>/fd/N), or -1.
int named_descriptor(const std::string& path);

// Where a path leads: the folder and name of the file it names once every
// symbolic link on the way is followed, and a spelling of that for messages.
struct Target {
  Descriptor folder;
  std::string name;     // the last component, in `folder`
  std::string shown;    // the path of the final file as a user would write it
  int descriptor = -1;  // the process's own descriptor the path names, or -1
  bool exists = false;
  struct stat st {};    // of the final file, when it exists
};

// Follows `path` to the file it finally names, without opening it, into
// `target`. Returns 0 or an errno value (ELOOP after 40 links). A missing
// final file (a new output, a dangling link's target) is no error.
int resolve_output(const std::string& path, Target& target);

// Returns whether the name `target` ends at is the file `input` now, itself
// or through a link: the path may have been swapped since it was resolved.
// False when `input` is not known.
bool names_input(const Target& target, const FileIdentity& input);

#endif  // FDPRESERVE_POSIX_PATHS_H_
