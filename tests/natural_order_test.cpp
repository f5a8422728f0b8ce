// Tests of the natural order of names shown to a person.
#include "natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Checks natural_less on a fixed list and then as a strict order, and natural_set_text, which
// lists ids in that order. Digit runs compare by value, so A2 precedes A10, and equal values are
// still told apart, A01 before A1. The 20-digit and 21-digit numbers exceed 64 bits, so parsing
// them into an integer would overflow.
TEST(NaturalOrderTest, SortsNumbersByValue) {
  std::vector<std::string_view> names = {"A10", "B", "A2", "", "A1", "a1", "A01", "A2b", "A2a", "A", "10", "9",
                                         "A99999999999999999999", "A100000000000000000000"};
  std::sort(names.begin(), names.end(), natural_less);
  const std::vector<std::string_view> expected = {"", "9", "10", "A", "A01", "A1", "A2", "A2a", "A2b", "A10",
                                                  "A99999999999999999999", "A100000000000000000000", "B", "a1"};
  EXPECT_EQ(names, expected);
}

TEST(NaturalOrderTest, IsAStrictOrder) {
  const std::vector<std::string> names = {"", "0", "00", "1", "01", "A", "A0", "A00", "A1", "A01", "A1B", "A01B", "B"};
  for (const std::string& a : names) {
    EXPECT_FALSE(natural_less(a, a)) << a;
    for (const std::string& b : names) {
      if (a != b) {
        // Exactly one direction must hold for different names, so 0 and 00 may not tie.
        EXPECT_NE(natural_less(a, b), natural_less(b, a)) << a << " " << b;
      }
      for (const std::string& c : names) {
        if (natural_less(a, b) && natural_less(b, c)) {
          EXPECT_TRUE(natural_less(a, c)) << a << " " << b << " " << c;
        }
      }
    }
  }
}

TEST(NaturalOrderTest, SetTextCutsAtTheLimit) {
  const NameList names({"A1", "A10", "A2"});  // byte order, as the reader keeps them
  const std::uint32_t ids[] = {0, 1, 2};
  EXPECT_EQ(natural_set_text(names, ids, ids + 3, 3), "A1, A2, A10");
  // The cut comes after sorting: the first two ids are A1 and A10, yet A1 and A2 are shown.
  EXPECT_EQ(natural_set_text(names, ids, ids + 3, 2), "A1, A2, ... (3 in all)");
  EXPECT_EQ(natural_set_text(names, ids, ids, 2), "");
}
