// The run sequence of fdpreserve: command line, input, analysis, output, and
// the mapping of every failure to a message and an exit status.
#ifndef FDPRESERVE_TOOL_H_
#define FDPRESERVE_TOOL_H_

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // a file could not be read or written
inline constexpr int kExitUsage = 2;    // the command line is wrong

// Runs the tool on the arguments after the program name: reads args[0],
// writes the echo and verdict to args[1], ignores the rest. A first argument
// --explain is taken off, and once the output is written the explanation
// report (explain_text.h) goes to `out`. Help and version
// text go to `out`, messages to `err`; a failed write to `out` is one more
// failure. Returns the exit status.
int run_tool(const std::vector<std::filesystem::path>& args, std::ostream& out, std::ostream& err);

// Writes UTF-8 `text` to `stream` (stdout or stderr) and flushes it. On a
// Windows console it is converted to UTF-16 and written with WriteConsoleW,
// so accented file names show whatever the console code page; elsewhere, and
// when redirected, the bytes are written as they are. Writes nothing for an
// empty text. Returns 0, or the errno of a failed write.
int print_text(std::FILE* stream, const std::string& text);

// Prints what run_tool gave for standard output and standard error and
// returns the exit status: `status`, or kExitFailure with a message when the
// standard output could not be written (a full disk, a closed pipe).
int finish_run(int status, const std::string& out_text, const std::string& err_text);

#endif  // FDPRESERVE_TOOL_H_
