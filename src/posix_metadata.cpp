// Copying owner, group, mode, ACLs and extended attributes from one open file
// to another; see posix_metadata.h.
#include "posix_metadata.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#ifdef __linux__
#include <sys/xattr.h>
#endif

namespace {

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

}  // namespace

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
