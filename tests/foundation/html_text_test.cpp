// Building, escaping and stripping HTML texts.
#include <gtest/gtest.h>

#include "foundation/html_text.h"

namespace {

// Checks the building, escaping and stripping of HTML texts by comparing exact strings, down to
// the blanks inside a tag. One table serves escaping in both directions, and another runs through
// the QString and the UTF-8 form of stripping, which have to agree.
TEST(HtmlText, Elements) {
  EXPECT_EQ(BuildHTMLElement("x", "td", "class", "num"), "<td class=\"num\">x</td>");
  // Without an attribute name its value is dropped as well.
  EXPECT_EQ(BuildHTMLElement("x", "td", "", "num"), "<td>x</td>");
  EXPECT_EQ(BuildHTMLElementW("\xC4\x8D", "b", "", ""), QString::fromUtf8("<b>\xC4\x8D</b>"));
  EXPECT_EQ(BuildHTMLElementStr("a", "i", "id", "k"), "<i id=\"k\">a</i>");
  std::string html = "x";
  AppendHTMLTag("5", "td", THTMLTagEnd::Closed, html);
  EXPECT_EQ(html, "x<td >5</td>");
  html.clear();
  // Open writes no end tag, so the caller has to add it. The two blanks are the fixed one after
  // the tag name, seen in the closed case too, and the one before the first attribute.
  AppendHTMLTag("", "tr", THTMLTagEnd::Open, html, {"class=\"a\"", "id=\"b\""});
  EXPECT_EQ(html, "<tr  class=\"a\" id=\"b\">");
}

TEST(HtmlText, EscapeAndUnescape) {
  struct Case {
    const char* text;
    const char* escaped;
  } cases[] = {{"a<b & \"c\"", "a&lt;b &amp; &quot;c&quot;"},
               {"line1\r\nline2", "line1<br/>line2"},
               {"it's", "it&#39;s"}};
  for (const auto& c : cases) {
    EXPECT_EQ(HTMLEscape(c.text), c.escaped) << c.text;
    EXPECT_EQ(HTMLUnescape(c.escaped), c.text) << c.escaped;
  }
  // Escaping twice does not come back in one step: "&amp;" goes first.
  EXPECT_EQ(HTMLEscape("&lt;"), "&amp;lt;");
  EXPECT_EQ(HTMLUnescape("&amp;lt;"), "<");
  // The UTF-8 form escapes the same characters and leaves line breaks.
  EXPECT_EQ(HTMLEscapeUTF8("a<b & \"c\" it's \xC4\x8D"), "a&lt;b &amp; &quot;c&quot; it&#39;s \xC4\x8D");
  EXPECT_EQ(HTMLEscapeUTF8("&lt;\r\n"), "&amp;lt;\r\n");
}

TEST(HtmlText, StripTags) {
  // An opening angle bracket starts a tag only if a closing one follows, so "a < b" stays whole,
  // and a closing one without an opening one before it is plain text. In the nested row everything
  // from the first opening bracket is removed, which leaves "x".
  struct Case {
    const char* text;
    const char* stripped;
  } cases[] = {{"<b>x</b>", "x"},          {"2 > 1", "2 > 1"},
               {"a > b <i>c</i>", "a > b c"}, {"a <b>bold</b> c", "a bold c"},
               {"a < b", "a < b"},          {"x<y<z>", "x"},
               {"", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(StripHTMLTags(QString::fromUtf8(c.text)), c.stripped) << c.text;
    EXPECT_EQ(StripHTMLTagsUTF8(c.text), c.stripped) << c.text;
  }
}

TEST(HtmlText, InnerTextOfTag) {
  // The tag name is compared without regard to case, and the content ends at the next opening
  // bracket, so nested elements cut it short: the second row gives "Ab". When no complete element
  // is found, the whole text comes back unchanged.
  struct Case {
    const char* text;
    const char* tag;
    const char* inner;
  } cases[] = {{"<p class=x>Hello</p>", "P", "Hello"},
               {"<DIV>Ab<b>c</b></DIV>", "div", "Ab"},
               {"<div>abc", "div", "<div>abc"},
               {"no tags", "p", "no tags"},
               {"< p>spaced</p>", "p", "spaced"},
               {"<br><b>x</b>", "b", ""},  // by prefix: "<br" is found first
               {"<p", "p", "<p"}};
  for (const auto& c : cases)
    EXPECT_EQ(InnerTextOfTag(QString::fromUtf8(c.text), c.tag), c.inner) << c.text;
}

}  // namespace
