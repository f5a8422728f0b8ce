// File access through C stdio, which reports the reason of a failure in errno.
// On Windows files are opened by their wide-character names, so any Unicode
// path works; on POSIX a path is the byte string it was given.
#include "file_io.h"

#include <algorithm>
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
  const auto size = std::filesystem::file_size(path, ec);
  bytes.clear();
  if (!ec) bytes.reserve(static_cast<std::size_t>(size));
  constexpr std::size_t kChunk = 1 << 16;
  std::size_t used = 0;
  for (;;) {
    if (used > 0 && used == bytes.capacity()) {
      // The buffer is full, usually because the file had the size it reported.
      // Growing it just to meet the end of the file would copy the whole input
      // and double the peak memory, so look for one more byte first.
      const int c = std::fgetc(file);
      if (c == EOF) break;
      bytes.resize(used + 1);
      bytes[used++] = static_cast<char>(c);
    }
    if (bytes.size() < used + kChunk) bytes.resize(std::max(used + kChunk, bytes.capacity()));
    const std::size_t got = std::fread(bytes.data() + used, 1, bytes.size() - used, file);
    used += got;
    if (got == 0) break;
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
