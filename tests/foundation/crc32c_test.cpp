// CRC-32C check values and text form.
#include <gtest/gtest.h>

#include "foundation/crc32c.h"

// Checks CRC-32C sums of known texts, a sum continued over two pieces, and the zero-padded
// eight-digit text form.
TEST(Crc32c, KnownValuesAndChaining) {
  EXPECT_EQ(Crc32c(""), 0u);
  EXPECT_EQ(Crc32c("123456789"), 0xE3069283u);
  EXPECT_EQ(Crc32c("6789", Crc32c("12345")), 0xE3069283u);
  EXPECT_EQ(Crc32cText(0xE3069283u), "E3069283");
  EXPECT_EQ(Crc32cText(0x1Au), "0000001A");
}
