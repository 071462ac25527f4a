// Large arrays: the contents survive growth across the size where arrays get pages of their own.
#include "platform/large_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(LargeArray, VectorGrowsAcrossTheMappedSize) {
  std::vector<std::uint64_t, TLargeArrayAllocator<std::uint64_t>> values;
  const std::size_t n = kLargeArrayBytes / sizeof(std::uint64_t) * 3 + 7;
  for (std::size_t i = 0; i < n; ++i) values.push_back(i * 31);
  for (std::size_t i = 0; i < n; i += 4099) ASSERT_EQ(values[i], i * 31) << i;
  EXPECT_EQ(values.back(), (n - 1) * 31);
  // A copy and a shrink to the heap again.
  auto copy = values;
  EXPECT_TRUE(copy == values);
  values.resize(10);
  values.shrink_to_fit();
  EXPECT_EQ(values[9], 9u * 31);
}

TEST(LargeArray, TextGrowsAndKeepsItsEnd) {
  TLargeString text = "start";
  while (text.size() < kLargeArrayBytes * 2) text.append(4096, 'x');
  text += "end";
  EXPECT_EQ(text.compare(0, 5, "start"), 0);
  EXPECT_EQ(text.substr(text.size() - 3), "end");
  EXPECT_EQ(text.c_str()[text.size()], '\0');
}

TEST(LargeArray, BlocksAreWritableToTheirEnd) {
  const std::size_t bytes = kLargeArrayBytes + 12345;
  auto* block = static_cast<unsigned char*>(MapLargeArray(bytes));
  ASSERT_NE(block, nullptr);
  block[0] = 1;
  block[bytes - 1] = 2;
  EXPECT_EQ(block[0] + block[bytes - 1], 3);
  UnmapLargeArray(block, bytes);
}
