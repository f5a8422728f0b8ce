// JSON string escaping, shared by every writer of JSON (the decomposition
// answers and the page's module).
#ifndef FDPRESERVE_JSON_STRING_H_
#define FDPRESERVE_JSON_STRING_H_

#include <string>
#include <string_view>

// Appends the bytes of `s` to `json` as the body of a JSON string, without
// quotes: '"' and '\' get a backslash, bytes below 0x20 become \u00XX, and
// every other byte, UTF-8 or not, is copied (the page decodes with
// replacement characters). Appends nothing for an empty `s`. O(|s|).
void append_json_escaped(std::string& json, std::string_view s);

// Appends `s` to `json` as a whole JSON string: quotes around its escaped
// bytes; "\"\"" for an empty `s`.
void append_json_string(std::string& json, std::string_view s);

#endif  // FDPRESERVE_JSON_STRING_H_
