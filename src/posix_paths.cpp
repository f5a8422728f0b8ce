// Path resolution relative to folder descriptors; see posix_paths.h.
#include "posix_paths.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

// Symbolic links followed before a path counts as a loop, as the kernel does.
constexpr int kMaxLinks = 40;

#ifdef O_PATH
// A folder opened only to open what is inside: needs no read permission.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Reads the text of the symbolic link `name` in `folder`, `size_hint` bytes
// long by its status. Returns 0 or an errno value.
int read_link(int folder, const std::string& name, off_t size_hint, std::string& text) {
  std::size_t size = static_cast<std::size_t>(std::max<off_t>(size_hint, 64)) + 1;
  for (;;) {
    text.resize(size);
    const ssize_t got = ::readlinkat(folder, name.c_str(), &text[0], size);
    if (got < 0) return errno;
    if (static_cast<std::size_t>(got) < size) {
      text.resize(static_cast<std::size_t>(got));
      return 0;
    }
    size *= 2;  // the link changed since its status was taken
  }
}

}  // namespace

FileIdentity identity_of(const struct stat& st) {
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), true};
}

bool same_identity(const FileIdentity& a, const struct stat& st) {
  return a.known && a.device == static_cast<std::uint64_t>(st.st_dev) && a.inode == static_cast<std::uint64_t>(st.st_ino);
}

// Splits `path` into its folder part and its last component: "a/b" gives "a"
// and "b", "b" gives "" and "b", "/b" gives "/" and "b"; a path ending in a
// slash names a folder, whose last component is then ".".
void split_path(const std::string& path, std::string& folder, std::string& name) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    folder.clear();
    name = path;
  } else {
    folder = path.substr(0, slash == 0 ? 1 : slash);
    name = path.substr(slash + 1);
  }
  if (name.empty()) name = ".";
}

// Returns `name` in `folder` as one path ("" is the current folder).
std::string join_path(const std::string& folder, const std::string& name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

// Opens the folder `path` relative to the folder `base` (AT_FDCWD for the
// current one), one component at a time: a path may be longer than PATH_MAX.
// Returns the descriptor, or an invalid one with errno set. Cost: one openat
// per component.
Descriptor open_folder(int base, const std::string& path) {
  Descriptor current(::openat(!path.empty() && path[0] == '/' ? AT_FDCWD : base, path.empty() || path[0] != '/' ? "." : "/",
                              kFolderFlags));
  std::size_t start = 0;
  while (current.valid() && start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) {
      const std::string component = path.substr(start, end - start);
      current = Descriptor(::openat(current.get(), component.c_str(), kFolderFlags));
    }
    start = end + 1;
  }
  return current;
}

// Returns the descriptor that `path` names as one of this process's own
// (/dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N,
// /proc/thread-self/fd/N, /proc/<this process>/fd/N), or -1.
int named_descriptor(const std::string& path) {
  const std::string normal = std::filesystem::path(path).lexically_normal().generic_string();
  if (normal == "/dev/stdin") return 0;
  if (normal == "/dev/stdout") return 1;
  if (normal == "/dev/stderr") return 2;
  const std::string prefixes[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/",
                                  "/proc/" + std::to_string(::getpid()) + "/fd/"};
  for (const std::string& prefix : prefixes) {
    if (normal.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string number = normal.substr(prefix.size());
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::atoi(number.c_str());
  }
  return -1;
}

// Follows `path` to the file it finally names, without opening it. Returns 0
// or an errno value (ELOOP after kMaxLinks links).
int resolve_output(const std::string& path, Target& target) {
  target.shown = path;
  target.descriptor = named_descriptor(path);
  if (target.descriptor >= 0) return 0;
  std::string folder;
  split_path(path, folder, target.name);
  target.folder = open_folder(AT_FDCWD, folder);
  if (!target.folder.valid()) return errno;
  for (int links = 0;; ++links) {
    if (::fstatat(target.folder.get(), target.name.c_str(), &target.st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return errno;
      target.exists = false;  // a new file, or the target of a dangling link
      return 0;
    }
    if (!S_ISLNK(target.st.st_mode)) {
      target.exists = true;
      return 0;
    }
    if (links == kMaxLinks) return ELOOP;
    std::string link;
    if (const int error = read_link(target.folder.get(), target.name, target.st.st_size, link)) return error;
    if (link.empty()) return ENOENT;
    if (link[0] == '/') {
      target.descriptor = named_descriptor(link);
      if (target.descriptor >= 0) return 0;
    }
    std::string shown_folder;
    std::string shown_name;
    split_path(target.shown, shown_folder, shown_name);
    target.shown = link[0] == '/' ? link : join_path(shown_folder, link);
    split_path(link, folder, target.name);
    target.folder = open_folder(target.folder.get(), folder);
    if (!target.folder.valid()) return errno;
  }
}

// Returns whether the name `target` ends at is the input now, directly or
// through a link: the path may have been swapped since it was resolved.
bool names_input(const Target& target, const FileIdentity& input) {
  if (!input.known) return false;
  struct stat st;
  if (::fstatat(target.folder.get(), target.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && same_identity(input, st)) {
    return true;
  }
  return ::fstatat(target.folder.get(), target.name.c_str(), &st, 0) == 0 && same_identity(input, st);
}
