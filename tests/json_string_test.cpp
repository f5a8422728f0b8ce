// Tests of JSON string escaping: the bytes JSON forbids inside a string, and
// the bytes that must pass through untouched.
#include "json_string.h"

#include <gtest/gtest.h>

#include <string>

// Each case goes through append_json_escaped and append_json_string into a buffer that already
// holds "[", so the test also fails if either one replaces the buffer instead of adding to it.
// Both must give the same escapes, the second between quotes.
TEST(JsonStringTest, EscapesOnlyWhatJsonForbids) {
  const struct {
    const char* name;
    // Held as std::string because one input contains a NUL, which survives only with its explicit
    // length of 4.
    std::string input;
    const char* escaped;
  } cases[] = {
      {"empty", "", ""},
      {"plain name", "Street", "Street"},
      {"quote and backslash", "q\"\\", "q\\\"\\\\"},
      {"tab, CR and LF", "t\tx\r\n", "t\\u0009x\\u000d\\u000a"},
      {"NUL and 0x1f, hex digits above 9", std::string("a\0b\x1f", 4), "a\\u0000b\\u001f"},
      {"space and DEL pass", " \x7f", " \x7f"},
      {"UTF-8 passes", "V\xC3\xA1ros", "V\xC3\xA1ros"},
      {"bytes that are not UTF-8 pass", "\xFF\xC3", "\xFF\xC3"},
      {"slash is not escaped", "a/b", "a/b"},
  };
  for (const auto& c : cases) {
    std::string body = "[";
    append_json_escaped(body, c.input);
    EXPECT_EQ(body, "[" + std::string(c.escaped)) << c.name;
    std::string whole = "[";
    append_json_string(whole, c.input);
    EXPECT_EQ(whole, "[\"" + std::string(c.escaped) + "\"") << c.name;
  }
}
