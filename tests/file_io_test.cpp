// Tests of file access: whole-file reading at sizes around the read chunk and
// after interruptions, replacing a file whole or not at all, and paths shown
// in messages.
#include "file_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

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

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Returns the names of the entries of `folder`, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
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

#ifndef _WIN32
extern "C" void ignore_alarm(int) {}

// A read that a signal interrupts before any byte arrived fails with EINTR;
// it must be retried. The input is a pipe whose writer waits until the reader
// has been interrupted (a timer without SA_RESTART) before writing.
TEST(ReadWholeFileTest, RetriesAReadThatASignalInterrupted) {
  const auto fifo = scratch_path("fifo");
  std::filesystem::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    std::FILE* out = std::fopen(fifo.c_str(), "wb");
    usleep(300000);  // the reader's timer fires after 50 ms
    std::fputs("A,B\n\nA->B\n", out);
    std::fclose(out);
    _exit(0);
  }
  struct sigaction action = {};
  struct sigaction previous = {};
  action.sa_handler = ignore_alarm;  // no SA_RESTART: the read returns EINTR
  sigaction(SIGALRM, &action, &previous);
  itimerval timer = {};
  timer.it_value.tv_usec = 50000;
  setitimer(ITIMER_REAL, &timer, nullptr);
  std::vector<char> bytes;
  std::string error;
  const bool read = read_whole_file(fifo, bytes, error);
  sigaction(SIGALRM, &previous, nullptr);
  int status = 0;
  waitpid(writer, &status, 0);
  std::filesystem::remove(fifo);
  EXPECT_TRUE(read) << error;
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "A,B\n\nA->B\n");
}
#endif

TEST(ReplaceFileTest, WritesWholeOutputsAcrossManyBuffers) {
  const auto folder = scratch_path("replace_large");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto path = folder / "output.txt";
  {
    std::ofstream old(path, std::ios::binary);
    old << std::string(1 << 20, 'o');  // longer than the new content
  }
  // Small pieces, single characters and names longer than the write buffer.
  std::string expected;
  const auto write = [&](std::ostream& out) {
    for (int i = 0; i < 3000; ++i) {
      const std::string piece =
          i % 1000 == 7 ? std::string(200000, static_cast<char>('a' + i % 26)) : "n" + std::to_string(i) + ", ";
      out << piece;
      out.put('\n');
    }
  };
  std::ostringstream reference;
  write(reference);
  expected = reference.str();
  const ReplaceResult result = replace_file(path, write, ReplaceOptions());
  ASSERT_TRUE(result.written) << result.error;
  EXPECT_EQ(read_bytes(path), expected);
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"output.txt"});
  std::filesystem::remove_all(folder);
}

TEST(ReplaceFileTest, AFailedWriteKeepsTheOldFileAndRemovesTheTemporary) {
  const auto folder = scratch_path("replace_fails");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto path = folder / "output.txt";
  const std::string old_content = "old bytes\n";
  const struct {
    const char* name;
    std::function<void(std::ostream&)> write;
  } cases[] = {
      {"stream fails part way",
       [](std::ostream& out) {
         out << std::string(300000, 'x');
         out.setstate(std::ios::badbit);
       }},
      {"writer throws",
       [](std::ostream& out) {
         out << std::string(300000, 'x');
         throw std::runtime_error("out of memory, say");
       }},
  };
  for (const auto& c : cases) {
    {
      std::ofstream old(path, std::ios::binary | std::ios::trunc);
      old << old_content;
    }
    std::string error;
    bool replaced = true;
    try {
      const ReplaceResult result = replace_file(path, c.write, ReplaceOptions());
      replaced = result.written;
      error = result.error;
    } catch (const std::runtime_error&) {
      replaced = false;
      error = "thrown";
    }
    EXPECT_FALSE(replaced) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(read_bytes(path), old_content) << c.name;
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"output.txt"}) << c.name;
  }
  std::filesystem::remove_all(folder);
}

TEST(DisplayPathTest, ShowsEveryPathOnOneLine) {
  const struct {
    const char* name;
    std::string path;
    std::string shown;
  } cases[] = {
      {"plain", "in.txt", "in.txt"},
      {"spaces and quotes stay", "my 'file'.txt", "my 'file'.txt"},
      {"UTF-8 stays", "f\xc3\xbcgg.txt", "f\xc3\xbcgg.txt"},
      {"empty", "", "''"},
      {"newline, CR, tab", "a\nb\rc\td", "a\\nb\\rc\\td"},
      {"escape and DEL", "\x1b[31m\x7f", "\\x1b[31m\\x7f"},
      {"other control bytes", std::string("\x01\x1f", 2), "\\x01\\x1f"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(display_path(std::filesystem::u8path(c.path)), c.shown) << c.name;
  }
}
