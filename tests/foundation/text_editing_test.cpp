// Trimming, case, pieces, replacing, "%" formatting and appending of UTF-8 texts.
#include <gtest/gtest.h>

#include "foundation/text_editing.h"
#include "foundation/tolva_exception.h"

namespace {

TEST(TextEditing, Trimming) {
  // Plain trimming removes bytes up to the blank, control characters included. The two quote
  // versions raise that limit to the quote character itself. The double quote is 0x22, so "!"
  // (0x21) goes with it; the single quote is 0x27, so "#" and "&" go as well. TrimDoubleQuotes
  // leaves '#x&' alone because the outer apostrophes are above its limit.
  struct Case {
    std::string_view text, trim, right, doubleQuotes, singleQuotes;
  } cases[] = {
      {"  a b \t\r\n", "a b", "  a b", "a b", "a b"},
      {"\x01\x1f", "", "", "", ""},
      {"", "", "", "", ""},
      {"\"!x\"", "\"!x\"", "\"!x\"", "x", "x"},
      {"'#x&'", "'#x&'", "'#x&'", "'#x&'", "x"},
      {" \xC4\x8D ", "\xC4\x8D", " \xC4\x8D", "\xC4\x8D", "\xC4\x8D"},  // bytes above 127 stay
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimUTF8(c.text), c.trim) << c.text;
    EXPECT_EQ(TrimRightUTF8(c.text), c.right) << c.text;
    EXPECT_EQ(TrimDoubleQuotes(c.text), c.doubleQuotes) << c.text;
    EXPECT_EQ(TrimSingleQuotes(c.text), c.singleQuotes) << c.text;
    // The in-place version must give the same result as the copying one.
    std::string inPlace(c.text);
    TrimUTF8InPlace(inPlace);
    EXPECT_EQ(inPlace, c.trim) << c.text;
  }
}

TEST(TextEditing, QuotedTokensAndBrackets) {
  // After the quotes are removed, a leading underscore means that just the one character after it
  // is kept: '_abc' gives "a". A character is a whole UTF-8 sequence, so both bytes of č stay
  // together.
  struct Case {
    std::string_view text, token;
  } tokens[] = {{"'_abc'", "a"}, {"'abc'", "abc"}, {"_", ""}, {"'_\xC4\x8Dx'", "\xC4\x8D"}};
  for (const auto& c : tokens) {
    EXPECT_EQ(TrimQuotedToken(c.text), c.token) << c.text;
    std::string v(c.text);
    TrimQuotedTokenInPlace(v);
    EXPECT_EQ(v, c.token) << c.text;
  }
  // At most one bracket is removed from each side, and either may be missing. A text that is a
  // single bracket is left as it is.
  struct Bracket {
    std::string_view text, stripped;
  } brackets[] = {{"[a]", "a"}, {"a]", "a"}, {"[", "["}, {"]", "]"}, {"[]", ""}, {"[a", "a"},
                  {"[[a]]", "[a]"}, {"", ""}};
  for (const auto& c : brackets) EXPECT_EQ(StripBrackets(c.text), c.stripped) << c.text;
}

TEST(TextEditing, TrimRepeatedPiece) {
  // Only whole pieces are removed, repeatedly, so "ababcab" gives "c" while "aba" does not end
  // with "ab" and stays. An empty piece or the mode 3 changes nothing.
  struct Case {
    std::string_view text, piece;
    int mode;
    std::string_view expected;
  } cases[] = {{"xxaxx", "x", tmBoth, "a"}, {"xxaxx", "x", tmStart, "axx"},
               {"xxaxx", "x", tmEnd, "xxa"}, {"xx", "x", tmBoth, ""},
               {"xxaxx", "x", 3, "xxaxx"},   {"xxaxx", "", tmBoth, "xxaxx"},
               {"ababcab", "ab", tmBoth, "c"}, {"aba", "ab", tmEnd, "aba"}};
  for (const auto& c : cases) {
    EXPECT_EQ(StrPosAfterTrim(c.text, c.piece, c.mode), c.expected) << c.text << " " << c.mode;
    std::string v(c.text);
    TrimSubstrInPlace(v, c.piece, c.mode);
    EXPECT_EQ(v, c.expected);
  }
}

TEST(TextEditing, DigitsAndAmpersands) {
  EXPECT_EQ(StripTrailingDigits("abc123"), "abc");
  // The first character is kept even when it is a digit, so a text of digits never becomes empty.
  EXPECT_EQ(StripTrailingDigits("12"), "1");
  EXPECT_EQ(StripTrailingDigits(""), "");
  EXPECT_EQ(StripTrailingDigitsW("ldtable12"), "ldtable");
  EXPECT_EQ(StripTrailingDigitsW("123"), "1");
  // A single ampersand is dropped and a doubled one stands for one real ampersand.
  EXPECT_EQ(StripAmpersand("a&&b"), "a&b");
  EXPECT_EQ(StripAmpersand("&File"), "File");
  EXPECT_EQ(StripAmpersand("none"), "none");
}

TEST(TextEditing, Case) {
  EXPECT_EQ(UpperUTF8("abc"), "ABC");
  // Upper-casing covers letters outside ASCII and lower-casing does not, so the two are not
  // inverse operations for Czech text.
  EXPECT_EQ(UpperUTF8("\xC4\x8Dist\xC3\xBD"), "\xC4\x8CIST\xC3\x9D");  // čistý -> ČISTÝ
  EXPECT_EQ(LowerUTF8("ABC \xC4\x8C"), "abc \xC4\x8C");              // only A-Z
  EXPECT_EQ(CapitalizeUTF8("\xC4\x8Dist\xC3\xBD"), "\xC4\x8Cist\xC3\xBD");
  EXPECT_EQ(CapitalizeUTF8("abc"), "Abc");
  EXPECT_EQ(CapitalizeUTF8(""), "");
  EXPECT_EQ(CapitalizeUTF8("\xC4"), "\xC4");  // a cut sequence keeps its byte
  EXPECT_EQ(UpperUTF8("a\xFF\xC4\x8D"), "A\xFF\xC4\x8D");  // broken UTF-8: only A-Z change
  // With false the rest is lowered and "ELLO" becomes "ello"; with true it comes out as "ELLO".
  EXPECT_EQ(CapitalizeFirst("hELLO", false), "Hello");
  EXPECT_EQ(CapitalizeFirst("hELLO", true), "HELLO");
  EXPECT_EQ(CapitalizeFirst("1abc", false), "1abc");
}

TEST(TextEditing, Pieces) {
  EXPECT_EQ(LeftUTF8("abcdef", 2), "ab");
  // A count beyond the length gives the whole text, and a count of zero or less gives an empty
  // one.
  EXPECT_EQ(LeftUTF8("ab", 5), "ab");
  EXPECT_EQ(LeftUTF8("ab", -1), "");
  EXPECT_EQ(RightUTF8("abcdef", 2), "ef");
  EXPECT_EQ(RightUTF8("ab", 5), "ab");
  EXPECT_EQ(RightUTF8("ab", 0), "");
  // The text is cut at the first underscore, so later ones stay in the result.
  EXPECT_EQ(TextAfterUnderscore("col_name_x"), "name_x");
  EXPECT_EQ(TextAfterUnderscore("plain"), "plain");
}

TEST(TextEditing, ReplaceAll) {
  // Matching goes from left to right and does not reuse replaced bytes: in "aaa" the first "aa"
  // becomes "b" and the single "a" left over stays. An empty old piece leaves the text unchanged.
  struct Case {
    std::string_view text, oldPiece, newPiece, expected;
  } cases[] = {{"aaa", "aa", "b", "ba"},     {"a.b.c", ".", "::", "a::b::c"},
               {"abc", "", "x", "abc"},      {"", "a", "b", ""},
               {"abc", "b", "b", "abc"},     {"abab", "ab", "", ""},
               {"xAx", "a", "b", "xAx"}};  // bytes compared exactly
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceAllUTF8(c.text, c.oldPiece, c.newPiece), c.expected) << c.text;
    std::string v(c.text);
    ReplaceAllInPlace(v, c.oldPiece, c.newPiece);
    EXPECT_EQ(v, c.expected) << c.text;
  }
}

TEST(TextEditing, Format) {
  // The second mark has no argument left, so it is dropped and the text after it is copied.
  EXPECT_EQ(FormatUTF8To("a%b%c", {1}), "a1bc");
  EXPECT_EQ(FormatUTF8To("a%b%c%d", {1}), "a1bc%d");  // the rest goes out unchanged
  EXPECT_EQ(FormatUTF8To("%", {"x"}), "x");
  EXPECT_EQ(FormatUTF8To("%", {}), "");
  // Texts are inserted as they are. The apostrophe is not doubled, so this call does no SQL
  // quoting.
  EXPECT_EQ(FormatUTF8To("id=% ok=% v=% t=%", {int64_t{2000000}, true, 2.5, "O'N"}),
            "id=2000000 ok=1 v=2.5 t=O'N");
  // Arguments without a mark are ignored.
  EXPECT_EQ(FormatUTF8To("no marks", {1, 2}), "no marks");
  EXPECT_EQ(FormatUTF8To("% % %", {size_t{3}, 4LL, 'a' == 'a'}), "3 4 1");
  std::string v = "% and %";
  FormatInPlace(v, {"a", "b"});
  EXPECT_EQ(v, "a and b");
  // Too many arguments raise an error even though the format has only one mark.
  EXPECT_THROW(FormatUTF8To("%", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                  18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33}),
               ETolvaException);
}

TEST(TextEditing, AddSeparated) {
  std::string s;
  // No separator is written while the target is still empty.
  AddSeparated(s, "x", ",");
  EXPECT_EQ(s, "x");
  s = "a";
  AddSeparated(s, "x", ",");
  EXPECT_EQ(s, "a,x");
  // The IfAny version skips an empty piece altogether, whereas the plain one below still adds its
  // separator and leaves "a,x,".
  AddSeparatedIfAny(s, "", ",");
  EXPECT_EQ(s, "a,x");
  AddSeparated(s, "", ",");
  EXPECT_EQ(s, "a,x,");
  std::string a = "1", b = "2";
  SwapTexts(a, b);
  EXPECT_EQ(a + b, "21");
}

}  // namespace
