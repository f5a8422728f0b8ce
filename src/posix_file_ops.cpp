// Byte-level file operations on POSIX descriptors; see posix_file_ops.h.
#include "posix_file_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

// With a negative `offset` the bytes go through ::write, and `offset` stays negative, so after a
// short write the descriptor's own position says where to go on. Otherwise ::pwrite leaves that
// position alone and `offset` advances here.
int write_all(int fd, const char* data, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t written = offset < 0 ? ::write(fd, data, size) : ::pwrite(fd, data, size, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // No progress on a nonzero size would otherwise repeat this loop forever.
    if (written == 0) return EIO;
    data += written;
    size -= static_cast<std::size_t>(written);
    if (offset >= 0) offset += written;
  }
  return 0;
}

ssize_t read_at(int fd, char* data, std::size_t size, off_t offset) {
  for (;;) {
    const ssize_t got = ::pread(fd, data, size, offset);
    if (got >= 0 || errno != EINTR) return got;
  }
}

namespace {

// Sets a lock of `type` (F_WRLCK or F_UNLCK) on the whole of `fd`, as `mode`
// says. Returns 0, kLockBusy, or an errno value; 0 where there are no locks.
int set_lock(int fd, short type, LockMode mode) {
  // Zeroed l_start and l_len mean from byte 0 to the end of the file, however far it grows, and
  // l_pid must be 0 for the F_OFD commands.
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
#ifdef F_OFD_SETLKW
  const int ofd_command = mode == LockMode::kWait ? F_OFD_SETLKW : F_OFD_SETLK;
  for (;;) {
    if (::fcntl(fd, ofd_command, &lock) == 0) return 0;
    if (errno != EINTR) break;
  }
  if (errno == EAGAIN || errno == EACCES) return kLockBusy;
  // EINVAL alone goes on to the process-wide lock below, for a kernel that does not know the F_OFD
  // commands.
  if (errno != EINVAL) return errno == ENOLCK || errno == EOPNOTSUPP ? 0 : errno;
#endif
  const int command = mode == LockMode::kWait ? F_SETLKW : F_SETLK;
  for (;;) {
    if (::fcntl(fd, command, &lock) == 0) return 0;
    if (errno != EINTR) break;
  }
  if (errno == EAGAIN || errno == EACCES) return kLockBusy;
  return errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL ? 0 : errno;
}

}  // namespace

int lock_whole_file(int fd, const ReplaceOptions& options) {
  return take_lock([fd](LockMode mode) { return set_lock(fd, F_WRLCK, mode); }, options);
}

void unlock_whole_file(int fd) { (void)set_lock(fd, F_UNLCK, LockMode::kWait); }

// `buffer` must not be empty: a read of 0 bytes looks like the end of the file and would return 0
// with nothing copied. With a 4096-byte buffer, full reads and a file of 10000 bytes, the rounds
// copy 4096, 4096 and 1808 bytes, and a fourth read gets 0.
int copy_contents(int from, int to, std::vector<char>& buffer, StepFaults& faults, WriteStep step) {
  off_t offset = 0;
  for (;;) {
    const ssize_t got = read_at(from, buffer.data(), buffer.size(), offset);
    if (got < 0) return errno;
    if (got == 0) return 0;
    // Asked before the write, so an injected failure leaves this round's bytes uncopied and those
    // of earlier rounds in `to`.
    if (const int injected = faults.next(step)) return injected;
    if (const int error = write_all(to, buffer.data(), static_cast<std::size_t>(got), offset)) return error;
    offset += got;
  }
}
