// Tests of the set operations and the written form of a set.
#include "attribute_set.h"

#include <gtest/gtest.h>

#include "test_util.h"

// Names compare byte by byte: '1' is below '2', so A10 precedes A2, and upper case 'B' precedes
// lower case 'a'. An empty name writes nothing itself and shows only through its separator, as in
// ", A".
TEST(KiirTest, WritesNamesInByteOrderSeparatedByCommaSpace) {
  const struct {
    const char* name;
    AttributeSet set;
    const char* expected;
  } cases[] = {
      {"three", {"C", "A", "B"}, "A, B, C"},
      {"one", {"A"}, "A"},
      {"empty set", {}, ""},
      {"empty name first", {"", "A"}, ", A"},
      {"only the empty name", {""}, ""},
      {"byte order, not case or number order", {"a", "B", "A2", "A10"}, "A10, A2, B, a"},
      {"bytes above 127 sort last", {"\xc3\xa9", "z"}, "z, \xc3\xa9"},
      {"tab sorts before letters", {"A", "\tB"}, "\tB, A"},
  };
  for (const auto& c : cases) EXPECT_EQ(written(c.set), c.expected) << c.name;
}

TEST(SetOperationsTest, UnionIntersectionAndInclusion) {
  const AttributeSet b{"B"};
  const AttributeSet ab{"A", "B"};
  EXPECT_EQ(written(osszead(b, ab)), "A, B");
  EXPECT_EQ(written(b), "B");  // operands stay as given
  EXPECT_EQ(written(metszet({"A", "B", "C"}, {"B", "C", "D"})), "B, C");
  EXPECT_EQ(written(metszet({}, {"A"})), "");
  EXPECT_EQ(written(metszet({"A"}, {})), "");
  EXPECT_EQ(written(metszet({"A", "C"}, {"B", "D"})), "");
  // The sets are compared directly here because {} and {""} are both written as an empty string.
  EXPECT_TRUE(metszet({""}, {"", "A"}) == AttributeSet{""});

  EXPECT_TRUE(reszhalmaz({}, {"A"}));
  EXPECT_TRUE(reszhalmaz({}, {}));
  EXPECT_TRUE(reszhalmaz(ab, ab));
  // The first argument is the one that must lie within the other: {A, B} is not within {A}, while
  // {A} is within {A, B}.
  EXPECT_FALSE(reszhalmaz(ab, {"A"}));
  EXPECT_TRUE(reszhalmaz({"A"}, ab));
  EXPECT_FALSE(reszhalmaz({""}, {}));  // the empty name is a name
}
