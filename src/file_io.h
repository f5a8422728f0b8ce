// File access: reading the input whole, writing the output so that a failure
// never loses its old contents, the checks on input and output paths, and
// paths in messages. Failures are reported as a reason text, not an exception.
#ifndef FDPRESERVE_FILE_IO_H_
#define FDPRESERVE_FILE_IO_H_

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// The device and inode (on Windows, volume serial and file index) of an open
// file; `known` is false when there is none to compare with.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool known = false;
};

// Reads all bytes of the file at `path` into `bytes`, retrying reads that a
// signal interrupted, and sets `identity` to the file that was read. Returns
// false and sets `error` to the reason when the file cannot be opened or read,
// is a directory, or is larger than this process can hold. An empty file
// gives no bytes.
bool read_whole_file(const std::filesystem::path& path, std::vector<char>& bytes, FileIdentity& identity,
                     std::string& error);

// Reads the file at `path` as above when its identity does not matter.
bool read_whole_file(const std::filesystem::path& path, std::vector<char>& bytes, std::string& error);

// How an output was written; see replace_file.
enum class WriteStrategy {
  kRename,      // a complete temporary file renamed over the old one
  kInPlace,     // the old file overwritten, its old contents kept in a backup until done
  kDescriptor,  // through one of the process's own open descriptors
  kStream,      // a pipe, terminal or device, written as it comes
};

// The steps of writing an output, for tests that fail one of them.
enum class WriteStep {
  kTempCreate,  // creating the temporary file, beside the output or else in the temporary folder
  kTempWrite,   // a write to the temporary file holding the new output
  kMetadata,    // copying owner, group, mode, ACLs and attributes to the temporary file
  kRename,      // renaming the temporary file over the output
  kBackup,      // creating or filling the backup of the old contents
  kReserve,     // reserving the new size in the output before overwriting
  kOverwrite,   // a write of the new bytes over the old ones
  kTruncate,    // cutting the output to the new size
  kRestore,     // a write of the old bytes back after a failure
  kStepCount,   // not a step: the number of them
};

// Fails call number `call` (from 1) of `step` with `error` (an errno value).
struct InjectedFault {
  WriteStep step;
  int call = 1;
  int error = EIO;
};

// What replace_file must know besides the path.
struct ReplaceOptions {
  FileIdentity input;                                // the input: never written, whatever the path names by then
  std::function<void()> on_lock_wait;                // called once when another run has held the output's lock
                                                     // for lock_notice_after; the wait goes on afterwards
  std::chrono::milliseconds lock_notice_after{1000};
  std::vector<InjectedFault> faults;                 // tests only: steps that fail
  std::function<void(WriteStep)> before_step;        // tests only: runs before each step (races)
};

// The result of replace_file: whether the output holds the new bytes, how it
// was written, and the reason when it was not.
struct ReplaceResult {
  bool written = false;
  WriteStrategy strategy = WriteStrategy::kRename;
  std::string error;
};

// Writes the output at `path`: `write` is called once with a stream whose
// bytes become the new contents. The strategy follows the target: a path that
// names one of this process's descriptors (/dev/stdout, /dev/fd/N, ...) is
// written through it; pipes, terminals and devices as a stream; a regular
// file (the final target of symbolic links) by renaming a temporary file over
// it where owner, group, mode, ACLs and attributes can all be kept, else in
// place with a backup. On any failure, and on every catchable signal that
// would end the process, the old contents stay and temporary and backup files
// are removed; when even restoring fails, `error` names the backup. Runs of
// this tool on one output wait for each other (an advisory lock on POSIX, a
// byte-range lock on Windows) while one writes it in place or renames over it.
ReplaceResult replace_file(const std::filesystem::path& path, const std::function<void(std::ostream&)>& write,
                           const ReplaceOptions& options);

// Returns whether `a` and `b` name one existing file, through any spelling,
// symbolic link or hard link. False when either does not exist.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// Returns the path as one line of UTF-8 text for messages (on POSIX, its bytes
// as given): C0 and C1 control bytes and DEL appear as \n, \r, \t or \xHH; the
// C1 and bidirectional-formatting code points (U+0080-U+009F, U+061C,
// U+200E-U+200F, U+202A-U+202E, U+2066-U+2069) as \u{HHHH}; an empty path as ''.
std::string display_path(const std::filesystem::path& path);

// Makes a closed pipe (SIGPIPE) and an exceeded file size limit (SIGXFSZ) fail
// the write that met them instead of killing the process, so that they are
// reported like any write error. Does nothing on Windows, which has neither.
void ignore_write_signals();

#endif  // FDPRESERVE_FILE_IO_H_
