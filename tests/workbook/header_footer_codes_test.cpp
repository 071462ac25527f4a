// Header and footer codes split into sections and formatted runs.
#include <gtest/gtest.h>

#include "workbook/header_footer_codes.h"

using namespace workbook;

// Parses header and footer code strings and checks the runs that come back for the left, centre
// and right sections. A run is a piece of text or a field such as a picture or page number, and
// carries the font settings in force at its place. Both tests guard sizes with ASSERT before
// indexing, so a missing run stops the test instead of reading past the end.
TEST(HeaderFooterCodes, TitleWithLogoAndPageFooter) {
  HeaderSections h = parseHeaderFooter("&L&G&C&B&22&\"Calibri\"\nBezpečnostní karta");
  ASSERT_EQ(h.left.size(), 1u);
  EXPECT_EQ(h.left[0].field, HeaderField::Picture);
  ASSERT_EQ(h.center.size(), 1u);
  EXPECT_EQ(h.center[0].text, "\nBezpečnostní karta");
  EXPECT_TRUE(h.center[0].bold);
  EXPECT_EQ(h.center[0].fontSize, 22);
  EXPECT_EQ(h.center[0].fontName, "Calibri");
  EXPECT_TRUE(h.right.empty());

  HeaderSections f = parseHeaderFooter("&L&7&\"Calibri\"        &R&6Strana &P z &N      ");
  ASSERT_EQ(f.left.size(), 1u);
  EXPECT_EQ(f.left[0].fontSize, 7);
  ASSERT_EQ(f.right.size(), 5u);
  EXPECT_EQ(f.right[0].text, "Strana ");
  EXPECT_EQ(f.right[0].fontSize, 6);
  EXPECT_EQ(f.right[1].field, HeaderField::PageNumber);
  EXPECT_EQ(f.right[1].fontSize, 6);  // fields take the format in force
  EXPECT_EQ(f.right[2].text, " z ");
  EXPECT_EQ(f.right[3].field, HeaderField::PageCount);
  EXPECT_EQ(f.right[4].text, "      ");
}

TEST(HeaderFooterCodes, FormatsToggleAndResetPerSection) {
  // Text before any section code lands in the centre. The second &B only turns bold off, so italic
  // stays, and && gives one ampersand inside the run.
  HeaderSections h = parseHeaderFooter("plain &B&Ibold italic&B italic&&amp&R&\"-,Bold Italic\"&KFF0000red&Q");
  ASSERT_EQ(h.center.size(), 3u);
  EXPECT_EQ(h.center[0].text, "plain ");
  EXPECT_FALSE(h.center[0].bold);
  EXPECT_TRUE(h.center[1].bold && h.center[1].italic);
  EXPECT_EQ(h.center[2].text, " italic&amp");
  EXPECT_FALSE(h.center[2].bold);
  EXPECT_TRUE(h.center[2].italic);
  ASSERT_EQ(h.right.size(), 1u);
  EXPECT_EQ(h.right[0].text, "red");
  EXPECT_TRUE(h.right[0].bold && h.right[0].italic);
  // The - stands where a font name would, so the code sets only bold and italic.
  EXPECT_EQ(h.right[0].fontName, "");
  EXPECT_EQ(h.right[0].color, Color::rgb(0xFF0000));
  EXPECT_TRUE(parseHeaderFooter("").center.empty());
  EXPECT_EQ(parseHeaderFooter("&").center.size(), 1u);  // a lone ampersand stays text
  EXPECT_TRUE(parseHeaderFooter("&\"unterminated").center.empty());
}
