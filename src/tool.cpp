// Run sequence: read, check, analyse, replace the output. A failure to read the
// input, or an output that is the input itself, leaves every file as it was; the
// output is replaced only once the verdict is known, and never holds a part.
#include "tool.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "echo.h"
#include "explain_text.h"
#include "file_io.h"
#include "preservation.h"
#include "reader.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#endif

#ifndef FDPRESERVE_VERSION
#define FDPRESERVE_VERSION "unknown"
#endif

namespace {

constexpr const char* kUsage =
    "usage: fdpreserve [--explain] INPUT OUTPUT\n"
    "Reads component schemas and functional dependencies from INPUT and writes\n"
    "their normalised echo and the verdict, \"fuggosegorzo\" (dependency-preserving)\n"
    "or \"nem fuggosegorzo\" (not dependency-preserving), to OUTPUT.\n"
    "  --explain  also print to standard output what looks mistyped in INPUT, each\n"
    "             lost dependency with its Z and missing attributes, and how Z grew;\n"
    "             OUTPUT and the exit status are the same as without it.\n"
    "Exit status: 0 for either verdict, 1 when a file cannot be read or written,\n"
    "2 for a wrong command line.\n";

int report(std::ostream& err, const std::string& what, const std::string& reason) {
  err << "fdpreserve: " << what << ": " << reason << '\n';
  return kExitFailure;
}

int fail(std::ostream& err, const std::filesystem::path& path, const std::string& reason) {
  return report(err, display_path(path), reason);
}

// Help and version text count as written only once they have reached `out`.
int print_info(std::ostream& out, std::ostream& err, const std::string& text) {
  out << text;
  out.flush();
  if (!out) return report(err, "standard output", "write error");
  return kExitOk;
}

// Writes the output file; with `explain` set, then writes the explanation
// report there (only once the output is in place).
int check_preservation(const std::filesystem::path& input_path, const std::filesystem::path& output_path,
                       std::ostream& err, std::ostream* explain) {
  std::vector<char> bytes;
  std::string error;
  ReplaceOptions options;
  if (!read_whole_file(input_path, bytes, options.input, error)) return fail(err, input_path, error);
  if (same_file(input_path, output_path)) {
    return fail(err, output_path, "is the input file; refusing to overwrite it");
  }
  // The reader consumes its bytes; the report needs the lines as written.
  const std::vector<char> text = explain != nullptr ? bytes : std::vector<char>();
  const ParsedInput input = parse_input(std::move(bytes));
  const bool preserved = preserves(input.names.size(), input.schemas, input.lhs, input.rhs);
  const auto write = [&](std::ostream& out) { write_output(input, preserved, out); };
  // A run that waits for another's lock says why it seems to hang.
  options.on_lock_wait = [&] {
    err << "fdpreserve: " << display_path(output_path) << ": waiting for another run that writes this output\n";
    err.flush();
  };
  const ReplaceResult result = replace_file(output_path, write, options);
  if (!result.written) return fail(err, output_path, result.error);
  if (explain != nullptr) write_explanation(*explain, std::string_view(text.data(), text.size()), input, preserved);
  return kExitOk;
}

}  // namespace

int run_tool(const std::vector<std::filesystem::path>& all_args, std::ostream& out, std::ostream& err) {
  const bool explain = !all_args.empty() && all_args[0] == "--explain";
  const std::vector<std::filesystem::path> args(all_args.begin() + (explain ? 1 : 0), all_args.end());
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) return print_info(out, err, kUsage);
  if (args.size() == 1 && args[0] == "--version") {
    return print_info(out, err, std::string("fdpreserve ") + FDPRESERVE_VERSION + "\n");
  }
  // A third operand is a mistyped command (a glob that matched three files)
  // that would otherwise write over the second: refuse it. Options start
  // with "--" and are not operands.
  std::size_t operands = 0;
  for (const auto& arg : args) {
    if (arg.u8string().rfind("--", 0) != 0) ++operands;
  }
  if (args.size() < 2 || operands > 2) {
    err << kUsage;
    return kExitUsage;
  }
  try {
    return check_preservation(args[0], args[1], err, explain ? &out : nullptr);
  } catch (const std::bad_alloc&) {
    return fail(err, args[0], "not enough memory");
  } catch (const std::length_error&) {
    return fail(err, args[0], "input too large");
  }
}

int print_text(std::FILE* stream, const std::string& text) {
  if (text.empty()) return 0;
#ifdef _WIN32
  // A console shows bytes in its own code page, which is never UTF-8 by
  // default; a redirected stream keeps UTF-8 so files and pipes hold the same
  // bytes as on other systems.
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0) {
    const int size = static_cast<int>(text.size());
    const int wide_size = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (wide_size > 0) {
      std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
      MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), wide_size);
      std::fflush(stream);
      DWORD written = 0;
      if (WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide_size), &written, nullptr) != 0) return 0;
    }
  }
#endif
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  if (std::fflush(stream) == 0 && written) return 0;
  return errno != 0 ? errno : EIO;
}

int finish_run(int status, const std::string& out_text, const std::string& err_text) {
  const int out_error = print_text(stdout, out_text);
  print_text(stderr, err_text);
  if (out_error == 0) return status;
  print_text(stderr, "fdpreserve: standard output: " + std::string(std::strerror(out_error)) + "\n");
  return kExitFailure;
}
