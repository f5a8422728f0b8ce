// File access: reading the input whole, replacing the output so that it never
// holds a part, the checks on input and output paths, and paths in messages.
// Failures are reported as a reason text rather than an exception.
#ifndef FDPRESERVE_FILE_IO_H_
#define FDPRESERVE_FILE_IO_H_

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Reads all bytes of the file at `path` into `bytes`, retrying reads that a
// signal interrupted. Returns false and sets `error` to the reason when the
// file cannot be opened or read, or is a directory. An empty file gives no
// bytes.
bool read_whole_file(const std::filesystem::path& path, std::vector<char>& bytes, std::string& error);

// Writes the file at `path` anew: `write` is called once with a stream whose
// bytes become the file's content. A regular file (the target, when `path` is
// a symbolic link to one) is replaced by renaming a complete temporary file
// `.<name>.fdpreserve-XXXXXX.tmp` of its folder over it, keeping its
// permission bits, so it holds either its old bytes or all the new ones; the
// temporary file is removed on any failure and on SIGINT, SIGTERM and SIGHUP.
// Where a rename would change what the path means or is not allowed (not a
// regular file, more than one hard link, another owner, a folder that is not
// writable) the file is written in place. Returns false and sets `error` to
// the reason when the file cannot be created, written or replaced.
bool replace_file(const std::filesystem::path& path, const std::function<void(std::ostream&)>& write,
                  std::string& error);

// Returns whether `a` and `b` name one existing file, through any spelling,
// symbolic link or hard link. False when either does not exist.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// Returns the path as one line of UTF-8 text for messages (on POSIX, its bytes
// as given): bytes below 0x20 and 0x7F appear as \n, \r, \t or \xHH, and an
// empty path as ''.
std::string display_path(const std::filesystem::path& path);

// Makes a closed pipe (SIGPIPE) and an exceeded file size limit (SIGXFSZ) fail
// the write that met them instead of killing the process, so that they are
// reported like any write error. Does nothing on Windows, which has neither.
void ignore_write_signals();

#endif  // FDPRESERVE_FILE_IO_H_
