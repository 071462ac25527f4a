// The consignment note's points as the window shows them: the points label,
// one row of the points table, and the whole table page with its grey and
// red rows, the sums under it and the program's decimal separator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/format_settings.h"
#include "screens/registers/below_limit_view.h"
#include "screens/registers/cmr_form.h"

namespace {

TBelowLimitCaptions PointsCaptions() {
  return {"Kód", "Název", "UN", "Kategorie", "Kusy", "Balení", "Koeficient", "Množství", "Body"};
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(BelowLimitTable, RowCells) {
  struct Case {
    std::vector<int> widths;
    int state;
    std::string expected;
  } cases[] = {
      {{10}, 0, "<tr><td style = \"width: 10%;\">a</td></tr>"},
      {{-9}, 0, "<tr><td style = \"width: 9%;\" align = \"right\">a</td></tr>"},
      {{0}, 1, "<tr><td class=\"tdgrey\">a</td></tr>"},
      {{-11}, 2, "<tr><td style = \"width: 11%;\" align = \"right\" class=\"tdred\">a</td></tr>"},
      {{}, 3, "<tr><td>a</td></tr>"},  // a sum row has no class of its own
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlTableRow({"a"}, c.widths, "td", c.state), c.expected);
}

TEST(BelowLimitTable, PageOfANote) {
  const std::string sep(1, ProcessFormatSettings().decimalSeparator);
  // An empty table: the header row alone, no notes.
  const std::string empty = BelowLimitPageHTML("[]", PointsCaptions());
  EXPECT_TRUE(Has(empty, "<th style = \"width: 10%;\">Kód</th>"));
  EXPECT_FALSE(Has(empty, "<td"));
  EXPECT_FALSE(Has(empty, "</table></body></html><br>"));

  // Counted, not counted, category 0, then the sums of two categories in their order.
  const std::string table = R"js([
    {"prod_id":"DC-1","nazev_prod":"Ethanol <96 %>","podlimit":"2","koef":"333","mnozstvi":"120.00","ammount":"4","baleni":"30 l","un":"1170","status":0,"point":"360"},
    {"prod_id":"DC-2","nazev_prod":"Barva","podlimit":"4","koef":"-","mnozstvi":"-","ammount":"1","baleni":"0.5 l","un":"1263","status":1,"point":"-"},
    {"prod_id":"DC-3","nazev_prod":"Rozbuška","podlimit":"0","koef":"-","mnozstvi":"-","ammount":"1","baleni":"1 kg","un":"0029","status":2,"point":"1001"},
    {"prod_id":"","nazev_prod":"Kategorie 2","podlimit":"2","koef":"-","mnozstvi":"-","ammount":"","baleni":"(120.00/333)","un":"","status":3,"point":"360"},
    {"prod_id":"","nazev_prod":"Kategorie 3","podlimit":"3","koef":"-","mnozstvi":"-","ammount":"","baleni":"(10.50/1000)","un":"","status":3,"point":"11"}])js";
  const std::string page = BelowLimitPageHTML(table, PointsCaptions());
  EXPECT_TRUE(Has(page, ">120" + sep + "00</td>")) << page;
  EXPECT_TRUE(Has(page, "Ethanol &lt;96 %&gt;")) << "names are escaped";
  EXPECT_TRUE(Has(page, "class=\"tdgrey\">DC-2</td>"));
  EXPECT_TRUE(Has(page, "class=\"tdred\">DC-3</td>"));
  EXPECT_FALSE(Has(page, ">DC-1</td>") && Has(page, "class=\"tdgrey\">DC-1")) << "a counted row keeps its colour";
  // Codes stay as they are.
  EXPECT_TRUE(Has(page, ">0029</td>"));
  const std::string notes = "<br>Kategorie 2&nbsp;(120" + sep + "00/333), body&nbsp;360<br>Kategorie 3&nbsp;(10" + sep +
                            "50/1000), body&nbsp;11<br>";
  EXPECT_TRUE(Has(page, "</table></body></html>" + notes)) << page;
  // The sums are notes only, not rows of the table.
  EXPECT_FALSE(Has(page, ">Kategorie 2</td>"));
}

TEST(ConsignmentNoteWindow, PointsLabel) {
  const std::string below = CMRPointsLabelHTML("Body", "Náklad je pod limitem (360/1000)", TCMRLoad::BelowLimit);
  EXPECT_TRUE(Has(below, "<FONT color=\"#000000\">Náklad je pod limitem (360/1000)</FONT>")) << below;
  EXPECT_TRUE(Has(below, "<a href=\"#\">"));
  const std::string above = CMRPointsLabelHTML("Body", "Náklad překračuje limit (1050/1000)", TCMRLoad::OverLimit);
  EXPECT_TRUE(Has(above, "<FONT color=\"#ff0000\">")) << above;
}
