// Tests of the output format on inputs that the whole-output table of the
// reader tests does not reach: long lines, repeated names, ids in byte order
// and a stream that fails part way.
#include "echo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_util.h"

TEST(WriteOutputTest, LongLineKeepsEveryNameInByteOrder) {
  const int count = 20000;
  std::string line;
  std::vector<std::string> names;
  for (int i = count - 1; i >= 0; --i) {
    names.push_back("n" + std::to_string(i));
    line += "  " + names.back() + (i ? " , n0," : "");  // with duplicates of n0
  }
  std::sort(names.begin(), names.end());
  std::string expected;
  for (const std::string& name : names) expected += (expected.empty() ? "" : ", ") + name;

  const ParsedInput input = parse_text(line + "\n\n");
  ASSERT_EQ(input.schemas.size(), 1u);
  EXPECT_EQ(input.schemas.length(0), static_cast<std::size_t>(count));
  std::ostringstream out;
  write_output(input, /*preserved=*/true, out);
  EXPECT_EQ(out.str(), expected + "\r\n\r\n\r\nfuggosegorzo");
}

TEST(WriteOutputTest, RepeatedNamesAreWrittenOnce) {
  std::string line;
  for (int i = 0; i < 100000; ++i) line += i % 3 == 0 ? "B," : "A , ";
  const ParsedInput input = parse_text("C\n\n" + line + "->" + line + "C\n");
  EXPECT_EQ(input.lhs.length(0), 2u);
  EXPECT_EQ(input.rhs.length(0), 3u);
  std::ostringstream out;
  write_output(input, /*preserved=*/false, out);
  EXPECT_EQ(out.str(), "C\r\n\r\nA, B -> A, B, C\r\n\r\nnem fuggosegorzo");
}

TEST(WriteOutputTest, IdsFollowTheByteOrderOfNames) {
  const ParsedInput input = parse_text("b,\xc3\xa9,B\n\nA10->a,,A2\n");
  ASSERT_EQ(input.names.size(), 7u);
  EXPECT_TRUE(std::is_sorted(input.names.begin(), input.names.end()));
  EXPECT_EQ(input.names.front(), "");
}

TEST(WriteOutputTest, StopsAtAFailedStream) {
  const ParsedInput input = parse_text("A\nB\n\nA->B\n");
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  write_output(input, /*preserved=*/true, out);
  EXPECT_EQ(out.str(), "");
  EXPECT_TRUE(out.bad());
}

// Long lines drop repeated names while they are read, short ones afterwards:
// lines around that switch, with names first seen on either side of it and
// repeated on both, echo their distinct names in byte order.
TEST(WriteOutputTest, LinesAroundTheSwitchToDroppingRepeatsAsTheyGo) {
  for (const int count : {1, 63, 64, 65, 127, 128, 129, 1000}) {
    std::string line;
    std::set<std::string> distinct;
    for (int k = 0; k < count; ++k) {
      const std::string name = "n" + std::to_string((k * 7) % (count / 2 + 1));
      line += name + ",";
      distinct.insert(name);
    }
    std::string expected;
    for (const std::string& name : distinct) expected += (expected.empty() ? "" : ", ") + name;
    const ParsedInput input = parse_text(line + "\n\n" + line + "->" + line + "\n");
    std::ostringstream out;
    write_output(input, /*preserved=*/true, out);
    EXPECT_EQ(out.str(), expected + "\r\n\r\n" + expected + " -> " + expected + "\r\n\r\nfuggosegorzo") << count;
  }
}
