// Turns fuzz bytes into an input text over a small alphabet: "->", ',', LF
// and space stay as they are, and every other run of bytes becomes one of six
// one-letter names. With at most seven names (the empty one included)
// schemas and dependencies overlap often, so both verdicts are common, and
// text seeds such as the examples decode into inputs of the same shape.
#ifndef FDPRESERVE_FUZZ_DECODE_INPUT_H_
#define FDPRESERVE_FUZZ_DECODE_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int kNameCount = 6;

inline bool is_kept(char c) { return c == ',' || c == '\n' || c == ' '; }

inline std::string decode(const std::uint8_t* data, std::size_t size) {
  std::string text;
  std::size_t i = 0;
  while (i < size) {
    const char c = static_cast<char>(data[i]);
    if (c == '-' && i + 1 < size && data[i + 1] == '>') {
      text += "->";
      i += 2;
    } else if (is_kept(c)) {
      text += c;
      ++i;
    } else {
      unsigned sum = 0;
      while (i < size && !is_kept(static_cast<char>(data[i])) &&
             !(data[i] == '-' && i + 1 < size && data[i + 1] == '>')) {
        sum += data[i++];
      }
      text += static_cast<char>('A' + sum % kNameCount);
    }
  }
  return text;
}

#endif  // FDPRESERVE_FUZZ_DECODE_INPUT_H_
