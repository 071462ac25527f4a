// User report filters over product rows, the designer's pictogram entries,
// the stored definition's round trip, the page widths, and the label
// composer's size by volume and default template names.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <set>

#include "foundation/tolva_exception.h"
#include "reporting/label_template_names.h"
#include "reporting/user_report_filters.h"

namespace reporting {
namespace {

// One AddReportFilter call as a table row. The values field is the JSON text of an array, so a
// case can also hold text that the parser must turn down.
struct FilterSpec {
  LoadData kind;
  const char* key;
  const char* values;
  bool negate;
  bool combination;
};

// Goes through AddReportFilter instead of filling records by hand, so each case also covers the
// parsing of its values. The key doubles as the display text, which the row check does not need.
// Two specs of the same kind and key would meet in one record, so a case that needs two separate
// filters must vary one of them.
TReportRecords MakeUserFilters(const std::vector<FilterSpec>& specs) {
  TReportRecords filters;
  for (const auto& s : specs) AddReportFilter(filters, s.kind, s.key, s.values, s.key, s.negate, s.combination);
  return filters;
}

TEST(UserReportFilters, RowsThatPass) {
  // Substance 7 is on the regulated list "A", substance 8 on "C".
  const TRegulatedMarks marks = {{"7", {"A", "B"}}, {"8", {"C"}}};
  // The five fields are JSON texts: hazard codes, P codes, class numbers, workplace rows and
  // substance rows. Workplaces and substances are matched on the first column of their rows, here
  // workplaces 1 and 2 and substances 7 and 9. Substance 9 has no entry in marks.
  const TUserReportProduct both{R"(["H300","H301","H319"])", R"(["P280"])", "[3,4]", "[[1,2.5,\"kg\"],[2,1,\"l\"]]",
                                "[[7,10],[9,5]]"};
  const TUserReportProduct onlyH300{R"(["H300"])", "", "[4]", "[[2,1,\"l\"]]", "[[8,100]]"};
  // Empty texts instead of "[]": a product without data must read as having no values. It fails a
  // filter that asks for something and passes a negated one.
  const TUserReportProduct none{"", "", "", "", ""};
  struct Case {
    const char* what;
    std::vector<FilterSpec> filters;
    bool both, onlyH300, none;
  };
  // Worked through for the regulated list: the product with substance 7 has the marks A and B, so
  // ["A"] finds it. Substance 8 carries C alone, so the second product fails. ["AB"] finds nobody,
  // because A and B are two marks and not one text.
  const std::vector<Case> cases = {
      {"no filter passes every product", {}, true, true, true},
      {"H300+H301 with combination needs both", {{ldGHSHP, "H", R"(["H300","H301"])", false, true}}, true, false, false},
      {"H300+H301 without combination needs one", {{ldGHSHP, "H", R"(["H300","H301"])", false, false}}, true, true, false},
      {"a combined code counts as its parts", {{ldGHSHP, "H", R"(["H300/301"])", false, true}}, true, false, false},
      {"does not contain inverts", {{ldGHSHP, "H", R"(["H319"])", true, false}}, false, true, true},
      {"a negated filter without values leaves the rows", {{ldGHSHP, "H", "[]", true, false}}, true, true, true},
      {"P statements are read from p", {{ldGHSHP, "P", R"(["P280"])", false, false}}, true, false, false},
      {"classes", {{ldClass, "class", "[4]", false, false}}, true, true, false},
      {"workplaces read the first column", {{ldaou0, "aou", "[1]", false, false}}, true, false, false},
      {"workplaces, only this combination", {{ldaou0, "aou", "[1,2]", false, true}}, true, false, false},
      {"substances", {{ldEccs, "items", "[8]", false, false}}, false, true, false},
      {"a regulated list through the substances' marks", {{ldSVHC, "svhc", R"(["A"])", false, false}}, true, false,
       false},
      {"a mark is a whole mark, not a letter of another", {{ldSVHC, "svhc", R"(["AB"])", false, false}}, false, false,
       false},
      {"every filter must pass",
       {{ldGHSHP, "H", R"(["H300"])", false, false}, {ldClass, "class", "[3]", false, false}}, true, false, false},
  };
  // Each case runs against all three products, so a filter is checked for the rows it must drop as
  // well as for those it must keep.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto filters = MakeUserFilters(c.filters);
    EXPECT_EQ(RowPassesFilters(both, filters, marks), c.both);
    EXPECT_EQ(RowPassesFilters(onlyH300, filters, marks), c.onlyH300);
    EXPECT_EQ(RowPassesFilters(none, filters, marks), c.none);
  }
}

TEST(UserReportFilters, AddingMergesAndRefusesOddValues) {
  TReportRecords filters;
  AddReportFilter(filters, ldGHSHP, "H", "[]", "H", false, false);
  // An empty object counts as no values, just like the empty array above.
  AddReportFilter(filters, ldGHSHP, "H", "{}", "H", false, false);
  EXPECT_TRUE(filters.empty());  // no values and not negated: no filter

  // The nine pictogram calls meet in one record; values stay unique.
  AddReportFilter(filters, ldGHSHP, "GHS", R"(["H300","H301"])", "GHS 06", false, false);
  // H301 comes in both calls and is kept once, at the place where it first appeared. The display
  // texts are joined with a comma, in the order of the calls.
  AddReportFilter(filters, ldGHSHP, "GHS", R"(["H301","H314"])", "GHS05: H314", false, true);
  // Stops the test here on a wrong count, since the next lines index filters[0].
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0].FilterValues, (std::vector<std::string>{"H300", "H301", "H314"}));
  EXPECT_EQ(filters[0].DisplayText, "GHS 06, GHS05: H314");
  EXPECT_TRUE(filters[0].Combination);  // the last call decides the flags

  AddReportFilter(filters, ldaou0, "aou", "[5]", "Sklad", false, false);
  // The result is an index: the pictogram record holds place 0, so the new workplace record is at
  // 1. When there is no such record the result is -1.
  EXPECT_EQ(FindReportFilter(filters, ldaou0, "aou"), 1);
  RemoveReportFilter(filters, ldaou0, "aou");
  EXPECT_EQ(FindReportFilter(filters, ldaou0, "aou"), -1);

  // Classes and workplaces take numbers, so text that merely begins with a number is refused too.
  // Marks and hazard codes are texts, but quotes and similar punctuation in them are refused.
  const std::vector<FilterSpec> odd = {
      {ldClass, "class", R"(["3 or 1=1"])", false, false},
      {ldaou0, "aou", R"(["x"])", false, false},
      {ldSVHC, "svhc", R"(["A'"])", false, false},
      {ldSVHC, "svhc", R"(["\""])", false, false},
      {ldGHSHP, "H", R"(["H300');--"])", false, false},
  };
  for (const auto& s : odd) {
    SCOPED_TRACE(s.values);
    // A fresh list for each case, so the check after the catch shows that a refused call leaves no
    // record behind.
    TReportRecords refused;
    try {
      AddReportFilter(refused, s.kind, s.key, s.values, "", s.negate, s.combination);
      // Reached when the call did not throw. Without it an accepted value would be noticed solely
      // by the emptiness check below.
      ADD_FAILURE() << "accepted";
    } catch (const ETolvaException& e) {
      EXPECT_EQ(e.Code(), static_cast<int>(TError::Err_invalid_value));
    }
    EXPECT_TRUE(refused.empty());
  }
}

// The order matters, because the test addresses entries by index: 0 to 2 are the list entries, 3
// and 4 the pictograms' own entries, marked by row -1. The numbers before the text are the row
// within the pictogram's list and the pictogram's number, so H301 is row 1 of pictogram 6.
TGHSItems TwoPictograms() {
  TGHSItems items;
  items.AddGHSItem("H300", "GHS06", 0, 6, "Při požití může způsobit smrt");
  items.AddGHSItem("H301", "GHS06", 1, 6, "Toxický při požití");
  items.AddGHSItem("H314", "GHS05", 0, 5, "Způsobuje těžké poleptání");
  items.AddGHSItem("GHS05", "GHS05", -1, 5, "Žíravost");
  items.AddGHSItem("GHS06", "GHS06", -1, 6, "Toxicita");
  return items;
}

TEST(UserReportPictograms, SelectionTextsAndCodes) {
  TGHSItems items = TwoPictograms();
  EXPECT_EQ(items.FindGHSItemByRow(6, 1), 1);
  EXPECT_EQ(items.FindGHSItemByCode(5, "GHS05"), 3);
  // H314 exists but belongs to pictogram 5, so a search under 6 must not find it.
  EXPECT_EQ(items.FindGHSItemByCode(6, "H314"), -1);
  EXPECT_EQ(items.GHSFilterText(6), "");

  items.SetChecked(0, true);
  EXPECT_EQ(items.GHSFilterText(6), "GHS 06: H300");
  // Checks both entries of pictogram 6. With the whole list chosen, the text shrinks to the
  // pictogram's name and no longer lists codes.
  items.CheckGHSPictogram(6, true);
  EXPECT_EQ(items.GHSFilterText(6), "GHS 06");
  // Stored: the list entries only, never the pictogram's own entry.
  EXPECT_EQ(items.GHSCheckedCodes(6), (std::vector<std::string>{"H300", "H301"}));
  // One entry checked out of one still names it.
  items.SetChecked(2, true);
  EXPECT_EQ(items.GHSFilterText(5), "GHS 05: H314");

  // The middle column ties a code to its pictogram; EUH066 has none.
  const std::vector<THazardPictogramRow> hazards = {
      {"H300", "GHS06", "H300"}, {"H301", "GHS06", "H301"}, {"H314", "GHS05", "H314"}, {"H350", "GHS08", "H350"},
      {"EUH066", "", "EUH066"}};
  EXPECT_EQ(GHSFilterCodes(items, 6, hazards), R"(["H300","H301"])");
  EXPECT_EQ(GHSFilterCodes(items, 8, hazards), "");
  // With -1 the codes of every pictogram are returned, whether checked or not: H350 is there
  // although the items hold no entry for pictogram 8. EUH066 stays out because its pictogram is
  // empty.
  EXPECT_EQ(GHSFilterCodes(items, -1, hazards), R"(["H300","H301","H314","H350"])");

  TGHSItems restored = TwoPictograms();
  // Place i of the outer array belongs to pictogram i + 1, so H314 at place 4 goes to pictogram 5
  // and H301 at place 5 to pictogram 6.
  restored.ApplyGHSSelection(R"([[],[],[],[],["H314"],["H301"],[],[],[]])");
  EXPECT_TRUE(restored.At(2).Checked);
  EXPECT_TRUE(restored.At(1).Checked);
  EXPECT_FALSE(restored.At(0).Checked);
  restored.ApplyGHSSelection("[[]]");  // nothing, and nothing lost
  EXPECT_TRUE(restored.At(2).Checked);
}

TEST(UserReportDefinition, SaveAndLoadRoundTrip) {
  TUserReportDefinition full;
  full.Name = "Jedy ve skladu";
  full.H = R"(["H300","H301"])";
  full.P = "[]";
  full.Eccs = "[7]";
  full.Ecd = R"(["A"])";
  full.Cl = "[3,4]";
  // Each pair of flags is stored as one number, the first flag worth 1 and the second worth 2. So
  // {true, false} becomes 1, {false, true} becomes 2 and {true, true} becomes 3, as the last lines
  // of the test check.
  full.Ghs = {true, false};
  full.HGroup = {false, true};
  full.PGroup = {true, true};
  full.EccsGroup = {false, true};
  // The index counts from 0, so place 5 holds the codes of pictogram 6.
  full.Pictograms[5] = {"H300", "H301"};
  full.Pictograms[4] = {"H314"};
  full.View = 12;
  full.Sort = std::array<int, 4>{2, 1, 0, 3};

  TUserReportDefinition noView = full;
  noView.View = -1;
  // The sort has to go together with the view: the saved document has no sort without a view, so a
  // value left here would break the comparison after reading.
  noView.Sort.reset();
  TUserReportDefinition noSort = full;
  noSort.Sort = std::array<int, 4>{-2, 0, 2, 2};

  struct Case {
    const char* what;
    TUserReportDefinition definition;
    const char* sortJson;  // what "sort" holds; nullptr: absent
  };
  const std::vector<Case> cases = {
      {"every bit set and two pictograms", full, "[2,1,0,3]"},
      {"no view: view -1 and no sort", noView, nullptr},
      {"a view without a sort column keeps -2", noSort, "[-2,0,2,2]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    boost::json::object doc;
    doc["sort"] = boost::json::array{9, 9, 9, 9};  // an old value the save must not leave behind
    WriteUserReportDefinition(c.definition, doc);
    ASSERT_TRUE(doc.at("ghs").is_array());
    EXPECT_EQ(doc.at("ghs").as_array().size(), 9u);  // always nine arrays, empty ones too
    if (c.sortJson)
      EXPECT_EQ(boost::json::serialize(doc.at("sort")), c.sortJson);
    else
      EXPECT_FALSE(doc.contains("sort"));
    // Saved, sent and read back as text.
    const auto reread = boost::json::parse(boost::json::serialize(doc)).as_object();
    // Compares the whole definition, so a field that is written but not read back, or the other
    // way round, shows up here.
    EXPECT_EQ(ReadUserReportDefinition(reread), c.definition);
  }
  EXPECT_EQ(boost::json::serialize(boost::json::value(full.View)), "12");
  boost::json::object bits;
  WriteUserReportDefinition(full, bits);
  EXPECT_EQ(boost::json::serialize(bits.at("gb")), "1");
  EXPECT_EQ(boost::json::serialize(bits.at("hb")), "2");
  EXPECT_EQ(boost::json::serialize(bits.at("pb")), "3");
  EXPECT_EQ(boost::json::serialize(bits.at("cb")), "0");
}

TEST(UserReportDefinition, SortColumnPositions) {
  struct Case {
    int stored, columns, row;
  };
  // Stored 2 is the third column, row "[3]"; -2 and a column beyond the view read as none.
  for (const Case c : std::vector<Case>{{2, 5, 3}, {0, 1, 1}, {-2, 5, -1}, {-1, 5, -1}, {5, 5, -1}, {2, 0, -1}}) {
    // Stored columns count from 0 and rows from 1, so 2 becomes 3. With five columns the last
    // valid stored value is 4, which is why 5 reads as -1, and a view with no columns has no valid
    // value.
    EXPECT_EQ(SortRowFromStored(c.stored, c.columns), c.row) << c.stored << " of " << c.columns;
  }
  EXPECT_EQ(StoredSortColumn(3), 2);
  // The way back subtracts 1, which turns row 3 into 2 and the "none" row -1 into -2.
  EXPECT_EQ(StoredSortColumn(-1), -2);
  EXPECT_EQ(StoredSortColumn(SortRowFromStored(2, 5)), 2);
}

// Columns are cut into pages of perPage, and each page with any width adds up to 100. The last
// column takes what rounding leaves: six equal columns are 16.67 each, five are rounded to 17,
// making 85, and the last gets 15. On the shorter second page 50 of 200 gives 25 and 150 gives 75.
TEST(UserReportLayout, PagePercentWidths) {
  struct Case {
    const char* what;
    std::vector<int> widths;
    int perPage;
    std::vector<int> percents;
  };
  const std::vector<Case> cases = {
      {"three equal columns", {100, 100, 100}, 3, {33, 33, 34}},
      {"two pages, the last one shorter", {100, 100, 100, 50, 150}, 3, {33, 33, 34, 25, 75}},
      {"rounding up is taken back in the last column", {1, 1, 1, 1, 1, 1}, 6, {17, 17, 17, 17, 17, 15}},
      {"a page of zero widths stays zero", {0, 0}, 2, {0, 0}},
      {"one column", {80}, 3, {100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PagePercentWidths(c.widths, c.perPage), c.percents);
  }
  // Breaks fall after a comma and replace the space there. "h vety: H300, H301," has 19
  // characters, and the next piece would take it past 25, so a new line starts before it.
  EXPECT_EQ(WrapAfterCommas("h vety: H300, H301, třídy: Acute Tox. 2, látky: ethanol", 25),
            "h vety: H300, H301,\r\ntřídy: Acute Tox. 2,\r\nlátky: ethanol");
  EXPECT_EQ(WrapAfterCommas("", 60), "");
}

// The upper bounds 3, 50 and 500 belong to the smaller size: 50 gives 1 and 51 gives 2. A negative
// amount gets the largest size.
TEST(LabelComposerRules, SizeByVolume) {
  struct Case {
    int amount, size;
  };
  for (const Case c : std::vector<Case>{{0, 0}, {1, 0}, {3, 0}, {4, 1}, {25, 1}, {50, 1}, {51, 2}, {500, 2},
                                        {501, 3}, {1000, 3}, {-1, 3}}) {
    EXPECT_EQ(LabelSizeIndexByVolume(c.amount), c.size) << c.amount;
  }
}

TEST(LabelComposerRules, DefaultNameCollisions) {
  std::set<std::string> taken;
  // Captures taken by reference, so each name added at the end of a loop pass is seen by the next
  // case.
  const auto exists = [&](const std::string& name) { return taken.count(name) > 0; };
  struct Case {
    const char* what;
    std::vector<std::string> languages;
    const char* expected;
  };
  // The cases depend on their order, because each result is added to the taken names. In the third
  // case the plain name and the one with (1) are both taken, and the expected name counts on to
  // (2) instead of adding a second suffix to the first.
  const std::vector<Case> cases = {
      {"free name", {"CZ", "SK"}, "Aceton, Malá, CZ,SK"},
      {"taken once", {"CZ", "SK"}, "Aceton, Malá, CZ,SK,(1)"},
      {"taken twice: the counter on the same base", {"CZ", "SK"}, "Aceton, Malá, CZ,SK,(2)"},
      {"another language set is free again", {"EN"}, "Aceton, Malá, EN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = DefaultLabelTemplateName("Aceton", "Malá", c.languages, exists);
    EXPECT_EQ(name, c.expected);
    taken.insert(name);
  }
}

}  // namespace
}  // namespace reporting
