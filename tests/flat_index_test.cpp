// The reference host's flat index: every key found among neighbours that probing wraps around,
// a key's first value kept, and no key beyond the room it was made for.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/flat_index.h"

namespace flat_index_test {

namespace {

using ddc::refhost::FlatIndex;

// Addresses of neighbouring array elements differ only in their low bits.
TEST(FlatIndex, FindsEveryAddressOfAnArrayAndNothingElse) {
  std::vector<int> values(1000);
  FlatIndex<const int*, int> index(values.size());
  for (auto& value : values) EXPECT_TRUE(index.Insert(&value, &value));
  for (const auto& value : values) EXPECT_EQ(index.Find(&value), &value);
  const int other = 0;
  EXPECT_EQ(index.Find(&other), nullptr);
}

TEST(FlatIndex, KeepsAKeysFirstValueAndRefusesKeysBeyondItsRoom) {
  std::vector<std::string> names = {"a", "b", "c"};
  int first = 1, second = 2;
  FlatIndex<std::string_view, int> index(names.size());
  EXPECT_TRUE(index.Insert(names[0], &first));
  EXPECT_FALSE(index.Insert(names[0], &second));
  EXPECT_EQ(index.Find("a"), &first);
  EXPECT_TRUE(index.Insert(names[1], &second));
  EXPECT_TRUE(index.Insert(names[2], &second));
  EXPECT_THROW(index.Insert("d", &first), std::length_error);
  EXPECT_FALSE(index.Insert(names[2], &first)) << "a key already there needs no room";
  EXPECT_EQ(index.Find("d"), nullptr);
}

}  // namespace

}  // namespace flat_index_test
