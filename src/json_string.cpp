// JSON string escaping: the few bytes JSON forbids inside a string are
// escaped, everything else is copied as it stands.
#include "json_string.h"

void append_json_escaped(std::string& json, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += ch;
    } else if (c < 0x20) {
      json += "\\u00";
      json += kHex[c >> 4];
      json += kHex[c & 15];
    } else {
      json += ch;
    }
  }
}

void append_json_string(std::string& json, std::string_view s) {
  json += '"';
  append_json_escaped(json, s);
  json += '"';
}
