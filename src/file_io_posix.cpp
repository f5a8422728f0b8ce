// File access on POSIX systems: reading the input, and replace_file, which
// picks the output's strategy from what the path names (a descriptor of the
// process, a stream, or a regular file replaced by rename or in place).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "file_io.h"
#include "posix_outputs.h"
#include "posix_paths.h"
#include "posix_replacement.h"
#include "write_steps.h"

namespace {

// Reads and writes go through buffers of this size on the heap: the tool must
// run with a stack of a few kilobytes.
constexpr std::size_t kChunk = std::size_t{1} << 16;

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
  return replace_regular_file(target, buffer, write, options);
}

void ignore_write_signals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}
