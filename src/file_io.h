// Whole-file reading and the checks on input and output paths, with failures
// reported as a reason text rather than an exception.
#ifndef FDPRESERVE_FILE_IO_H_
#define FDPRESERVE_FILE_IO_H_

#include <filesystem>
#include <string>
#include <vector>

// Reads all bytes of the file at `path` into `bytes`. Returns false and sets
// `error` to the reason when the file cannot be opened or read, or is a
// directory.
bool read_whole_file(const std::filesystem::path& path, std::vector<char>& bytes, std::string& error);

// Returns whether `a` and `b` name one existing file, through any spelling,
// symbolic link or hard link. False when either does not exist.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// Returns the path as UTF-8 text for messages (on POSIX, its bytes as given).
std::string display_path(const std::filesystem::path& path);

#endif  // FDPRESERVE_FILE_IO_H_
