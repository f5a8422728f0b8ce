// Tests of the schema lookup of step 1 against a search of every schema: a
// schema that holds a set is never missed, whatever path the lookup takes
// (the pair index with its samples and signatures, the wide schemas, walks
// put off and settled by subset lookups). A miss would not change a
// verdict, only send the line to a closure, so the differential tests of
// the engine cannot see it.
#include "embedded_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace {

using engine::Id;
using engine::SchemaIndex;

// Appends the sorted, distinct ids `set` as one list.
void add_list(IdLists& lists, std::vector<Id> set) {
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  lists.ids.insert(lists.ids.end(), set.begin(), set.end());
  lists.starts.push_back(static_cast<std::uint32_t>(lists.ids.size()));
}

std::vector<Id> random_set(std::mt19937& engine, std::size_t attributes, std::size_t size) {
  std::vector<Id> set;
  for (std::size_t k = 0; k < size; ++k) set.push_back(static_cast<Id>(engine() % attributes));
  return set;
}

bool some_schema_holds(const IdLists& schemas, const std::vector<Id>& sorted_set) {
  for (std::size_t j = 0; j < schemas.size(); ++j) {
    if (std::includes(schemas.begin(j), schemas.end(j), sorted_set.begin(), sorted_set.end())) return true;
  }
  return false;
}

// Few attributes in many narrow schemas, so that every attribute's pair
// list is many sample strides long, and a few wide schemas.
struct Case {
  std::size_t attributes;
  std::size_t narrow_schemas;
  std::size_t wide_schemas;
};
const Case kCases[] = {{12, 400, 3}, {30, 2000, 0}, {8, 60, 5}};

EngineOptions pair_index_options() {
  EngineOptions options;
  options.narrow_schema = 5;
  options.few_schemas = 1;
  options.hash_key = 7;
  return options;
}

IdLists random_schemas(std::mt19937& engine, const Case& c) {
  IdLists schemas;
  for (std::size_t j = 0; j < c.narrow_schemas; ++j) add_list(schemas, random_set(engine, c.attributes, 2 + engine() % 4));
  for (std::size_t j = 0; j < c.wide_schemas; ++j) add_list(schemas, random_set(engine, c.attributes, 8));
  return schemas;
}

}  // namespace

TEST(SchemaIndexTest, FindsAHoldingSchemaExactlyWhenOneExists) {
  for (const Case& c : kCases) {
    for (std::uint32_t seed = 1; seed <= 5; ++seed) {
      std::mt19937 engine(seed);
      const IdLists schemas = random_schemas(engine, c);
      const EngineOptions options = pair_index_options();
      WorkMeter meter;
      SchemaIndex index(schemas, c.attributes, options, meter);
      for (int query = 0; query < 400; ++query) {
        std::vector<Id> set = random_set(engine, c.attributes, 1 + engine() % 5);
        std::sort(set.begin(), set.end());
        set.erase(std::unique(set.begin(), set.end()), set.end());
        const Id found = engine::schema_holding(index, set.data(), set.data() + set.size(),
                                                std::numeric_limits<std::size_t>::max(), nullptr);
        ASSERT_EQ(found != engine::kNone, some_schema_holds(schemas, set))
            << c.attributes << " attributes, seed " << seed << ", query " << query;
        if (found != engine::kNone) {
          EXPECT_TRUE(std::includes(schemas.begin(found), schemas.end(found), set.begin(), set.end()));
        }
      }
      ASSERT_TRUE(index.have_pairs);
    }
  }
}

TEST(SchemaIndexTest, SampledSearchOfAPairListAgreesWithABinarySearch) {
  for (const Case& c : kCases) {
    std::mt19937 engine(3);
    const IdLists schemas = random_schemas(engine, c);
    const EngineOptions options = pair_index_options();
    WorkMeter meter;
    SchemaIndex index(schemas, c.attributes, options, meter);
    engine::build_pair_index(index);
    for (Id a = 0; a < c.attributes; ++a) {
      const std::size_t first = index.pair_starts[a];
      const std::size_t last = index.pair_starts[a + 1];
      for (std::uint64_t b = 0; b <= c.attributes + 1; ++b) {
        // Every start inside the list, as a walk's end is searched from
        // where its start was found.
        for (std::size_t from = first; from <= last; from += 1 + (last - first) / 7) {
          const auto expected = std::lower_bound(index.pairs.begin() + static_cast<std::ptrdiff_t>(from),
                                                 index.pairs.begin() + static_cast<std::ptrdiff_t>(last), b << 32) -
                                index.pairs.begin();
          ASSERT_EQ(engine::first_pair_entry(index, from, last, b), static_cast<std::size_t>(expected))
              << "attribute " << a << ", b " << b << ", from " << from;
        }
      }
    }
  }
}

// Step 1 as a whole, with walks cut short so that sets are put off and
// settled by longer walks or by subset lookups: a line is marked embedded
// exactly when Y <= X or some schema holds X u Y.
TEST(SchemaIndexTest, StepOneMarksExactlyTheEmbeddedLines) {
  for (const Case& c : kCases) {
    for (std::size_t limit : {0u, 1u, 8u}) {
      std::mt19937 engine(static_cast<std::uint32_t>(11 + limit));
      const IdLists schemas = random_schemas(engine, c);
      IdLists lhs;
      IdLists rhs;
      for (int line = 0; line < 600; ++line) {
        add_list(lhs, random_set(engine, c.attributes, 1 + engine() % 3));
        add_list(rhs, random_set(engine, c.attributes, 1 + engine() % 2));
      }
      EngineOptions options = pair_index_options();
      options.pair_scan_limit = limit;
      options.remember_test_after = 0;
      WorkMeter meter;
      SchemaIndex index(schemas, c.attributes, options, meter);
      std::vector<char> embedded(lhs.size(), 0);
      const std::vector<Id> pending = engine::lines_needing_closure(index, lhs, rhs, embedded);
      std::vector<char> is_pending(lhs.size(), 0);
      for (const Id i : pending) is_pending[i] = 1;
      for (std::size_t i = 0; i < lhs.size(); ++i) {
        std::vector<Id> both;
        std::set_union(lhs.begin(i), lhs.end(i), rhs.begin(i), rhs.end(i), std::back_inserter(both));
        const bool trivial = std::includes(lhs.begin(i), lhs.end(i), rhs.begin(i), rhs.end(i));
        const bool inside = !trivial && some_schema_holds(schemas, both);
        EXPECT_EQ(embedded[i] != 0, inside) << "limit " << limit << ", line " << i;
        EXPECT_EQ(is_pending[i] != 0, !trivial && !inside) << "limit " << limit << ", line " << i;
      }
    }
  }
}
