// Large texts: sized like std::string::resize, whatever the size and what came before.
#include "platform/large_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(LargeText, ResizesKeepingTheTextBefore) {
  struct Case {
    const char* name;
    std::string before;
    std::size_t size;
  };
  const Case cases[] = {
      {"empty to small", "", 100},
      {"empty to large", "", kLargeTextBytes + 12345},
      {"text to large", "abc", kLargeTextBytes * 2},
      {"large to larger", std::string(kLargeTextBytes, 'x'), kLargeTextBytes * 3 + 1},
      {"shrinks", std::string(kLargeTextBytes + 10, 'y'), 5},
  };
  for (const auto& c : cases) {
    std::string text = c.before;
    ResizeLargeText(text, c.size);
    std::string expected = c.before;
    expected.resize(c.size);
    ASSERT_EQ(text.size(), c.size) << c.name;
    EXPECT_TRUE(text == expected) << c.name;
    EXPECT_EQ(text.c_str()[c.size], '\0') << c.name;
    // Every character is writable.
    text.back() = 'z';
    text.front() = 'a';
  }
}

TEST(LargeText, ReserveLeavesSizeAndTextAlone) {
  std::string text = "kept";
  ReserveLargeText(text, kLargeTextBytes + 1);
  EXPECT_EQ(text, "kept");
  EXPECT_GE(text.capacity(), kLargeTextBytes + 1);
  text.append(kLargeTextBytes - 3, 'w');
  EXPECT_EQ(text.size(), kLargeTextBytes + 1);
}
