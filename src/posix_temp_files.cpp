// Temporary and backup files on POSIX; see posix_temp_files.h.
#include "posix_temp_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Returns six letters that make a file name unique, from the process, the
// time and the attempt, as mkstemp would.
std::string unique_letters(unsigned attempt) {
  struct timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  // The attempt number is mixed in so that a retry gets other letters even if the clock has not
  // moved on.
  unsigned long seed = static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(::getpid()) << 12) ^
                       (attempt * 2654435761UL);
  std::string letters;
  // Takes base-36 digits lowest first: a seed of 37 gives "110000".
  for (int k = 0; k < 6; ++k, seed /= 36) letters += "0123456789abcdefghijklmnopqrstuvwxyz"[seed % 36];
  return letters;
}

}  // namespace

Descriptor create_unique(int folder, const std::string& name, const char* suffix, mode_t mode, SignalGuard& guard,
                         volatile std::sig_atomic_t& exists, int& record_folder, char (&record_name)[256],
                         std::string& created) {
  // With a four-byte suffix such as ".tmp" the longest name is 1 + 200 + 12 + 6 + 4 = 223 bytes,
  // so it fits record_name with its final zero.
  constexpr std::size_t kMaxStem = 200;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    created = "." + name.substr(0, kMaxStem) + ".fdpreserve-" + unique_letters(attempt) + suffix;
    // Held before the file exists: a signal between openat and the note would leave the file
    // behind.
    guard.hold();
    Descriptor fd(::openat(folder, created.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
    const int error = errno;
    if (fd.valid()) {
      std::memcpy(record_name, created.c_str(), created.size() + 1);
      // Only the number is noted, so the caller must keep this folder open while `exists` is set.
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

std::string temporary_folder() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && tmpdir[0] != '\0' ? tmpdir : "/tmp";
}

// Other errors, such as ENOSPC, make write_temp fail instead of trying the temporary folder.
bool folder_refuses_files(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENOENT || error == ENOTSUP;
}
