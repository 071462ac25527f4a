// Text search and wording helpers.
#include "foundation/text_search.h"

#include <gtest/gtest.h>

namespace {

// Pins down the edge cases of substring search, prefix tests, counting, marker extraction, plural
// endings and alphabet grouping. Positions are 1-based and 0 means not found. The narrow functions
// work on UTF-8 bytes and the QString ones on UTF-16 units, so the same letters can have different
// positions. Most tests run a table of cases through one function.
TEST(TextSearch, Positions) {
  EXPECT_EQ(PosUTF8("abcabc", "bc"), 2u);
  EXPECT_EQ(PosUTF8("abcabc", "bc", 3), 5u);
  EXPECT_EQ(PosUTF8("abcabc", "bc", 6), 0u);
  EXPECT_EQ(PosUTF8("abcabc", "bc", 99), 0u);
  EXPECT_EQ(PosUTF8("", "a"), 0u);
  EXPECT_EQ(PosUTF8("a", ""), 0u);
  EXPECT_EQ(PosUTF8("\xC4\x8D" "a", "a"), 3u);  // bytes, not characters

  EXPECT_TRUE(ContainsUTF8("abc", "bc"));
  EXPECT_FALSE(ContainsUTF8("abc", "BC"));

  // Here č is one unit, so "ab" is found at 2 and 5, and the needle is the first argument. A start
  // of 0 is refused, not moved up to 1.
  const QString text = QStringLiteral("čabcab");
  EXPECT_EQ(FastPosW(QStringLiteral("ab"), text), 2);
  EXPECT_EQ(FastPosW(QStringLiteral("ab"), text, 3), 5);
  EXPECT_EQ(FastPosW(QStringLiteral("ab"), text, 0), 0);
  EXPECT_EQ(FastPosW(QStringLiteral("ab"), text, 6), 0);
  EXPECT_EQ(FastPosW(QString(), text), 0);
}

// Leading blanks, tabs and line ends are skipped before a case-sensitive comparison; an empty
// prefix does not match.
TEST(TextSearch, StartsWithTrimmed) {
  EXPECT_TRUE(StartsWithTrimmed("  abc", "ab"));
  EXPECT_TRUE(StartsWithTrimmed("\t\nabc", "abc"));
  EXPECT_FALSE(StartsWithTrimmed("  abc", "AB"));
  EXPECT_FALSE(StartsWithTrimmed("", "a"));
  EXPECT_FALSE(StartsWithTrimmed("abc", ""));
  EXPECT_FALSE(StartsWithTrimmed(" ab", "abc"));
}

// The search resumes after a whole match: "aaaa" holds "aa" at 1 and 3, giving 2 and not 3.
TEST(TextSearch, CountOccurrencesWithoutOverlap) {
  EXPECT_EQ(CountOccurrences(QStringLiteral("aa"), QStringLiteral("aaaa")), 2);
  EXPECT_EQ(CountOccurrences(QStringLiteral("aa"), QStringLiteral("aaa")), 1);
  EXPECT_EQ(CountOccurrences(QStringLiteral("x"), QStringLiteral("abc")), 0);
  EXPECT_EQ(CountOccurrences(QString(), QStringLiteral("abc")), 0);
}

TEST(TextSearch, TextBetweenMarkers) {
  const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
      {"a(bc)d", "(", ")", "bc"}, {"abc)", "(", ")", ""},     {"a()b", "(", ")", ""},
      {"a(b)", "(", ")", "b"},    {"x<<v>>y", "<<", ">>", "v"}, {"a(b", "(", ")", ""},
      {"abc", "", ")", ""},
  };
  for (const auto& [text, s, e, expected] : cases) {
    EXPECT_EQ(TextBetweenMarkers(text, s, e), expected) << text;
    // The QString form takes the markers first and the text last. Both forms return an empty
    // result for a missing marker, the same as for markers with nothing between them.
    EXPECT_EQ(TextBetweenW(QString::fromUtf8(s), QString::fromUtf8(e), QString::fromUtf8(text)),
              QString::fromUtf8(expected))
        << text;
  }
}

TEST(TextSearch, PluralEnding) {
  const char* polozky = "polo\xC5\xBEky";
  // The fourth value is the grammatical case: one item in CZ gives "ka" for 1 and "ku" for 4.
  // Literals are split before "ek" because e is a hex digit and would join the escape.
  const std::tuple<const char*, int64_t, const char*, int, const char*> cases[] = {
      {polozky, 0, "CZ", 1, "polo\xC5\xBE" "ek"},
      {polozky, 1, "CZ", 1, "polo\xC5\xBE" "ka"},
      {polozky, 1, "CZ", 4, "polo\xC5\xBE" "ku"},
      {polozky, 3, "CZ", 1, polozky},
      {polozky, 7, "CZ", 1, "polo\xC5\xBE" "ek"},
      {polozky, -1, "CZ", 1, "polo\xC5\xBE" "ek"},
      {polozky, 0, "SK", 1, "polo\xC5\xBE" "iek"},
      {polozky, 1, "SK", 4, "polo\xC5\xBE" "ku"},
      {"items", 1, "EN", 1, "item"},
      {"items", 2, "EN", 1, "items"},
      {"items", 0, "EN", 1, "items"},
      {polozky, 1, "DE", 1, polozky},
      {"item", 1, "EN", 1, "item"},  // no plural ending to remove: unchanged
  };
  for (const auto& [word, count, language, grammaticalCase, expected] : cases) {
    EXPECT_EQ(PluralEnding(word, count, language, grammaticalCase), expected)
        << word << " " << count << " " << language;
  }
}

// Groups count from 0, so the last is groups - 1: "42" and a word in Č land there, giving 2 of 3
// and 4 of 5. Empty text goes to group 0.
TEST(TextSearch, AlphabetGroupIndex) {
  const std::tuple<const char*, int, int> cases[] = {
      {"\xC4\x8Dist\xC3\xBD", 3, 2}, {"\xC4\x8Dist\xC3\xBD", 5, 4},
      {"beta", 3, 0},                {"beta", 5, 0},
      {"Kappa", 3, 1},               {"Kappa", 5, 1},
      {"42", 3, 2},                  {"42", 5, 4},
      {"zeta", 3, 2},                {"quartz", 5, 3},
      {"", 3, 0},
  };
  for (const auto& [text, groups, expected] : cases) {
    EXPECT_EQ(AlphabetGroupIndex(QString::fromUtf8(text), groups), expected) << text << groups;
  }
}

}  // namespace
