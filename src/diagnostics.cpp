// Input diagnostics. Most findings are about names, and the reader has already
// interned them, so each check runs once per distinct name instead of once
// per occurrence: the bytes of the names are scanned for characters of other
// notations, and the lists of ids give each name's first line and whether a
// schema holds it. Only what needs the lines themselves (a missing or
// misplaced "->") takes one pass over the text, which finds each line feed
// with memchr. Findings are collected as small candidates, sorted, capped, and
// only the ones listed get their texts.
#include "diagnostics.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

using Id = std::uint32_t;
constexpr Id kNone = std::numeric_limits<Id>::max();

// A finding before its texts: a name (by id) or a line.
struct Candidate {
  FindingKind kind;
  std::size_t line;
  Id name = kNone;   // the name concerned; kNone when the finding shows its line
  Id other = kNone;  // for kCaseVariant, the spelling seen first
};

// Decodes the UTF-8 character at bytes[i] and moves i past it. A byte that
// does not start a well-formed character is taken alone as U+FFFD.
std::uint32_t next_code_point(std::string_view bytes, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  if (length == 0 || i + length > bytes.size()) {
    ++i;
    return 0xFFFD;
  }
  std::uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto c = static_cast<unsigned char>(bytes[i + k]);
    if ((c >> 6) != 2) {
      ++i;
      return 0xFFFD;
    }
    code = (code << 6) | (c & 0x3Fu);
  }
  i += length;
  return code;
}

// Arrows of the Unicode blocks Arrows, Supplemental Arrows-A and -B, the
// dingbat arrows and the arrows of Miscellaneous Symbols and Arrows: what a
// word processor or a PDF makes of ->.
bool is_arrow(std::uint32_t c) {
  return (c >= 0x2190 && c <= 0x21FF) || (c >= 0x27F0 && c <= 0x27FF) || (c >= 0x2900 && c <= 0x297F) ||
         (c >= 0x2794 && c <= 0x27BF) || (c >= 0x2B00 && c <= 0x2B4F);
}

// Spaces other than byte 32, visible or not, that text pasted from a PDF or a
// web page brings along: no-break, typographic, zero-width, ideographic, and
// a byte-order mark inside the text.
bool is_unicode_space(std::uint32_t c) {
  return c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200D) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x2060 || c == 0x3000 || c == 0xFEFF;
}

bool is_other_notation(char c) {
  return c == '(' || c == ')' || c == '{' || c == '}' || c == '[' || c == ']' || c == ';';
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool contains_unicode_arrow(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
    } else if (is_arrow(next_code_point(bytes, i))) {
      return true;
    }
  }
  return false;
}

// What a name's bytes hold, in the order the findings about it are preferred.
FindingKind classify_bytes(std::string_view name, bool& found) {
  found = true;
  bool arrow = false, space = false, other = false, tab = false, cr = false;
  for (std::size_t i = 0; i < name.size();) {
    const char c = name[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      const std::uint32_t code = next_code_point(name, i);
      arrow = arrow || is_arrow(code);
      space = space || is_unicode_space(code);
      continue;
    }
    other = other || is_other_notation(c);
    tab = tab || c == '\t';
    cr = cr || c == '\r';
    ++i;
  }
  if (arrow) return FindingKind::kUnicodeArrow;
  if (other) return FindingKind::kOtherNotation;
  if (tab) return FindingKind::kTab;
  if (space) return FindingKind::kUnicodeSpace;
  if (cr) return FindingKind::kCarriageReturn;
  found = false;
  return FindingKind::kEmptyInput;
}

// Where each name first occurs: list positions, kNone for never.
struct FirstUse {
  std::vector<Id> schema;      // first schema line holding the name
  std::vector<Id> dependency;  // first dependency holding it on either side
  std::vector<Id> right;       // first dependency holding it on the right
};

void note_first_uses(const IdLists& lists, std::vector<Id>& first) {
  for (std::size_t j = 0; j < lists.size(); ++j) {
    for (const Id* a = lists.begin(j); a != lists.end(j); ++a) {
      if (first[*a] == kNone) first[*a] = static_cast<Id>(j);
    }
  }
}

FirstUse first_uses(const ParsedInput& input) {
  const std::size_t d = input.names.size();
  FirstUse use{std::vector<Id>(d, kNone), std::vector<Id>(d, kNone), std::vector<Id>(d, kNone)};
  note_first_uses(input.schemas, use.schema);
  note_first_uses(input.rhs, use.right);
  // A dependency's left side comes before its right side on its line, and
  // either side gives the line; the earliest of the two lists wins.
  note_first_uses(input.lhs, use.dependency);
  for (std::size_t a = 0; a < d; ++a) use.dependency[a] = std::min(use.dependency[a], use.right[a]);
  return use;
}

// Returns whether `line` holds the arrow as the reader sees it once spaces
// are gone: "-", any spaces, ">".
bool has_arrow(std::string_view line) {
  for (std::size_t dash = line.find('-'); dash != std::string_view::npos; dash = line.find('-', dash + 1)) {
    const std::size_t next = line.find_first_not_of(' ', dash + 1);
    if (next != std::string_view::npos && line[next] == '>') return true;
  }
  return false;
}

// Line numbers of the two sections, as the line pass found them.
struct LineLayout {
  std::size_t first_dependency_line = 0;  // line of dependency 0
  std::size_t last_line = 0;              // last line visited, 0 for none
  std::vector<bool> without_arrow;        // per dependency: a non-empty line without "->"
};

std::size_t schema_line(std::size_t j) { return j + 1; }

// The lines the reader splits, with the findings that only a line shows.
LineLayout scan_lines(std::string_view text, std::vector<Candidate>& out) {
  LineLayout layout;
  const char* begin = text.data();
  const char* end = begin + text.size();
  input_body(begin, end);
  for_each_input_line(begin, end, [&](InputSection section, std::size_t number, const char* first,
                                      const char* last) {
    const std::string_view line(first, static_cast<std::size_t>(last - first));
    layout.last_line = number;
    if (section == InputSection::kSchemas) {
      if (has_arrow(line)) out.push_back(Candidate{FindingKind::kArrowInSchema, number});
      return;
    }
    if (layout.without_arrow.empty()) layout.first_dependency_line = number;
    const bool blank = line.find_first_not_of(' ') == std::string_view::npos;
    const bool no_arrow = !blank && !has_arrow(line);
    layout.without_arrow.push_back(no_arrow);
    if (no_arrow) {
      const FindingKind kind =
          contains_unicode_arrow(line) ? FindingKind::kUnicodeArrow : FindingKind::kDependencyWithoutArrow;
      out.push_back(Candidate{kind, number});
    }
  });
  return layout;
}

// Finds names that differ only in ASCII letter case: sorts the names' hashes
// of their lower-case form, O(d log d), and compares the names of equal
// hashes. Reports each later spelling (by first line) against the first.
void find_case_variants(const ParsedInput& input, const std::vector<std::size_t>& first_line,
                        std::vector<Candidate>& out) {
  std::vector<std::pair<std::uint64_t, Id>> folded;
  for (std::size_t a = 0; a < input.names.size(); ++a) {
    const std::string_view name = input.names[a];
    if (std::none_of(name.begin(), name.end(), is_ascii_letter)) continue;
    std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a of the lower-case form
    for (char c : name) {
      h ^= static_cast<unsigned char>(ascii_lower(c));
      h *= 0x100000001b3ULL;
    }
    folded.emplace_back(h, static_cast<Id>(a));
  }
  std::sort(folded.begin(), folded.end());
  const auto same_folded = [&](Id a, Id b) {
    const std::string_view x = input.names[a];
    const std::string_view y = input.names[b];
    return x.size() == y.size() &&
           std::equal(x.begin(), x.end(), y.begin(), [](char p, char q) { return ascii_lower(p) == ascii_lower(q); });
  };
  for (std::size_t run = 0; run < folded.size();) {
    std::size_t run_end = run + 1;
    while (run_end < folded.size() && folded[run_end].first == folded[run].first) ++run_end;
    for (std::size_t k = run; k < run_end; ++k) {
      // The spelling seen first among those equal to this one.
      Id earliest = folded[k].second;
      for (std::size_t m = run; m < run_end; ++m) {
        const Id b = folded[m].second;
        if (same_folded(b, earliest) && first_line[b] < first_line[earliest]) earliest = b;
      }
      if (earliest != folded[k].second) {
        out.push_back(Candidate{FindingKind::kCaseVariant, first_line[folded[k].second], folded[k].second, earliest});
      }
    }
    run = run_end;
  }
}

// Returns false when no name can have a finding: every name is in a schema,
// none holds a byte that some finding is about or is a run of one-letter
// names, and no two names can differ only in case, since no name holds an
// upper-case or none a lower-case letter. Then the names' first lines, which
// cost a pass over all ids with a cache miss per occurrence on many distinct
// names, are never needed. O(bytes of the distinct names + schema entries).
bool may_have_name_findings(const ParsedInput& input) {
  std::vector<char> in_schema(input.names.size(), 0);
  for (Id a : input.schemas.ids) in_schema[a] = 1;
  bool single_letter[256] = {};
  bool odd_byte[256] = {};
  for (char c : std::string_view("-()[]{};\t\r")) odd_byte[static_cast<unsigned char>(c)] = true;
  for (int c = 0x80; c < 256; ++c) odd_byte[c] = true;
  for (std::string_view name : input.names) {
    if (name.size() == 1 && is_ascii_letter(name[0])) single_letter[static_cast<unsigned char>(name[0])] = true;
  }
  bool upper = false;
  bool lower = false;
  for (std::size_t a = 0; a < input.names.size(); ++a) {
    const std::string_view name = input.names[a];
    if (name.empty() || (!in_schema[a] && !input.schemas.ids.empty())) return true;
    bool run_of_letters = name.size() > 1;
    for (char ch : name) {
      const auto c = static_cast<unsigned char>(ch);
      if (odd_byte[c]) return true;
      upper = upper || (c >= 'A' && c <= 'Z');
      lower = lower || (c >= 'a' && c <= 'z');
      run_of_letters = run_of_letters && single_letter[c];
    }
    if (run_of_letters) return true;
  }
  return upper && lower;
}

// The per-name findings: a case variant, and at most one other per name; a
// name in no schema that has a case variant is probably that variant.
void find_name_findings(const ParsedInput& input, const LineLayout& layout, std::vector<Candidate>& out) {
  if (!may_have_name_findings(input)) return;
  const FirstUse use = first_uses(input);
  const std::size_t d = input.names.size();
  std::vector<std::size_t> first_line(d, std::numeric_limits<std::size_t>::max());
  for (std::size_t a = 0; a < d; ++a) {
    if (use.schema[a] != kNone) first_line[a] = schema_line(use.schema[a]);
    if (use.dependency[a] != kNone) {
      first_line[a] = std::min(first_line[a], layout.first_dependency_line + use.dependency[a]);
    }
  }
  bool single_letter[256] = {};
  for (std::string_view name : input.names) {
    if (name.size() == 1 && is_ascii_letter(name[0])) single_letter[static_cast<unsigned char>(name[0])] = true;
  }
  const std::size_t before_variants = out.size();
  find_case_variants(input, first_line, out);
  std::vector<bool> has_variant(d, false);
  for (std::size_t k = before_variants; k < out.size(); ++k) has_variant[out[k].name] = true;
  for (std::size_t a = 0; a < d; ++a) {
    const std::string_view name = input.names[a];
    const Id id = static_cast<Id>(a);
    // A dependency line without "->" already has its finding, which explains
    // its odd names; they are not listed again when that line is their first.
    const bool on_line_without_arrow = use.schema[a] == kNone && use.dependency[a] != kNone &&
                                       layout.without_arrow[use.dependency[a]];
    if (on_line_without_arrow) continue;
    if (name.find("->") != std::string_view::npos) {
      // In a schema line, the line's own finding covers it.
      if (use.right[a] != kNone) {
        out.push_back(Candidate{FindingKind::kSecondArrow, layout.first_dependency_line + use.right[a], id});
      }
      continue;
    }
    bool found = false;
    const FindingKind kind = classify_bytes(name, found);
    if (found) {
      out.push_back(Candidate{kind, first_line[a], id});
    } else if (name.empty()) {
      out.push_back(Candidate{FindingKind::kEmptyName, first_line[a]});
    } else if (name.size() > 1 && std::all_of(name.begin(), name.end(), [&](char c) {
                 return single_letter[static_cast<unsigned char>(c)];
               })) {
      out.push_back(Candidate{FindingKind::kConcatenatedNames, first_line[a], id});
    } else if (use.schema[a] == kNone && !input.schemas.ids.empty() && !has_variant[a]) {
      out.push_back(Candidate{FindingKind::kNotInAnySchema, layout.first_dependency_line + use.dependency[a], id});
    }
  }
}

// Cuts `bytes` to at most `limit` bytes without splitting a UTF-8 character,
// marking the cut with an ellipsis.
std::string cut(std::string_view bytes, std::size_t limit) {
  if (bytes.size() <= limit) return std::string(bytes);
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) --end;
  return std::string(bytes.substr(0, end)) + "\xE2\x80\xA6";
}

std::string join(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += ", ";
    text += part;
  }
  return text;
}

// Splits a comma list at its commas, dropping spaces and empty names.
std::vector<std::string> names_of(std::string_view list) {
  std::vector<std::string> names;
  std::string name;
  for (std::size_t i = 0; i <= list.size(); ++i) {
    if (i == list.size() || list[i] == ',') {
      if (!name.empty()) names.push_back(name);
      name.clear();
    } else if (list[i] != ' ') {
      name += list[i];
    }
  }
  return names;
}

// The line with its empty names left out.
std::string without_empty_names(std::string_view line) {
  const std::size_t arrow = line.find("->");
  if (arrow == std::string_view::npos) return join(names_of(line));
  return join(names_of(line.substr(0, arrow))) + " -> " + join(names_of(line.substr(arrow + 2)));
}

// Returns `text` with each run of spaces made one space.
std::string one_space_apart(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c != ' ' || result.empty() || result.back() != ' ') result += c;
  }
  return result;
}

// Replaces every Unicode arrow of `text` with "->".
std::string with_ascii_arrows(std::string_view text) {
  std::string result;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      result += text[i++];
    } else if (is_arrow(next_code_point(text, i))) {
      result += " -> ";
    } else {
      result.append(text.substr(start, i - start));
    }
  }
  return one_space_apart(result);
}

// A dependency line without "->", with the first mark that probably meant
// the arrow ("=>", "-", ">", "=", ":") replaced; empty when there is none.
std::string with_arrow_guessed(std::string_view line) {
  for (std::string_view mark : {"=>", "-", ">", "=", ":"}) {
    const std::size_t at = line.find(mark);
    if (at != std::string_view::npos) {
      return one_space_apart(std::string(line.substr(0, at)) + " -> " + std::string(line.substr(at + mark.size())));
    }
  }
  return std::string();
}

// The name with the text before an opening bracket dropped (R1(A -> A), the
// brackets removed and semicolons read as commas.
std::string without_other_notation(std::string_view name) {
  const std::size_t open = name.find_last_of("({[");
  if (open != std::string_view::npos) name.remove_prefix(open + 1);
  std::string result;
  for (char c : name) {
    if (c == ';') {
      result += ", ";
    } else if (!is_other_notation(c)) {
      result += c;
    }
  }
  return result;
}

// The name without CRs and Unicode spaces, as if they were spaces, and with
// a tab between two names read as a comma (text copied from a table).
std::string without_invisible(std::string_view name) {
  std::string result;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t start = i;
    if (static_cast<unsigned char>(name[i]) < 0x80) {
      if (name[i] == '\t') {
        if (!result.empty() && result.back() != ' ' && name.find_first_not_of("\t\r", i) != std::string_view::npos) {
          result += ", ";
        }
      } else if (name[i] != '\r') {
        result += name[i];
      }
      ++i;
    } else if (!is_unicode_space(next_code_point(name, i))) {
      result.append(name.substr(start, i - start));
    }
  }
  return result;
}

std::string letters_apart(std::string_view name) {
  std::vector<std::string> letters;
  for (char c : name) letters.emplace_back(1, c);
  return join(letters);
}

bool shows_line(const Candidate& c) {
  return c.name == kNone && c.kind != FindingKind::kEmptyInput && c.kind != FindingKind::kNoDependencySection;
}

// Gives the listed candidates their texts; fetches the lines they show in
// one more pass over the text.
std::vector<Finding> to_findings(std::string_view text, const ParsedInput& input,
                                 const std::vector<Candidate>& listed, const DiagnosticsOptions& options) {
  std::vector<Finding> findings(listed.size());
  std::vector<std::pair<std::size_t, std::size_t>> wanted;  // (line, finding)
  for (std::size_t k = 0; k < listed.size(); ++k) {
    const Candidate& c = listed[k];
    Finding& f = findings[k];
    f.kind = c.kind;
    f.line = c.line;
    if (shows_line(c)) {
      wanted.emplace_back(c.line, k);
      continue;
    }
    if (c.name == kNone) continue;
    const std::string_view name = input.names[c.name];
    f.text = cut(name, options.max_text_bytes);
    switch (c.kind) {
      case FindingKind::kUnicodeArrow: f.suggestion = with_ascii_arrows(name); break;
      case FindingKind::kOtherNotation: f.suggestion = without_other_notation(name); break;
      case FindingKind::kTab:
      case FindingKind::kUnicodeSpace:
      case FindingKind::kCarriageReturn: f.suggestion = without_invisible(name); break;
      case FindingKind::kConcatenatedNames: f.suggestion = letters_apart(name); break;
      case FindingKind::kCaseVariant: f.suggestion = std::string(input.names[c.other]); break;
      default: break;
    }
    f.suggestion = cut(f.suggestion, options.max_text_bytes);
  }
  if (wanted.empty()) return findings;
  std::sort(wanted.begin(), wanted.end());
  const char* begin = text.data();
  const char* end = begin + text.size();
  input_body(begin, end);
  std::size_t next = 0;
  for_each_input_line(begin, end, [&](InputSection, std::size_t number, const char* first, const char* last) {
    const std::string_view line(first, static_cast<std::size_t>(last - first));
    for (; next < wanted.size() && wanted[next].first == number; ++next) {
      Finding& f = findings[wanted[next].second];
      f.text = cut(line, options.max_text_bytes);
      if (f.kind == FindingKind::kDependencyWithoutArrow) f.suggestion = with_arrow_guessed(line);
      if (f.kind == FindingKind::kUnicodeArrow) f.suggestion = with_ascii_arrows(line);
      if (f.kind == FindingKind::kEmptyName) f.suggestion = without_empty_names(line);
      f.suggestion = cut(f.suggestion, options.max_text_bytes);
    }
  });
  return findings;
}

}  // namespace

Diagnostics diagnose(std::string_view text, const ParsedInput& input, const DiagnosticsOptions& options) {
  std::vector<Candidate> candidates;
  const LineLayout layout = scan_lines(text, candidates);
  if (input.schemas.size() == 0 && input.lhs.size() == 0) {
    candidates.push_back(Candidate{FindingKind::kEmptyInput, 1});
  } else if (input.lhs.size() == 0) {
    candidates.push_back(Candidate{FindingKind::kNoDependencySection, layout.last_line + 1});
  }
  find_name_findings(input, layout, candidates);
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return a.line != b.line ? a.line < b.line : a.kind < b.kind;
  });
  Diagnostics result;
  if (input.lhs.size() > 0) result.first_dependency_line = layout.first_dependency_line;
  const std::size_t listed = std::min(options.max_findings, candidates.size());
  result.omitted = candidates.size() - listed;
  candidates.resize(listed);
  result.findings = to_findings(text, input, candidates, options);
  return result;
}

Diagnostics diagnose_text(std::string_view text, const DiagnosticsOptions& options) {
  const ParsedInput input = parse_input(std::vector<char>(text.begin(), text.end()));
  return diagnose(text, input, options);
}

std::string visible_text(std::string_view bytes) {
  if (bytes.empty()) return "\"\"";
  static const char kHex[] = "0123456789ABCDEF";
  const auto code_name = [](std::uint32_t code) {
    std::string name = "<U+";
    for (int shift = code > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) name += kHex[(code >> shift) & 15];
    return name + ">";
  };
  std::string shown;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const std::size_t start = i;
    if (c == '\t') {
      shown += "<TAB>";
      ++i;
    } else if (c == '\r') {
      shown += "<CR>";
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      shown += code_name(c);
      ++i;
    } else if (c < 0x80) {
      shown += bytes[i++];
    } else {
      const std::uint32_t code = next_code_point(bytes, i);
      if (is_unicode_space(code)) {
        shown += code_name(code);
      } else {
        shown.append(bytes.substr(start, i - start));
      }
    }
  }
  return shown;
}

const char* finding_kind_id(FindingKind kind) {
  switch (kind) {
    case FindingKind::kEmptyInput: return "empty-input";
    case FindingKind::kNoDependencySection: return "no-dependency-section";
    case FindingKind::kArrowInSchema: return "arrow-in-schema";
    case FindingKind::kDependencyWithoutArrow: return "dependency-without-arrow";
    case FindingKind::kSecondArrow: return "second-arrow";
    case FindingKind::kUnicodeArrow: return "unicode-arrow";
    case FindingKind::kOtherNotation: return "other-notation";
    case FindingKind::kTab: return "tab";
    case FindingKind::kUnicodeSpace: return "unicode-space";
    case FindingKind::kCarriageReturn: return "carriage-return";
    case FindingKind::kEmptyName: return "empty-name";
    case FindingKind::kConcatenatedNames: return "concatenated-names";
    case FindingKind::kCaseVariant: return "case-variant";
    case FindingKind::kNotInAnySchema: return "not-in-any-schema";
  }
  return "unknown";
}
