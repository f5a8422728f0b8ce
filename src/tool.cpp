// Run sequence: the input is read and checked before the output is opened, so
// a failure to read it, or an output that is the input itself, leaves every
// file as it was; the output is opened only once the verdict is known.
#include "tool.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>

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
    "usage: fdpreserve INPUT OUTPUT\n"
    "Reads component schemas and functional dependencies from INPUT and writes\n"
    "their normalised echo and the verdict, \"fuggosegorzo\" (dependency-preserving)\n"
    "or \"nem fuggosegorzo\" (not dependency-preserving), to OUTPUT.\n"
    "Exit status: 0 for either verdict, 1 when a file cannot be read or written,\n"
    "2 for a wrong command line.\n";

int fail(std::ostream& err, const std::filesystem::path& path, const std::string& reason) {
  err << "fdpreserve: " << display_path(path) << ": " << reason << '\n';
  return kExitFailure;
}

std::string errno_text(const char* fallback) {
  return errno != 0 ? std::strerror(errno) : fallback;
}

int write_result(const std::filesystem::path& path, const ParsedInput& input, bool preserved, std::ostream& err) {
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return fail(err, path, errno_text("cannot create file"));
  write_output(input, preserved, out);
  out.flush();
  if (!out) return fail(err, path, errno_text("write error"));
  out.close();
  if (!out) return fail(err, path, errno_text("error while closing"));
  return kExitOk;
}

int check_preservation(const std::filesystem::path& input_path, const std::filesystem::path& output_path,
                       std::ostream& err) {
  std::vector<char> bytes;
  std::string error;
  if (!read_whole_file(input_path, bytes, error)) return fail(err, input_path, error);
  if (same_file(input_path, output_path)) {
    return fail(err, output_path, "is the input file; refusing to overwrite it");
  }
  const ParsedInput input = parse_input(std::move(bytes));
  const bool preserved = preserves(input.names.size(), input.schemas, input.lhs, input.rhs);
  return write_result(output_path, input, preserved, err);
}

}  // namespace

int run_tool(const std::vector<std::filesystem::path>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage;
    return kExitOk;
  }
  if (args.size() == 1 && args[0] == "--version") {
    out << "fdpreserve " << FDPRESERVE_VERSION << '\n';
    return kExitOk;
  }
  if (args.size() < 2) {
    err << kUsage;
    return kExitUsage;
  }
  try {
    return check_preservation(args[0], args[1], err);
  } catch (const std::bad_alloc&) {
    return fail(err, args[0], "not enough memory");
  } catch (const std::length_error&) {
    return fail(err, args[0], "input too large");
  }
}

void print_text(std::FILE* stream, const std::string& text) {
  if (text.empty()) return;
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
      if (WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide_size), &written, nullptr) != 0) return;
    }
  }
#endif
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}
