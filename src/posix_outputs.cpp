// Writing an output through a descriptor of the process or as a stream; see
// posix_outputs.h.
#include "posix_outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix_file_ops.h"
#include "write_steps.h"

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
  // Comes before the lock and the first write, so a refused input file is left as it was.
  if (same_identity(options.input, st)) {
    result.error = kInputRefused;
    return result;
  }
  const bool regular = S_ISREG(st.st_mode);
  if (regular) {
    // The wait for the lock can let another run change the file, so the status is taken again
    // under it; the sizes used below come from that second call.
    if (const int error = lock_whole_file(fd, options)) {
      result.error = errno_text(error);
      return result;
    }
    ::fstat(fd, &st);
  }
  // Where the output will start: the end for an appending descriptor, whatever its offset, else
  // the current offset. At size 100, a failed write that began at 100 is cut back to 100, but one
  // that began at 40 has overwritten old bytes and is not cut. The -1 of other kinds never passes
  // that test.
  const off_t position = regular ? ((flags & O_APPEND) != 0 ? st.st_size : ::lseek(fd, 0, SEEK_CUR)) : -1;
  const ByteSink sink = [fd](const char* data, std::size_t size) { return write_all(fd, data, size); };
  const int error = write_stream(sink, buffer, write);
  // Bytes past the old end are the new output's alone: they can go again.
  if (error != 0 && regular && position >= st.st_size) (void)::ftruncate(fd, position);
  // Comes after the cut, so the next holder of the lock does not meet the partial output. The
  // descriptor stays open, so no close here would end the lock.
  if (regular) unlock_whole_file(fd);
  result.written = error == 0;
  if (error != 0) result.error = errno_text(error);
  return result;
}

ReplaceResult write_stream_target(const Target& target, std::vector<char>& buffer,
                                  const std::function<void(std::ostream&)>& write, const ReplaceOptions& options) {
  ReplaceResult result;
  result.strategy = WriteStrategy::kStream;
  // Without O_CREAT a name that has vanished is an error, not a new regular file; O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  Descriptor fd(::openat(target.folder.get(), target.name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  struct stat st;
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
    result.error = errno_text(errno);
    return result;
  }
  // Compares the file actually opened, so a name swapped since `target` was resolved is still
  // caught.
  if (same_identity(options.input, st)) {
    result.error = kInputRefused;
    return result;
  }
  const ByteSink sink = [&fd](const char* data, std::size_t size) { return write_all(fd.get(), data, size); };
  int error = write_stream(sink, buffer, write);
  const int close_error = fd.reset();
  // A failed close counts as a failed write, but an earlier write error is the one reported.
  if (error == 0) error = close_error;
  result.written = error == 0;
  if (error != 0) result.error = errno_text(error);
  return result;
}
