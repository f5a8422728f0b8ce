// The run sequence of fdpreserve: command line, input, analysis, output, and
// the mapping of every failure to a message and an exit status.
#ifndef FDPRESERVE_TOOL_H_
#define FDPRESERVE_TOOL_H_

#include <filesystem>
#include <ostream>
#include <vector>

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // a file could not be read or written
inline constexpr int kExitUsage = 2;    // the command line is wrong

// Runs the tool on the arguments after the program name: reads args[0],
// writes the echo and verdict to args[1], ignores the rest. Help and version
// text go to `out`, messages to `err`. Returns the exit status.
int run_tool(const std::vector<std::filesystem::path>& args, std::ostream& out, std::ostream& err);

#endif  // FDPRESERVE_TOOL_H_
