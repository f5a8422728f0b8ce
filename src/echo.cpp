// The echo writes every line from the interned names: their ids follow the
// byte order of the names and each line's ids are sorted and unique, so a
// line is written by walking its id list. The stream does the buffering.
#include "echo.h"

namespace {

void put(std::ostream& out, std::string_view text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Writes set `i` of `lists` as its names separated by ", ". With many
// distinct names each name is a cache miss, twice (its offset, then its bytes):
// the lines are written in order, so the names of the sets ahead are fetched
// while this one is written.
void write_names(const ParsedInput& input, const IdLists& lists, std::size_t i, std::ostream& out) {
  constexpr std::ptrdiff_t kAhead = 8;
  const std::uint32_t* const all_end = lists.ids.data() + lists.ids.size();
  for (const std::uint32_t* p = lists.begin(i); p != lists.end(i); ++p) {
    if (all_end - p > 2 * kAhead) {
      __builtin_prefetch(input.names.offset_address(p[2 * kAhead]));
      __builtin_prefetch(input.names[p[kAhead]].data());
    }
    if (p != lists.begin(i)) put(out, ", ");
    put(out, input.names[*p]);
  }
}

}  // namespace

std::string_view verdict_text(bool preserved) { return preserved ? "fuggosegorzo" : "nem fuggosegorzo"; }

void write_output(const ParsedInput& input, bool preserved, std::ostream& out) {
  for (std::size_t i = 0; i < input.schemas.size() && out; ++i) {
    write_names(input, input.schemas, i, out);
    put(out, kLineEnd);
  }
  put(out, kLineEnd);
  for (std::size_t i = 0; i < input.lhs.size() && out; ++i) {
    write_names(input, input.lhs, i, out);
    put(out, " -> ");
    write_names(input, input.rhs, i, out);
    put(out, kLineEnd);
  }
  put(out, kLineEnd);
  put(out, verdict_text(preserved));
}
