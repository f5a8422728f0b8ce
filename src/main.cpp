// Entry point of fdpreserve: hands the command line to run_tool and prints what it
// has to say; a closed pipe or a file size limit fails a write instead of killing
// the tool. On Windows the arguments arrive as UTF-16, so any file name works.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

#include "file_io.h"
#include "tool.h"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
  ignore_write_signals();
  std::vector<std::filesystem::path> args(argv + 1, argv + argc);
  std::ostringstream out;
  std::ostringstream err;
  const int status = run_tool(args, out, err);
  return finish_run(status, out.str(), err.str());
}
