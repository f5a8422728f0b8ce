// File access that is the same on every system: paths shown in messages, the
// stream buffer every output goes through, and the count of write steps for
// injected faults (the rest: file_io_posix.cpp, file_io_windows.cpp).
#include "file_io.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <streambuf>
#include <system_error>
#include <thread>

#include "write_steps.h"

namespace {

// Stream buffer over a sink and a buffer that the caller allocated before the
// file was opened, so writing allocates nothing. The first failure stops all
// writing and is kept as an errno value.
class SinkBuffer : public std::streambuf {
 public:
  SinkBuffer(const ByteSink& sink, std::vector<char>& buffer) : sink_(sink) {
    setp(buffer.data(), buffer.data() + buffer.size());
  }
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  std::streamsize xsputn(const char* data, std::streamsize count) override {
    const auto size = static_cast<std::size_t>(count);
    if (size <= static_cast<std::size_t>(epptr() - pptr())) {
      std::memcpy(pptr(), data, size);
      pbump(static_cast<int>(count));
      return count;
    }
    if (!drain()) return 0;
    if (size >= static_cast<std::size_t>(epptr() - pbase())) {  // a long name goes straight out
      error_ = sink_(data, size);
      return error_ == 0 ? count : 0;
    }
    std::memcpy(pptr(), data, size);
    pbump(static_cast<int>(count));
    return count;
  }

  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    if (error_ != 0) return false;
    const auto size = static_cast<std::size_t>(pptr() - pbase());
    if (size > 0) error_ = sink_(pbase(), size);
    setp(pbase(), epptr());
    return error_ == 0;
  }

  const ByteSink& sink_;
  int error_ = 0;
};

// Appends code point `c` as \u{HHHH}.
void append_code_point_escape(std::string& shown, unsigned c) {
  constexpr const char* kHex = "0123456789abcdef";
  shown += "\\u{";
  for (int shift = 12; shift >= 0; shift -= 4) shown += kHex[(c >> shift) & 0xf];
  shown += '}';
}

void append_byte_escape(std::string& shown, unsigned char byte) {
  constexpr const char* kHex = "0123456789abcdef";
  shown += "\\x";
  shown += kHex[byte >> 4];
  shown += kHex[byte & 0xf];
}

// Returns the length of the well-formed UTF-8 sequence at `text[i]` and sets
// `c` to its code point, or returns 0 when the bytes there are not one.
std::size_t utf8_sequence(const std::string& text, std::size_t i, unsigned& c) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned lead = byte(i);
  std::size_t length = 0;
  unsigned min = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, c = lead & 0x1f, min = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, c = lead & 0x0f, min = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, c = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return 0;
    c = (c << 6) | (byte(i + k) & 0x3f);
  }
  if (c < min || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return 0;
  return length;
}

// Code points that a terminal obeys or that reorder or break the text around
// them: the C1 controls, the bidirectional formatting characters and the line
// and paragraph separators.
bool is_hidden_control(unsigned c) {
  return (c >= 0x80 && c <= 0x9f) || c == 0x61c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

}  // namespace

int write_stream(const ByteSink& sink, std::vector<char>& buffer, const std::function<void(std::ostream&)>& write) {
  SinkBuffer stream_buffer(sink, buffer);
  std::ostream out(&stream_buffer);
  write(out);
  out.flush();
  if (out) return 0;
  return stream_buffer.error() != 0 ? stream_buffer.error() : EIO;
}

int StepFaults::next(WriteStep step) {
  const auto index = static_cast<std::size_t>(step);
  const int call = ++calls_[index];
  if (options_.before_step) options_.before_step(step);
  for (const InjectedFault& fault : options_.faults) {
    if (fault.step == step && fault.call == call) return fault.error;
  }
  return 0;
}

int take_lock(const std::function<int(LockMode)>& lock, const ReplaceOptions& options) {
  if (!options.on_lock_wait) return lock(LockMode::kWait);
  const auto start = std::chrono::steady_clock::now();
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    const int got = lock(LockMode::kTry);
    if (got != kLockBusy) return got;
    if (std::chrono::steady_clock::now() - start >= options.lock_notice_after) break;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  options.on_lock_wait();
  return lock(LockMode::kWait);
}

const char kInputRefused[] = "is the input file; refusing to overwrite it";

std::string errno_text(int error) { return std::strerror(error); }

bool read_whole_file(const std::filesystem::path& path, std::vector<char>& bytes, std::string& error) {
  FileIdentity ignored;
  return read_whole_file(path, bytes, ignored, error);
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  const bool same = std::filesystem::equivalent(a, b, ec);
  return !ec && same;
}

std::string display_path(const std::filesystem::path& path) {
  const auto u8 = path.u8string();
  const std::string text(u8.begin(), u8.end());
  if (text.empty()) return "''";
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      unsigned c = 0;
      const std::size_t length = utf8_sequence(text, i, c);
      if (length == 0) {
        append_byte_escape(shown, byte);
        ++i;
      } else {
        if (is_hidden_control(c)) {
          append_code_point_escape(shown, c);
        } else {
          shown.append(text, i, length);
        }
        i += length;
      }
      continue;
    }
    if (byte >= 0x20 && byte != 0x7f) {
      shown += static_cast<char>(byte);
    } else if (byte == '\n') {
      shown += "\\n";
    } else if (byte == '\r') {
      shown += "\\r";
    } else if (byte == '\t') {
      shown += "\\t";
    } else {
      append_byte_escape(shown, byte);
    }
    ++i;
  }
  return shown;
}
