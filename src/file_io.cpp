// File access through C stdio, which reports the reason of a failure in errno.
// On Windows files are opened by their wide-character names, so any Unicode
// path works; on POSIX a path is the byte string it was given.
#include "file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace {

std::FILE* open_for_reading(const std::filesystem::path& path) {
#ifdef _WIN32
  return _wfopen(path.c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

}  // namespace

bool read_whole_file(const std::filesystem::path& path, std::vector<char>& bytes, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = "is a directory";
    return false;
  }
  std::FILE* file = open_for_reading(path);
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  // Read what the file size promises in one go, then whatever else there is
  // (a file that grows, or one whose size is unknown) in chunks.
  const auto size = std::filesystem::file_size(path, ec);
  bytes.clear();
  std::size_t used = 0;
  if (!ec && size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    used = std::fread(bytes.data(), 1, bytes.size(), file);
  }
  char chunk[1 << 16];
  while (!std::ferror(file) && !std::feof(file)) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
    if (got == 0) break;
    bytes.resize(used);
    bytes.insert(bytes.end(), chunk, chunk + got);
    used += got;
  }
  const bool failed = std::ferror(file) != 0;
  const int read_errno = errno;
  std::fclose(file);
  bytes.resize(used);
  if (failed) {
    error = std::strerror(read_errno);
    return false;
  }
  return true;
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  const bool same = std::filesystem::equivalent(a, b, ec);
  return !ec && same;
}

std::string display_path(const std::filesystem::path& path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}
