// Tests of the run sequence in-process: each scenario runs run_tool in a
// scratch folder and compares the exit status, both console streams and the
// whole folder afterwards (every file's name and bytes), so a file created,
// truncated or left behind by a run is caught.
#include "tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_util.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// File name -> bytes; a folder as "name/" -> "", a symbolic link as
// name -> "-> target".
using Folder = std::map<std::string, std::string>;

const std::string kExample = "A, B\nB, C\n\nA -> B\n";
const std::string kExampleOutput = "A, B\r\nB, C\r\n\r\nA -> B\r\n\r\nfuggosegorzo";
const std::string kPrecious = "keep me\n";

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Returns every entry of `dir` below it, recursively, with its bytes. A
// symbolic link is listed as "-> target", so a link replaced by a file shows.
Folder list_folder(const fs::path& dir) {
  Folder folder;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().lexically_relative(dir).generic_string();
    if (entry.is_symlink()) {
      folder[name] = "-> " + fs::read_symlink(entry.path()).generic_string();
    } else if (entry.is_directory()) {
      folder[name + "/"] = "";
    } else {
      folder[name] = read_file(entry.path());
    }
  }
  return folder;
}

// A scratch folder that is the current directory while the object lives, so
// scenarios use relative paths and messages name them as given.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name)
      : path_(scratch_folder(::testing::TempDir(), "fdpreserve_tool_test_" + name)), previous_(fs::current_path()) {
    fs::remove_all(path_);
    fs::create_directories(path_);
    fs::current_path(path_);
  }
  ~ScratchFolder() {
    fs::current_path(previous_);
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  fs::path previous_;
};

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

RunResult run(const std::vector<std::string>& args) {
  std::vector<fs::path> paths;
  for (const std::string& arg : args) paths.push_back(fs::u8path(arg));
  std::ostringstream out;
  std::ostringstream err;
  const int status = run_tool(paths, out, err);
  return RunResult{status, out.str(), err.str()};
}

// One scenario: files to create, the arguments, and what must hold after.
struct Scenario {
  const char* name;
  Folder before;
  std::vector<std::string> args;
  int status;
  std::string out_prefix;  // standard output starts with this
  std::string err_prefix;  // standard error starts with this; one line unless usage
  Folder after;            // the whole folder after the run
};

// Runs each scenario in its own scratch folder.
void run_scenarios(const std::vector<Scenario>& scenarios) {
  for (const Scenario& s : scenarios) {
    ScratchFolder scratch(s.name);
    for (const auto& [name, bytes] : s.before) {
      if (name.back() == '/') {
        fs::create_directories(name);
      } else if (starts_with(bytes, "-> ")) {
        fs::create_symlink(bytes.substr(3), name);
      } else {
        write_file(fs::u8path(name), bytes);
      }
    }
    const RunResult r = run(s.args);
    EXPECT_EQ(r.status, s.status) << s.name << ": " << r.err;
    EXPECT_TRUE(starts_with(r.out, s.out_prefix)) << s.name << ": standard output [" << r.out << "]";
    if (s.out_prefix.empty()) {
      EXPECT_EQ(r.out, "") << s.name;
    }
    EXPECT_TRUE(starts_with(r.err, s.err_prefix)) << s.name << ": standard error [" << r.err << "]";
    if (s.err_prefix.empty()) {
      EXPECT_EQ(r.err, "") << s.name;
    }
    if (r.status == kExitFailure) {
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << s.name << ": message of more than one line";
    }
    EXPECT_EQ(list_folder(scratch.path()), s.after) << s.name;
  }
}

}  // namespace

TEST(RunToolTest, CommandLine) {
  const Folder input{{"input.txt", kExample}};
  run_scenarios({
      {"no arguments", input, {}, kExitUsage, "", "usage: fdpreserve [--explain] INPUT OUTPUT\n", input},
      {"one argument", input, {"input.txt"}, kExitUsage, "", "usage: fdpreserve [--explain] INPUT OUTPUT\n", input},
      {"--help", input, {"--help"}, kExitOk, "usage: fdpreserve [--explain] INPUT OUTPUT\n", "", input},
      {"-h", input, {"-h"}, kExitOk, "usage: fdpreserve [--explain] INPUT OUTPUT\n", "", input},
      {"--version", input, {"--version"}, kExitOk, "fdpreserve 1.", "", input},
      {"--help among more arguments is a file name",
       input,
       {"input.txt", "--help"},
       kExitOk,
       "",
       "",
       {{"input.txt", kExample}, {"--help", kExampleOutput}}},
      // `fdpreserve *.txt` with three files would write the first's result
      // over the second: a third operand is refused and nothing is written.
      {"three operands",
       {{"a.txt", kExample}, {"b.txt", kPrecious}, {"c.txt", kPrecious}},
       {"a.txt", "b.txt", "c.txt"},
       kExitUsage,
       "",
       "usage: fdpreserve [--explain] INPUT OUTPUT\n",
       {{"a.txt", kExample}, {"b.txt", kPrecious}, {"c.txt", kPrecious}}},
      {"four operands, the output new",
       input,
       {"input.txt", "output.txt", "x.txt", "y.txt"},
       kExitUsage,
       "",
       "usage: fdpreserve [--explain] INPUT OUTPUT\n",
       input},
      {"--explain writes the same output and the report",
       input,
       {"--explain", "input.txt", "output.txt"},
       kExitOk,
       "Input diagnostics: none\n",
       "",
       {{"input.txt", kExample}, {"output.txt", kExampleOutput}}},
      {"--explain with one operand", input, {"--explain", "input.txt"}, kExitUsage, "",
       "usage: fdpreserve [--explain] INPUT OUTPUT\n", input},
      {"--explain with three operands", input, {"--explain", "input.txt", "output.txt", "x.txt"}, kExitUsage, "",
       "usage: fdpreserve [--explain] INPUT OUTPUT\n", input},
  });
}

TEST(RunToolTest, HelpThatCannotBeWrittenIsAFailure) {
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  std::ostringstream err;
  EXPECT_EQ(run_tool({"--help"}, out, err), kExitFailure);
  EXPECT_EQ(err.str(), "fdpreserve: standard output: write error\n");
  err.str("");
  EXPECT_EQ(run_tool({"--version"}, out, err), kExitFailure);
  EXPECT_EQ(err.str(), "fdpreserve: standard output: write error\n");
}

TEST(RunToolTest, InputFailuresTouchNoFile) {
  const Folder input{{"input.txt", kExample}};
  const Folder input_and_output{{"input.txt", kExample}, {"output.txt", kPrecious}};
  const Folder with_folder{{"input.txt", kExample}, {"output.txt", kPrecious}, {"folder/", ""}};
  run_scenarios({
      {"missing input", input, {"missing.txt", "output.txt"}, kExitFailure, "", "fdpreserve: missing.txt: ", input},
      {"missing input, existing output",
       input_and_output,
       {"missing.txt", "output.txt"},
       kExitFailure,
       "",
       "fdpreserve: missing.txt: ",
       input_and_output},
      {"directory as input",
       with_folder,
       {"folder", "output.txt"},
       kExitFailure,
       "",
       "fdpreserve: folder: is a directory\n",
       with_folder},
      {"path through a file",
       input_and_output,
       {"input.txt/inside", "output.txt"},
       kExitFailure,
       "",
       "fdpreserve: input.txt/inside: ",
       input_and_output},
      {"empty path", input_and_output, {"", "output.txt"}, kExitFailure, "", "fdpreserve: '': ", input_and_output},
      {"control characters are escaped",
       input_and_output,
       {"a\nb\rc\td\x1b"
        "e\x7f.txt",
        "output.txt"},
       kExitFailure,
       "",
       "fdpreserve: a\\nb\\rc\\td\\x1be\\x7f.txt: ",
       input_and_output},
      {"C1 and bidirectional controls are escaped",
       input_and_output,
       {"a\xc2\x9b"
        "2J\xe2\x80\xae"
        "txt.exe",
        "output.txt"},
       kExitFailure,
       "",
       "fdpreserve: a\\u{009b}2J\\u{202e}txt.exe: ",
       input_and_output},
#ifndef _WIN32
      // A name that is not UTF-8, as only POSIX systems have.
      {"a raw C1 byte is escaped",
       input_and_output,
       {"a\x9b"
        "2J.txt",
        "output.txt"},
       kExitFailure,
       "",
       "fdpreserve: a\\x9b2J.txt: ",
       input_and_output},
#endif
      {"same path",
       input,
       {"input.txt", "input.txt"},
       kExitFailure,
       "",
       "fdpreserve: input.txt: is the input file; refusing to overwrite it\n",
       input},
      {"same file, other spelling",
       input,
       {"input.txt", "./input.txt"},
       kExitFailure,
       "",
       "fdpreserve: ./input.txt: is the input file; refusing to overwrite it\n",
       input},
  });
}

TEST(RunToolTest, OutputFailuresLeaveNoFileBehind) {
  const Folder input{{"input.txt", kExample}};
  const Folder with_folder{{"input.txt", kExample}, {"folder/", ""}};
  run_scenarios({
      {"output folder missing",
       input,
       {"input.txt", "no/such/output.txt"},
       kExitFailure,
       "",
       "fdpreserve: no/such/output.txt: ",
       input},
      {"output folder is a file",
       input,
       {"input.txt", "input.txt/output.txt"},
       kExitFailure,
       "",
       "fdpreserve: input.txt/output.txt: ",
       input},
      {"output is a directory",
       with_folder,
       {"input.txt", "folder"},
       kExitFailure,
       "",
       "fdpreserve: folder: ",
       with_folder},
      {"output name too long",
       input,
       {"input.txt", std::string(300, 'x') + ".txt"},
       kExitFailure,
       "",
       "fdpreserve: " + std::string(300, 'x') + ".txt: ",
       input},
  });
}

TEST(RunToolTest, OutputIsReplacedWhole) {
  const std::string lost = "A,B\nB,C\n\nA->C\n";
  run_scenarios({
      {"new output",
       {{"input.txt", kExample}},
       {"input.txt", "output.txt"},
       kExitOk,
       "",
       "",
       {{"input.txt", kExample}, {"output.txt", kExampleOutput}}},
      {"longer old output",
       {{"input.txt", kExample}, {"output.txt", std::string(100000, 'x')}},
       {"input.txt", "output.txt"},
       kExitOk,
       "",
       "",
       {{"input.txt", kExample}, {"output.txt", kExampleOutput}}},
      {"output in a subfolder",
       {{"input.txt", kExample}, {"sub/", ""}},
       {"input.txt", "sub/output.txt"},
       kExitOk,
       "",
       "",
       {{"input.txt", kExample}, {"sub/", ""}, {"sub/output.txt", kExampleOutput}}},
      {"byte-order mark at the start is skipped",
       {{"bom.txt",
         "\xEF\xBB\xBF"
         "A,B\n\nA->B\n"}},
       {"bom.txt", "output.txt"},
       kExitOk,
       "",
       "",
       {{"bom.txt",
         "\xEF\xBB\xBF"
         "A,B\n\nA->B\n"},
        {"output.txt", "A, B\r\n\r\nA -> B\r\n\r\nfuggosegorzo"}}},
      {"byte-order mark elsewhere is part of a name",
       {{"bom.txt",
         "A\n\xEF\xBB\xBF"
         "A\n\nA->\xEF\xBB\xBF"
         "A\n"}},
       {"bom.txt", "output.txt"},
       kExitOk,
       "",
       "",
       {{"bom.txt",
         "A\n\xEF\xBB\xBF"
         "A\n\nA->\xEF\xBB\xBF"
         "A\n"},
        {"output.txt",
         "A\r\n\xEF\xBB\xBF"
         "A\r\n\r\nA -> \xEF\xBB\xBF"
         "A\r\n\r\nnem fuggosegorzo"}}},
      {"losing decomposition",
       {{"lost.txt", lost}},
       {"lost.txt", "out.txt"},
       kExitOk,
       "",
       "",
       {{"lost.txt", lost}, {"out.txt", "A, B\r\nB, C\r\n\r\nA -> C\r\n\r\nnem fuggosegorzo"}}},
  });
}

// Hard links exist on Windows too (NTFS), and a rename would cut the link
// there just the same.
TEST(RunToolTest, HardLinkedOutputIsWrittenInPlace) {
  ScratchFolder scratch("hard_link");
  write_file("input.txt", kExample);
  write_file("output.txt", kPrecious);
  std::error_code ec;
  fs::create_hard_link("output.txt", "other_name.txt", ec);
  if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();
  const auto links_before = fs::hard_link_count("output.txt");
  const RunResult r = run({"input.txt", "output.txt"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(fs::hard_link_count("output.txt"), links_before);
  EXPECT_EQ(read_file("other_name.txt"), kExampleOutput);
  EXPECT_EQ(list_folder(scratch.path()),
            (Folder{{"input.txt", kExample}, {"output.txt", kExampleOutput}, {"other_name.txt", kExampleOutput}}));
}

// Another run holds the output's lock for longer than the second after which
// a waiting run speaks: this run says so in one line, leaves the output alone
// until the lock goes, then writes it. (The pause only has to outlast that
// second; nothing here measures speed.)
TEST(RunToolTest, ARunWaitingForAnotherRunsLockSaysSoOnce) {
  ScratchFolder scratch("lock_wait");
  write_file("input.txt", kExample);
  write_file("output.txt", kPrecious);
#ifdef _WIN32
  HANDLE other = CreateFileW(L"output.txt", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  OVERLAPPED whole = {};
  ASSERT_NE(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole), 0);
#else
  const int other = open("output.txt", O_RDWR);
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(other, F_OFD_SETLK, &lock), 0);
#endif
  RunResult r;
  std::thread waiting([&] { r = run({"input.txt", "output.txt"}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_EQ(read_file("output.txt"), kPrecious);
#ifdef _WIN32
  CloseHandle(other);
#else
  close(other);
#endif
  waiting.join();
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.err, "fdpreserve: output.txt: waiting for another run that writes this output\n");
  EXPECT_EQ(read_file("output.txt"), kExampleOutput);
}

// POSIX only: creating symbolic links needs a privilege on Windows, and
// permission bits and device files are POSIX notions.
#ifndef _WIN32
TEST(RunToolTest, SymbolicLinkOutputReplacesItsTarget) {
  run_scenarios({
      {"link to a file",
       {{"input.txt", kExample}, {"data/", ""}, {"data/real.txt", kPrecious}, {"link.txt", "-> data/real.txt"}},
       {"input.txt", "link.txt"},
       kExitOk,
       "",
       "",
       {{"input.txt", kExample}, {"data/", ""}, {"data/real.txt", kExampleOutput}, {"link.txt", "-> data/real.txt"}}},
      {"dangling link creates its target",
       {{"input.txt", kExample}, {"dangling.txt", "-> made.txt"}},
       {"input.txt", "dangling.txt"},
       kExitOk,
       "",
       "",
       {{"input.txt", kExample}, {"dangling.txt", "-> made.txt"}, {"made.txt", kExampleOutput}}},
      {"link to the input",
       {{"input.txt", kExample}, {"to_input.txt", "-> input.txt"}},
       {"input.txt", "to_input.txt"},
       kExitFailure,
       "",
       "fdpreserve: to_input.txt: is the input file; refusing to overwrite it\n",
       {{"input.txt", kExample}, {"to_input.txt", "-> input.txt"}}},
      {"input link whose target is gone",
       {{"gone.txt", "-> removed.txt"}, {"output.txt", kPrecious}},
       {"gone.txt", "output.txt"},
       kExitFailure,
       "",
       "fdpreserve: gone.txt: ",
       {{"gone.txt", "-> removed.txt"}, {"output.txt", kPrecious}}},
      {"input link loop",
       {{"loop1", "-> loop2"}, {"loop2", "-> loop1"}, {"output.txt", kPrecious}},
       {"loop1", "output.txt"},
       kExitFailure,
       "",
       "fdpreserve: loop1: ",
       {{"loop1", "-> loop2"}, {"loop2", "-> loop1"}, {"output.txt", kPrecious}}},
      {"output link loop",
       {{"input.txt", kExample}, {"loop1", "-> loop2"}, {"loop2", "-> loop1"}},
       {"input.txt", "loop1"},
       kExitFailure,
       "",
       "fdpreserve: loop1: ",
       {{"input.txt", kExample}, {"loop1", "-> loop2"}, {"loop2", "-> loop1"}}},
  });
}

TEST(RunToolTest, PermissionBitsAreKept) {
  ScratchFolder scratch("permissions");
  write_file("input.txt", kExample);
  for (const mode_t mode : {0600u, 0640u, 0755u, 0604u}) {
    write_file("output.txt", kPrecious);
    ASSERT_EQ(chmod("output.txt", mode), 0);
    const RunResult r = run({"input.txt", "output.txt"});
    EXPECT_EQ(r.status, kExitOk) << r.err;
    struct stat st;
    ASSERT_EQ(stat("output.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(read_file("output.txt"), kExampleOutput);
  }
  // A new file gets the usual 0666 less the umask.
  const mode_t mask = umask(022);
  const RunResult r = run({"input.txt", "new.txt"});
  umask(mask);
  EXPECT_EQ(r.status, kExitOk) << r.err;
  struct stat st;
  ASSERT_EQ(stat("new.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(RunToolTest, DeviceInputReadsToItsEnd) {
  // A character device has no size to go by.
  run_scenarios({{"/dev/null as input",
                  {},
                  {"/dev/null", "output.txt"},
                  kExitOk,
                  "",
                  "",
                  {{"output.txt", "\r\n\r\nfuggosegorzo"}}}});
}

TEST(RunToolTest, DeviceOutputIsWrittenInPlace) {
  // A rename would put a regular file where /dev/null stands.
  ScratchFolder scratch("device");
  write_file("input.txt", kExample);
  const RunResult r = run({"input.txt", "/dev/null"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  struct stat st;
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(list_folder(scratch.path()), (Folder{{"input.txt", kExample}}));
}
#endif

#ifdef __linux__
// An output path that names one of the process's own descriptors is written
// through it, at its position and with its flags, never truncated or
// replaced: `>>log` keeps what log held, `{ echo head; ...; echo foot; }`
// keeps both, and a descriptor whose file was removed writes that file.
TEST(RunToolTest, DescriptorOutputIsWrittenWhereTheDescriptorPoints) {
  const struct {
    const char* name;
    int flags;
    std::string before;        // the file's bytes when opened
    off_t position;            // where the descriptor stands (for append, ignored)
    const char* spelling;      // printf format of the path, given the descriptor
    bool remove_name;          // the file's name is removed while it is open
    std::string after;         // the file's bytes afterwards
  } cases[] = {
      {"append, /dev/fd/N", O_WRONLY | O_APPEND, "OLD\n", 0, "/dev/fd/%d", false, "OLD\n" + kExampleOutput},
      {"append, /proc/self/fd/N", O_WRONLY | O_APPEND, "OLD\n", 0, "/proc/self/fd/%d", false, "OLD\n" + kExampleOutput},
      {"append, the resolved /proc/<pid>/fd/N", O_WRONLY | O_APPEND, "OLD\n", 0, "/proc/%d/fd/%d", false,
       "OLD\n" + kExampleOutput},
      {"after what the shell wrote", O_WRONLY, "head\n", 5, "/dev/fd/%d", false, "head\n" + kExampleOutput},
      {"in the middle, nothing cut", O_RDWR, std::string(100, '-'), 10, "/dev/fd/%d", false,
       std::string(10, '-') + kExampleOutput + std::string(100 - 10 - kExampleOutput.size(), '-')},
      {"removed file", O_WRONLY, "", 0, "/dev/fd/%d", true, kExampleOutput},
  };
  for (const auto& c : cases) {
    ScratchFolder scratch("descriptor");
    write_file("input.txt", kExample);
    write_file("log", c.before);
    const struct stat before = [] {
      struct stat st;
      stat("log", &st);
      return st;
    }();
    const int fd = open("log", c.flags);
    ASSERT_GE(fd, 0) << c.name;
    lseek(fd, c.position, SEEK_SET);
    if (c.remove_name) unlink("log");
    char path[64];
    if (std::string(c.spelling).find("%d/fd") != std::string::npos) {
      std::snprintf(path, sizeof path, c.spelling, static_cast<int>(getpid()), fd);
    } else {
      std::snprintf(path, sizeof path, c.spelling, fd);
    }
    const RunResult r = run({"input.txt", path});
    EXPECT_EQ(r.status, kExitOk) << c.name << ": " << r.err;
    struct stat after;
    fstat(fd, &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
    std::string bytes(static_cast<std::size_t>(after.st_size), '\0');
    EXPECT_EQ(pread(open(path, O_RDONLY), &bytes[0], bytes.size(), 0), after.st_size) << c.name;
    close(fd);
    EXPECT_EQ(bytes, c.after) << c.name;
    // Nothing else appeared: no "log (deleted)", no temporary file.
    Folder expected{{"input.txt", kExample}};
    if (!c.remove_name) expected["log"] = c.after;
    EXPECT_EQ(list_folder(scratch.path()), expected) << c.name;
  }
}

TEST(RunToolTest, DescriptorOutputFailures) {
  ScratchFolder scratch("descriptor_failures");
  write_file("input.txt", kExample);
  // The input itself, open for appending: refused, not a byte written.
  const int input_fd = open("input.txt", O_WRONLY | O_APPEND);
  const std::string to_input = "/dev/fd/" + std::to_string(input_fd);
  const RunResult to_itself = run({"input.txt", to_input});
  close(input_fd);
  EXPECT_EQ(to_itself.status, kExitFailure);
  EXPECT_EQ(to_itself.err, "fdpreserve: " + to_input + ": is the input file; refusing to overwrite it\n");
  // A descriptor that is not open.
  const RunResult closed = run({"input.txt", "/dev/fd/987"});
  EXPECT_EQ(closed.status, kExitFailure);
  EXPECT_EQ(closed.err, "fdpreserve: /dev/fd/987: names descriptor 987, which is not open\n");
  EXPECT_EQ(list_folder(scratch.path()), (Folder{{"input.txt", kExample}}));
}

// A current folder whose absolute path is longer than PATH_MAX, and a
// relative path almost that long: every step works relative to a folder's
// descriptor, so both are written, and written again.
TEST(RunToolTest, PathsLongerThanPathMax) {
  ScratchFolder scratch("long_paths");
  const std::string component(200, 'd');
  constexpr int kDepth = 23;  // 23 * 201 bytes: longer than PATH_MAX (4,096) as one string
  std::string relative;
  for (int depth = 0; depth < kDepth; ++depth) {
    ASSERT_EQ(mkdir(component.c_str(), 0755), 0) << std::strerror(errno);
    ASSERT_EQ(chdir(component.c_str()), 0);
    relative += component + "/";
  }
  write_file("input.txt", kExample);
  for (int round = 0; round < 2; ++round) {
    const RunResult r = run({"input.txt", "output.txt"});
    EXPECT_EQ(r.status, kExitOk) << "round " << round << ": " << r.err;
    EXPECT_EQ(read_file("output.txt"), kExampleOutput);
  }
  for (int depth = 0; depth < kDepth; ++depth) ASSERT_EQ(chdir(".."), 0);
  const RunResult deep = run({relative + "input.txt", relative + "again.txt"});
  EXPECT_EQ(deep.status, kExitOk) << deep.err;
  const RunResult refused = run({relative + "input.txt", relative + "input.txt"});
  EXPECT_EQ(refused.status, kExitFailure);
  EXPECT_NE(refused.err.find("is the input file"), std::string::npos) << refused.err;
  // Check and remove from inside, one short step at a time.
  for (int depth = 0; depth < kDepth; ++depth) ASSERT_EQ(chdir(component.c_str()), 0);
  EXPECT_EQ(read_file("again.txt"), kExampleOutput);
  EXPECT_EQ(read_file("input.txt"), kExample);
  for (int depth = 0; depth < kDepth; ++depth) {
    ASSERT_EQ(chdir(".."), 0);
    fs::remove_all(component);
  }
}

// A sparse output of 3 GB takes no disk: the 32-bit build must handle it as
// the 64-bit one does (64-bit file offsets), and refuse a 3 GB input as too
// large for its address space with that reason.
TEST(RunToolTest, FilesLargerThanTwoGigabytes) {
  ScratchFolder scratch("large_files");
  write_file("input.txt", kExample);
  constexpr off_t kThreeGigabytes = off_t{3} << 30;
  const int out = open("big.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(out, 0);
  const bool sparse = ftruncate(out, kThreeGigabytes) == 0;
  close(out);
  if (!sparse) GTEST_SKIP() << "no sparse 3 GB file here: " << std::strerror(errno);
  const RunResult r = run({"input.txt", "big.out"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(read_file("big.out"), kExampleOutput);
  if (sizeof(void*) == 4) {
    const int in = open("big.in", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(ftruncate(in, kThreeGigabytes), 0);
    close(in);
    const RunResult large = run({"big.in", "output.txt"});
    EXPECT_EQ(large.status, kExitFailure);
    EXPECT_EQ(large.err, "fdpreserve: big.in: input too large\n");
  }
}
#endif

#ifdef _WIN32
namespace {

// Returns whether `path` is a symbolic link (a reparse point) itself.
bool is_windows_link(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

// A symbolic link stays a link and the file it points to gets the output,
// as on POSIX systems. Creating links needs a privilege or developer mode,
// and some emulators report a link made without making one: then the test is
// skipped.
TEST(RunToolTest, SymbolicLinkOutputKeepsTheLinkOnWindows) {
  ScratchFolder scratch("windows_link");
  write_file("input.txt", kExample);
  write_file("real.out", kPrecious);
  constexpr DWORD kAllowUnprivilegedCreate = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  const BOOL made = CreateSymbolicLinkW(L"link.out", L"real.out", kAllowUnprivilegedCreate);
  if (made == 0 || !is_windows_link(L"link.out")) {
    GTEST_SKIP() << "cannot create a symbolic link here (CreateSymbolicLinkW returned " << made << ", error "
                 << GetLastError() << ")";
  }
  const RunResult r = run({"input.txt", "link.out"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_TRUE(is_windows_link(L"link.out"));
  EXPECT_EQ(read_file("real.out"), kExampleOutput);
}
#endif
