// Tests of file access: whole-file reading at sizes around the read chunk and
// after interruptions, replacing a file whole or not at all with a fault in
// every step, metadata kept, and paths shown in messages.
#include "file_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "test_util.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <csignal>

#include "windows_cleanup.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

std::filesystem::path scratch_path(const std::string& name) {
  return scratch_folder(::testing::TempDir(), "fdpreserve_file_io_test_" + name);
}

// Returns `size` bytes that differ from position to position, NULs included.
std::vector<char> pattern(std::size_t size) {
  std::vector<char> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
  return bytes;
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
  EXPECT_EQ(read_file(path), expected);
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
    EXPECT_EQ(read_file(path), old_content) << c.name;
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"output.txt"}) << c.name;
  }
  std::filesystem::remove_all(folder);
}

namespace {

// A lock on a whole file taken the way another run of the tool takes it, on
// a handle of its own; dropping it closes the handle.
class OtherRunsLock {
 public:
  explicit OtherRunsLock(const std::filesystem::path& path) {
#ifdef _WIN32
    handle_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    OVERLAPPED whole = {};
    held_ = handle_ != INVALID_HANDLE_VALUE &&
            LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole) != 0;
#else
    fd_ = ::open(path.c_str(), O_RDWR);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
#endif
  }
  ~OtherRunsLock() { drop(); }
  OtherRunsLock(const OtherRunsLock&) = delete;
  OtherRunsLock& operator=(const OtherRunsLock&) = delete;

  bool held() const { return held_; }
  void drop() {
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
#else
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
#endif
  }

 private:
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
#endif
  bool held_ = false;
};

}  // namespace

// Another run holds the output's lock: this one writes nothing until it is
// let go, says once (after the notice delay, set tiny here) that it waits,
// and then writes its whole output. For both ways a file is replaced.
TEST(ReplaceFileTest, ARunWaitsForTheLockOfAnotherAndSaysSo) {
  const struct {
    const char* name;
    bool linked;  // a second hard link: written in place
  } cases[] = {{"renamed over", false}, {"written in place", true}};
  for (const auto& c : cases) {
    const auto folder = scratch_path("lock_wait");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto path = folder / "output.txt";
    const std::string old_bytes(100000, 'o');
    const std::string new_bytes(150000, 'N');
    {
      std::ofstream old(path, std::ios::binary);
      old << old_bytes;
    }
    if (c.linked) std::filesystem::create_hard_link(path, folder / "other.txt");
    OtherRunsLock other(path);
    ASSERT_TRUE(other.held()) << c.name;

    std::mutex mutex;
    std::condition_variable noticed_changed;
    int notices = 0;
    ReplaceOptions options;
    options.lock_notice_after = std::chrono::milliseconds(20);
    options.on_lock_wait = [&] {
      std::lock_guard<std::mutex> hold(mutex);
      ++notices;
      noticed_changed.notify_all();
    };
    ReplaceResult result;
    std::thread run([&] { result = replace_file(path, [&](std::ostream& out) { out << new_bytes; }, options); });
    bool noticed = false;
    {
      std::unique_lock<std::mutex> hold(mutex);
      noticed = noticed_changed.wait_for(hold, std::chrono::seconds(20), [&] { return notices > 0; });
    }
    EXPECT_TRUE(noticed) << c.name;
    EXPECT_EQ(read_file(path) == old_bytes, true) << c.name << ": written while another run held the lock";
    other.drop();
    run.join();
    EXPECT_TRUE(result.written) << c.name << ": " << result.error;
    EXPECT_EQ(read_file(path) == new_bytes, true) << c.name;
    EXPECT_EQ(notices, 1) << c.name;
    std::filesystem::remove_all(folder);
  }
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

TEST(DisplayPathTest, EscapesWhatATerminalWouldObeyOrReorder) {
  const struct {
    const char* name;
    std::string path;
    std::string shown;
  } cases[] = {
#ifndef _WIN32
      // Bytes that are not UTF-8 exist only in POSIX names.
      {"C1 byte CSI alone", "a\x9b"
                            "31mb",
       "a\\x9b31mb"},
      {"every byte of invalid UTF-8", "\x80\xff\xc3", "\\x80\\xff\\xc3"},
      {"overlong encoding is not UTF-8", "\xc0\xaf", "\\xc0\\xaf"},
#endif
      {"U+009B as UTF-8", "a\xc2\x9b"
                          "b",
       "a\\u{009b}b"},
      {"right-to-left override", "evil\xe2\x80\xae"
                                 "txt.exe",
       "evil\\u{202e}txt.exe"},
      {"isolates and marks", "\xe2\x81\xa6\xe2\x80\x8f\xd8\x9c", "\\u{2066}\\u{200f}\\u{061c}"},
      {"line separator", "a\xe2\x80\xa8"
                         "b",
       "a\\u{2028}b"},
      {"letters whose bytes fall in 0x80-0x9f stay", "\xc5\x90\xc3\x9c", "\xc5\x90\xc3\x9c"},
      {"a four-byte letter stays", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
  };
  for (const auto& c : cases) {
    try {
      EXPECT_EQ(display_path(std::filesystem::u8path(c.path)), c.shown) << c.name;
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.name << ": " << e.what();
    }
  }
}

#ifdef __linux__
namespace {

// What must not change about an output besides its bytes: owner, group,
// mode, inode, link count and every extended attribute (the ACL among them,
// as system.posix_acl_access).
struct Metadata {
  uid_t owner;
  gid_t group;
  mode_t mode;
  ino_t inode;
  nlink_t links;
  std::map<std::string, std::string> attributes;
  bool operator==(const Metadata& o) const {
    return owner == o.owner && group == o.group && mode == o.mode && inode == o.inode && links == o.links &&
           attributes == o.attributes;
  }
};

std::ostream& operator<<(std::ostream& out, const Metadata& m) {
  out << "owner " << m.owner << " group " << m.group << " mode " << std::oct << m.mode << std::dec << " inode "
      << m.inode << " links " << m.links;
  for (const auto& [name, value] : m.attributes) out << " " << name << "=" << value.size() << " bytes";
  return out;
}

Metadata metadata_of(const std::filesystem::path& path) {
  struct stat st = {};
  stat(path.c_str(), &st);
  Metadata m{st.st_uid, st.st_gid, st.st_mode, st.st_ino, st.st_nlink, {}};
  std::string names(4096, '\0');
  const ssize_t size = listxattr(path.c_str(), &names[0], names.size());
  for (ssize_t start = 0; start < size; start += static_cast<ssize_t>(std::strlen(names.c_str() + start)) + 1) {
    const char* name = names.c_str() + start;
    std::string value(4096, '\0');
    const ssize_t length = getxattr(path.c_str(), name, &value[0], value.size());
    value.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
    m.attributes[name] = value;
  }
  return m;
}

// Returns the names in `folder` that the tool's temporary and backup files have.
std::vector<std::string> leftovers_in(const std::filesystem::path& folder) {
  std::vector<std::string> left;
  for (const std::string& name : names_in(folder)) {
    if (name.find(".fdpreserve-") != std::string::npos) left.push_back(name);
  }
  return left;
}

// A scratch folder for the output and another one as TMPDIR, so that a
// backup made there is seen (and TMPDIR is put back afterwards).
class OutputScratch {
 public:
  explicit OutputScratch(const std::string& name)
      : folder_(scratch_path(name)), tmpdir_(scratch_path(name + "_tmpdir")) {
    std::filesystem::remove_all(folder_);
    std::filesystem::remove_all(tmpdir_);
    std::filesystem::create_directories(folder_);
    std::filesystem::create_directories(tmpdir_);
    const char* previous = std::getenv("TMPDIR");
    had_tmpdir_ = previous != nullptr;
    if (had_tmpdir_) previous_tmpdir_ = previous;
    setenv("TMPDIR", tmpdir_.c_str(), 1);
  }
  ~OutputScratch() {
    if (had_tmpdir_) {
      setenv("TMPDIR", previous_tmpdir_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    std::filesystem::remove_all(folder_);
    std::filesystem::remove_all(tmpdir_);
  }
  OutputScratch(const OutputScratch&) = delete;
  OutputScratch& operator=(const OutputScratch&) = delete;
  const std::filesystem::path& folder() const { return folder_; }
  const std::filesystem::path& tmpdir() const { return tmpdir_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path tmpdir_;
  bool had_tmpdir_ = false;
  std::string previous_tmpdir_;
};

std::string as_text(const std::vector<char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

enum class OutputShape { kSingleName, kHardLinked };

}  // namespace

// Every step of both strategies fails once (and some twice): the old output
// keeps its bytes, inode, links, mode and attributes, and no temporary or
// backup file stays, in the output's folder or in TMPDIR; or, when even the
// restore fails, the message names the backup, which holds the old bytes.
// Steps that have a way around (a temporary file or a backup beside the
// output refused, a rename refused, metadata that cannot be copied) must take
// it and succeed.
TEST(ReplaceFileTest, AFaultInAnyStepKeepsTheOldOutput) {
  // Several buffers of each, so that the Nth write falls inside a copy.
  const std::string old_bytes = as_text(pattern(200000));
  const std::string new_small = std::string(150000, 'n');
  const std::string new_large = std::string(300000, 'N');
  using S = WriteStep;
  const struct {
    const char* name;
    OutputShape shape;
    std::string new_bytes;
    std::vector<InjectedFault> faults;
    bool written;
    WriteStrategy strategy;
    const char* message;  // part of the message; "" for none
  } cases[] = {
      {"rename: temporary file refused beside, made in TMPDIR and written in place", OutputShape::kSingleName,
       new_large, {{S::kTempCreate, 1, EACCES}}, true, WriteStrategy::kInPlace, ""},
      {"in place: temporary file refused beside, made in TMPDIR", OutputShape::kHardLinked, new_small,
       {{S::kTempCreate, 1, EROFS}}, true, WriteStrategy::kInPlace, ""},
      {"temporary file refused beside and in TMPDIR", OutputShape::kSingleName, new_large,
       {{S::kTempCreate, 1, EACCES}, {S::kTempCreate, 2, ENOSPC}}, false, WriteStrategy::kRename,
       "Permission denied"},
      {"temporary file on a full disk: no other folder tried", OutputShape::kHardLinked, new_large,
       {{S::kTempCreate, 1, ENOSPC}}, false, WriteStrategy::kInPlace, "No space left on device"},
      {"rename: first write of the temporary file", OutputShape::kSingleName, new_large, {{S::kTempWrite, 1, ENOSPC}}, false,
       WriteStrategy::kRename, "No space left on device"},
      {"rename: a later write of the temporary file", OutputShape::kSingleName, new_large, {{S::kTempWrite, 3, EFBIG}},
       false, WriteStrategy::kRename, "File too large"},
      {"rename: the rename fails", OutputShape::kSingleName, new_large, {{S::kRename, 1, EIO}}, false,
       WriteStrategy::kRename, "Input/output error"},
      {"rename refused: written in place", OutputShape::kSingleName, new_small, {{S::kRename, 1, EBUSY}}, true,
       WriteStrategy::kInPlace, ""},
      {"metadata cannot be copied: written in place", OutputShape::kSingleName, new_large, {{S::kMetadata, 1, EPERM}}, true,
       WriteStrategy::kInPlace, ""},
      {"in place: write of the temporary file", OutputShape::kHardLinked, new_large, {{S::kTempWrite, 2, ENOSPC}}, false,
       WriteStrategy::kInPlace, "No space left on device"},
      {"in place: backup beside refused, made in TMPDIR", OutputShape::kHardLinked, new_large, {{S::kBackup, 1, EACCES}},
       true, WriteStrategy::kInPlace, ""},
      {"in place: backup write fails beside, made in TMPDIR", OutputShape::kHardLinked, new_large,
       {{S::kBackup, 2, ENOSPC}}, true, WriteStrategy::kInPlace, ""},
      {"in place: no backup anywhere", OutputShape::kHardLinked, new_large, {{S::kBackup, 1, EACCES}, {S::kBackup, 2, EROFS}},
       false, WriteStrategy::kInPlace, "no copy of the old output could be made"},
      {"in place: the reserve", OutputShape::kHardLinked, new_large, {{S::kReserve, 1, ENOSPC}}, false,
       WriteStrategy::kInPlace, "No space left on device"},
      {"in place: first overwrite", OutputShape::kHardLinked, new_large, {{S::kOverwrite, 1, EIO}}, false,
       WriteStrategy::kInPlace, "Input/output error"},
      {"in place: a later overwrite", OutputShape::kHardLinked, new_large, {{S::kOverwrite, 3, EIO}}, false,
       WriteStrategy::kInPlace, "Input/output error"},
      {"in place: overwrite of a shorter output", OutputShape::kHardLinked, new_small, {{S::kOverwrite, 2, EIO}}, false,
       WriteStrategy::kInPlace, "Input/output error"},
      {"in place: the truncate", OutputShape::kHardLinked, new_small, {{S::kTruncate, 1, EIO}}, false,
       WriteStrategy::kInPlace, "Input/output error"},
      {"in place from a refused rename: overwrite", OutputShape::kSingleName, new_large,
       {{S::kRename, 1, EXDEV}, {S::kOverwrite, 2, EIO}}, false, WriteStrategy::kInPlace, "Input/output error"},
  };
  for (const auto& c : cases) {
    OutputScratch scratch("faults");
    const auto path = scratch.folder() / "output.txt";
    write_file(path, old_bytes);
    if (c.shape == OutputShape::kHardLinked) std::filesystem::create_hard_link(path, scratch.folder() / "other.txt");
    const Metadata before = metadata_of(path);
    ReplaceOptions options;
    options.faults = c.faults;
    // In pieces, so that the temporary file takes several writes.
    const auto write = [&](std::ostream& out) {
      for (std::size_t at = 0; at < c.new_bytes.size(); at += 10000) out << c.new_bytes.substr(at, 10000);
    };
    const ReplaceResult result = replace_file(path, write, options);
    EXPECT_EQ(result.written, c.written) << c.name << ": " << result.error;
    EXPECT_EQ(result.strategy, c.strategy) << c.name;
    EXPECT_NE(result.error.find(c.message), std::string::npos) << c.name << ": " << result.error;
    EXPECT_EQ(read_file(path) == (c.written ? c.new_bytes : old_bytes), true) << c.name;
    Metadata after = metadata_of(path);
    if (c.written && c.strategy == WriteStrategy::kRename) after.inode = before.inode;
    EXPECT_EQ(after, before) << c.name;
    EXPECT_EQ(leftovers_in(scratch.folder()), std::vector<std::string>{}) << c.name;
    EXPECT_EQ(leftovers_in(scratch.tmpdir()), std::vector<std::string>{}) << c.name;
  }
}

TEST(ReplaceFileTest, AFailedRestoreNamesTheBackupThatHoldsTheOldOutput) {
  const std::string old_bytes = as_text(pattern(200000));
  for (const bool beside : {true, false}) {
    OutputScratch scratch("restore");
    const auto path = scratch.folder() / "output.txt";
    write_file(path, old_bytes);
    std::filesystem::create_hard_link(path, scratch.folder() / "other.txt");
    ReplaceOptions options;
    options.faults = {{WriteStep::kOverwrite, 2, EIO}, {WriteStep::kRestore, 1, EIO}};
    if (!beside) options.faults.push_back({WriteStep::kBackup, 1, EACCES});
    const ReplaceResult result =
        replace_file(path, [](std::ostream& out) { out << std::string(300000, 'N'); }, options);
    EXPECT_FALSE(result.written);
    const auto folder = beside ? scratch.folder() : scratch.tmpdir();
    const std::vector<std::string> left = leftovers_in(folder);
    ASSERT_EQ(left.size(), 1u) << result.error;
    EXPECT_NE(result.error.find("it is kept in " + display_path(beside ? path.parent_path() / left[0] : folder / left[0])),
              std::string::npos)
        << result.error;
    EXPECT_EQ(read_file(folder / left[0]), old_bytes);
  }
}

// The path is swapped for a link to the input while the new output is being
// written (the hook runs just before the replacement): nothing is written,
// with either strategy.
TEST(ReplaceFileTest, APathSwappedToTheInputIsRefusedAtTheReplacement) {
  for (const OutputShape shape : {OutputShape::kSingleName, OutputShape::kHardLinked}) {
    OutputScratch scratch("swap");
    const auto input = scratch.folder() / "input.txt";
    const auto path = scratch.folder() / "output.txt";
    write_file(input, "input bytes\n");
    write_file(path, "old output\n");
    if (shape == OutputShape::kHardLinked) std::filesystem::create_hard_link(path, scratch.folder() / "other.txt");
    std::vector<char> bytes;
    std::string error;
    ReplaceOptions options;
    ASSERT_TRUE(read_whole_file(input, bytes, options.input, error)) << error;
    const WriteStep swap_before = shape == OutputShape::kSingleName ? WriteStep::kRename : WriteStep::kReserve;
    options.before_step = [&](WriteStep step) {
      if (step != swap_before) return;
      std::filesystem::remove(path);
      std::filesystem::create_symlink("input.txt", path);
    };
    const ReplaceResult result = replace_file(path, [](std::ostream& out) { out << "new output\n"; }, options);
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.error, "is the input file; refusing to overwrite it");
    EXPECT_EQ(read_file(input), "input bytes\n");
    EXPECT_EQ(leftovers_in(scratch.folder()), std::vector<std::string>{});
  }
}

// A rename keeps the output only where owner, group, mode, ACL and extended
// attributes all carry over; they are compared whole before and after.
TEST(ReplaceFileTest, RenameKeepsOwnerGroupModeAclAndAttributes) {
  OutputScratch scratch("metadata");
  const auto path = scratch.folder() / "output.txt";
  write_file(path, "old\n");
  chmod(path.c_str(), 0640);
  if (setxattr(path.c_str(), "user.origin", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "this file system takes no user attributes: " << std::strerror(errno);
  }
  const std::string acl_command = "setfacl -m u:nobody:rw-,g::r-- '" + path.string() + "' 2>/dev/null";
  const bool with_acl = std::system(acl_command.c_str()) == 0;
  if (::geteuid() == 0) chown(path.c_str(), 65534, 65534);  // another user's file: root can keep it theirs
  const Metadata before = metadata_of(path);
  const ReplaceResult result = replace_file(path, [](std::ostream& out) { out << "new\n"; }, ReplaceOptions());
  ASSERT_TRUE(result.written) << result.error;
  EXPECT_EQ(result.strategy, WriteStrategy::kRename);
  Metadata after = metadata_of(path);
  EXPECT_NE(after.inode, before.inode);
  after.inode = before.inode;
  EXPECT_EQ(after, before);
  EXPECT_EQ(read_file(path), "new\n");
  if (!with_acl) GTEST_SKIP() << "setfacl (package acl) is missing: the ACL was not part of the comparison";
  EXPECT_EQ(before.attributes.count("system.posix_acl_access"), 1u);
}
#endif

#ifdef __linux__
// A folder's default ACL gives every new file an ACL: the temporary file must
// lose it again, since the output it replaces has none.
TEST(ReplaceFileTest, RenameAddsNoAclTheOutputLacked) {
  OutputScratch scratch("default_acl");
  const std::string command = "setfacl -d -m u:nobody:rw- '" + scratch.folder().string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "setfacl (package acl) is missing or ACLs are off here";
  const auto path = scratch.folder() / "output.txt";
  write_file(path, "old\n");
  const std::string strip = "setfacl -b '" + path.string() + "'";
  ASSERT_EQ(std::system(strip.c_str()), 0);
  const Metadata before = metadata_of(path);
  ASSERT_EQ(before.attributes.count("system.posix_acl_access"), 0u);
  const ReplaceResult result = replace_file(path, [](std::ostream& out) { out << "new\n"; }, ReplaceOptions());
  ASSERT_TRUE(result.written) << result.error;
  Metadata after = metadata_of(path);
  after.inode = before.inode;
  EXPECT_EQ(after, before);
}
#endif

#ifdef _WIN32
namespace {

// Points the temporary folder (TMP and TEMP, which GetTempPathW reads) at
// `folder` while it lives, so that a backup or temporary file there is seen.
class TemporaryFolderAt {
 public:
  explicit TemporaryFolderAt(const std::filesystem::path& folder) {
    for (int k = 0; k < 2; ++k) {
      std::wstring value(32768, L'\0');
      const DWORD size = GetEnvironmentVariableW(kNames[k], &value[0], static_cast<DWORD>(value.size()));
      had_[k] = size > 0 && size < value.size();
      value.resize(had_[k] ? size : 0);
      previous_[k] = value;
      SetEnvironmentVariableW(kNames[k], (folder.native() + L"\\").c_str());
    }
  }
  ~TemporaryFolderAt() {
    for (int k = 0; k < 2; ++k) SetEnvironmentVariableW(kNames[k], had_[k] ? previous_[k].c_str() : nullptr);
  }
  TemporaryFolderAt(const TemporaryFolderAt&) = delete;
  TemporaryFolderAt& operator=(const TemporaryFolderAt&) = delete;

 private:
  static constexpr const wchar_t* kNames[2] = {L"TMP", L"TEMP"};
  std::wstring previous_[2];
  bool had_[2] = {false, false};
};

// Returns the names in `folder` that the tool's temporary and backup files have.
std::vector<std::string> leftovers_in(const std::filesystem::path& folder) {
  std::vector<std::string> left;
  for (const std::string& name : names_in(folder)) {
    if (name.find(".fdpreserve-") != std::string::npos) left.push_back(name);
  }
  return left;
}

}  // namespace

// The Windows file layer, step by step: a fault in each step of the rename
// and of the in-place write (a second hard link) keeps the old output's bytes
// and leaves no temporary or backup file, beside it or in the temporary
// folder; a temporary file or a backup refused beside the output is made in
// the temporary folder (the output then written in place); with no backup
// anywhere nothing is written; a failed restore names the backup, which holds
// the old bytes.
TEST(ReplaceFileTest, AFaultInAnyStepKeepsTheOldOutputOnWindows) {
  const std::string old_bytes(200000, 'o');
  const std::string new_bytes(300000, 'N');
  using S = WriteStep;
  const struct {
    const char* name;
    bool linked;
    std::vector<InjectedFault> faults;
    bool written;
    bool restore_fails;
    const char* message;                // part of the message; "" for none
    bool temporary_elsewhere = false;  // the temporary file is made in the temporary folder and written in place
  } cases[] = {
      {"temporary file refused beside, made in the temporary folder and written in place", false,
       {{S::kTempCreate, 1, EACCES}}, true, false, "", true},
      {"in place: temporary file refused beside, made in the temporary folder", true, {{S::kTempCreate, 1, EROFS}},
       true, false, "", true},
      {"temporary file refused beside and in the temporary folder", false,
       {{S::kTempCreate, 1, EACCES}, {S::kTempCreate, 2, ENOSPC}}, false, false, "Permission denied"},
      {"temporary file on a full disk: no other folder tried", true, {{S::kTempCreate, 1, ENOSPC}}, false, false,
       "No space left"},
      {"rename: temporary file write", false, {{S::kTempWrite, 2, ENOSPC}}, false, false, "No space left"},
      {"rename: the rename", false, {{S::kRename, 1, EIO}}, false, false, ""},
      {"in place: temporary file write", true, {{S::kTempWrite, 1, ENOSPC}}, false, false, "No space left"},
      {"in place: backup beside refused, made in the temporary folder", true, {{S::kBackup, 1, EACCES}}, true, false,
       ""},
      {"in place: a backup write fails beside, made in the temporary folder", true, {{S::kBackup, 2, ENOSPC}}, true,
       false, ""},
      {"in place: no backup anywhere", true, {{S::kBackup, 1, EACCES}, {S::kBackup, 2, EROFS}}, false, false,
       "no copy of the old output could be made"},
      {"in place: the reserve", true, {{S::kReserve, 1, ENOSPC}}, false, false, ""},
      {"in place: an overwrite", true, {{S::kOverwrite, 2, EIO}}, false, false, ""},
      {"in place: the truncate", true, {{S::kTruncate, 1, EIO}}, false, false, ""},
      {"in place: overwrite and restore", true, {{S::kOverwrite, 2, EIO}, {S::kRestore, 1, EIO}}, false, true,
       "it is kept in"},
  };
  for (const auto& c : cases) {
    const auto folder = scratch_path("windows_faults");
    const auto temporary = scratch_path("windows_faults_tmp");
    for (const auto& f : {folder, temporary}) {
      std::filesystem::remove_all(f);
      std::filesystem::create_directories(f);
    }
    TemporaryFolderAt temporary_folder(temporary);
    const auto path = folder / "output.txt";
    {
      std::ofstream old(path, std::ios::binary);
      old << old_bytes;
    }
    if (c.linked) std::filesystem::create_hard_link(path, folder / "other.txt");
    ReplaceOptions options;
    options.faults = c.faults;
    std::vector<std::string> temporary_while_writing;
    options.before_step = [&](WriteStep step) {
      if (step == WriteStep::kReserve) temporary_while_writing = leftovers_in(temporary);
    };
    const auto write = [&](std::ostream& out) {
      for (std::size_t at = 0; at < new_bytes.size(); at += 10000) out << new_bytes.substr(at, 10000);
    };
    const ReplaceResult result = replace_file(path, write, options);
    EXPECT_EQ(result.written, c.written) << c.name << ": " << result.error;
    const bool in_place = c.linked || c.temporary_elsewhere;
    EXPECT_EQ(result.strategy, in_place ? WriteStrategy::kInPlace : WriteStrategy::kRename) << c.name;
    if (c.temporary_elsewhere) {
      ASSERT_EQ(temporary_while_writing.size(), 1u) << c.name;
      EXPECT_NE(temporary_while_writing[0].find(".tmp"), std::string::npos) << c.name;
    }
    EXPECT_NE(result.error.find(c.message), std::string::npos) << c.name << ": " << result.error;
    EXPECT_EQ(leftovers_in(temporary), std::vector<std::string>{}) << c.name;
    const std::vector<std::string> left = leftovers_in(folder);
    if (c.restore_fails) {
      ASSERT_EQ(left.size(), 1u) << c.name;
      EXPECT_EQ(read_file(folder / left[0]), old_bytes) << c.name;
    } else {
      EXPECT_EQ(read_file(path) == (c.written ? new_bytes : old_bytes), true) << c.name;
      EXPECT_EQ(left, std::vector<std::string>{}) << c.name;
    }
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(temporary);
  }
}

namespace {

// The exit code of a process that closing its console ended (STATUS_CONTROL_C_EXIT).
constexpr DWORD kEndedByConsole = 0xC000013A;
// The exit code of a process that a signal with its default action ended.
constexpr DWORD kEndedBySignal = 3;

// How long a step that holds the handler back lets it try to run (a pause
// that a handler which does not wait would outlast; nothing is timed).
constexpr DWORD kHandlerPause = 200;

// Delivers the console-window-closed event as Windows does: to the handler
// on a thread of its own, then ends the process once the handler returns.
DWORD WINAPI close_the_console(void*) {
  undo_on_console_event(CTRL_CLOSE_EVENT);
  TerminateProcess(GetCurrentProcess(), kEndedByConsole);
  return 0;
}

// Delivers Ctrl+Break as the C runtime does: SIGBREAK, on a thread of its own.
DWORD WINAPI press_ctrl_break(void*) {
  std::raise(SIGBREAK);
  return 0;
}

// Replaces `path` with `new_bytes`, with `temporary` as the temporary folder,
// failing `faults`, and runs `end_process` on a thread of its own before call
// `call` of `step`. Where that step runs outside the phase that holds the
// handlers back, the step waits for it, and it ends the process at once;
// inside it, the replacement goes on after a pause until the handler may run.
// Never returns unless the step is never reached.
void replace_until_the_process_ends(const std::filesystem::path& path, const std::filesystem::path& temporary,
                                    const std::string& new_bytes, WriteStep step, int call,
                                    const std::vector<InjectedFault>& faults, LPTHREAD_START_ROUTINE end_process) {
  TemporaryFolderAt temporary_folder(temporary);
  ReplaceOptions options;
  options.faults = faults;
  HANDLE ending = nullptr;
  int calls = 0;
  options.before_step = [&](WriteStep now) {
    if (now != step || ++calls != call) return;
    SRWLOCK& phase = windows_cleanup_record().phase;
    const bool held = TryAcquireSRWLockExclusive(&phase) == 0;
    if (!held) ReleaseSRWLockExclusive(&phase);
    ending = CreateThread(nullptr, 0, end_process, nullptr, 0, nullptr);
    // Inside the phase the handler must wait for it: the pause gives one
    // that does not the time to end the process in the middle of the step.
    WaitForSingleObject(ending, held ? kHandlerPause : INFINITE);
  };
  replace_file(path, [&](std::ostream& out) {
    for (std::size_t at = 0; at < new_bytes.size(); at += 10000) out << new_bytes.substr(at, 10000);
  }, options);
  if (ending != nullptr) WaitForSingleObject(ending, INFINITE);
}

}  // namespace

// Closing the console window (or logging off, or shutting down) and Ctrl+Break
// while the output is replaced, at each step, in a child process: the
// handler removes the temporary and backup files, beside the output and in
// the temporary folder, and the output holds the old bytes or, where the
// event came while the old bytes were being overwritten, the whole new output
// once the overwrite (or the restore after a failed one) has ended; never a
// mix. Windows runs these handlers on a thread of their own; wine delivers
// no console event, so the test runs them that way itself.
TEST(ReplaceFileTest, AConsoleEventKeepsAWholeOutputAndRemovesTheFiles) {
  const std::string old_bytes(200000, 'o');
  const std::string new_bytes(300000, 'N');
  using S = WriteStep;
  const struct {
    const char* name;
    LPTHREAD_START_ROUTINE end_process;
    DWORD exit_code;
  } endings[] = {
      {"console closed", close_the_console, kEndedByConsole},
      {"Ctrl+Break", press_ctrl_break, kEndedBySignal},
  };
  const struct {
    const char* name;
    bool linked;
    WriteStep step;  // the event comes before call `call` of this step
    int call;
    std::vector<InjectedFault> faults;
    bool new_output;  // whether the output ends with the new bytes
  } cases[] = {
      {"while the temporary file is written", false, S::kTempWrite, 2, {}, false},
      {"just before the rename", false, S::kRename, 1, {}, false},
      {"while the backup is filled", true, S::kBackup, 3, {}, false},
      {"while the backup is filled, the temporary file in the temporary folder", false, S::kBackup, 3,
       {{S::kTempCreate, 1, EACCES}}, false},
      {"at the reserve", true, S::kReserve, 1, {}, true},
      {"in the middle of the overwrite", true, S::kOverwrite, 2, {}, true},
      {"in the middle of an overwrite that then fails", true, S::kOverwrite, 2, {{S::kOverwrite, 3, EIO}}, false},
      {"in the middle of the restore", true, S::kRestore, 2, {{S::kOverwrite, 2, EIO}}, false},
  };
  for (const auto& e : endings) {
    for (const auto& c : cases) {
      const std::string name = std::string(e.name) + ", " + c.name;
      // Not scratch_path: the death test's child runs this body again in a
      // process of its own, and must find the folders the parent checks.
      const auto folder = std::filesystem::path(::testing::TempDir()) / "fdpreserve_file_io_test_windows_console";
      const std::filesystem::path temporary = folder.string() + "_tmp";
      for (const auto& f : {folder, temporary}) {
        std::filesystem::remove_all(f);
        std::filesystem::create_directories(f);
      }
      const auto path = folder / "output.txt";
      write_file(path, old_bytes);
      if (c.linked) std::filesystem::create_hard_link(path, folder / "other.txt");
      // Only the child points the temporary folder elsewhere: it starts with
      // the parent's environment, where the scratch folders are found.
      EXPECT_EXIT(replace_until_the_process_ends(path, temporary, new_bytes, c.step, c.call, c.faults, e.end_process),
                  ::testing::ExitedWithCode(static_cast<int>(e.exit_code)), "")
          << name;
      const std::string& expected = c.new_output ? new_bytes : old_bytes;
      EXPECT_EQ(read_file(path) == expected, true) << name << ": " << read_file(path).size() << " bytes";
      const std::vector<std::string> names =
          c.linked ? std::vector<std::string>{"other.txt", "output.txt"} : std::vector<std::string>{"output.txt"};
      EXPECT_EQ(names_in(folder), names) << name;
      if (c.linked) {
        EXPECT_EQ(read_file(folder / "other.txt") == expected, true) << name;
      }
      EXPECT_EQ(names_in(temporary), std::vector<std::string>{}) << name;
      std::filesystem::remove_all(folder);
      std::filesystem::remove_all(temporary);
    }
  }
}
#endif
