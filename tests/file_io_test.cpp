// Tests of whole-file reading: sizes around the read chunk and the buffer the
// reported file size reserves, and the failures reported as a reason text.
#include "file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::filesystem::path scratch_path(const std::string& name) {
  return std::filesystem::path(::testing::TempDir()) / ("fdpreserve_file_io_test_" + name);
}

// Returns `size` bytes that differ from position to position, NULs included.
std::vector<char> pattern(std::size_t size) {
  std::vector<char> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
  return bytes;
}

}  // namespace

TEST(ReadWholeFileTest, ReadsEveryByteAtChunkBoundaries) {
  constexpr std::size_t kChunk = 1 << 16;
  const std::size_t sizes[] = {0, 1, kChunk - 1, kChunk, kChunk + 1, 3 * kChunk, 3 * kChunk + 7};
  const auto path = scratch_path("sizes");
  for (std::size_t size : sizes) {
    const std::vector<char> content = pattern(size);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    std::vector<char> bytes{'x'};  // stale content must not survive
    std::string error;
    ASSERT_TRUE(read_whole_file(path, bytes, error)) << size << ": " << error;
    EXPECT_EQ(bytes, content) << "size " << size;
  }
  std::filesystem::remove(path);
}

TEST(ReadWholeFileTest, ReportsWhyAFileCannotBeRead) {
  const auto missing = scratch_path("missing");
  std::filesystem::remove(missing);
  const auto folder = scratch_path("folder");
  std::filesystem::create_directories(folder);
  const struct {
    const char* name;
    std::filesystem::path path;
  } cases[] = {
      {"missing file", missing},
      {"directory", folder},
#ifdef __linux__
      {"read fails after open", "/proc/self/mem"},
#endif
  };
  for (const auto& c : cases) {
    std::vector<char> bytes;
    std::string error;
    EXPECT_FALSE(read_whole_file(c.path, bytes, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  std::filesystem::remove(folder);
}
