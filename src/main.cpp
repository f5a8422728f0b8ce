// Entry point of fdpreserve: hands the command line to run_tool. On Windows
// the arguments are taken as wide strings so that any file name works.
#include <filesystem>
#include <iostream>
#include <vector>

#include "tool.h"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
  std::vector<std::filesystem::path> args(argv + 1, argv + argc);
  return run_tool(args, std::cout, std::cerr);
}
