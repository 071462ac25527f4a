// Local settings rows, window placements and the user's settings record.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/app_setting_json.h"
#include "core/window_placement.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace json = boost::json;

namespace {

// Runs the local settings against a registry in memory that holds only the local table, built anew
// for each LocalRows test. A row is a JSON document found by its name "n", and window placements
// are kept in such rows as encoded text. The Modified flag shows whether a call really wrote
// something, so the tests clear it by hand before a call that should change nothing. The settings
// record is tested apart from the registry, as a conversion to JSON and back.
class LocalRows : public testing::Test {
 protected:
  LocalRows() : reg(state) {
    reg.StoreOpened = true;
    // EXPECT and not ASSERT, because the ASSERT macros return from the function and cannot be used
    // in a constructor.
    EXPECT_EQ(reg.AddTable(ldLocalIni), ldLocalIni);
  }
  std::int64_t Rows() { return reg.GetObject(ldLocalIni)->Count(); }
  // value() throws when the row is missing, so a test fails here and does not go on with an empty
  // document.
  json::object Row(const std::string& name) { return json::parse(reg.LocalRowData(name).value()).as_object(); }

  // Must stay declared before reg: members are built in this order, and reg is constructed from
  // state.
  tState state;
  TAllData reg;
};

TEST_F(LocalRows, StoreLocalRowReplacesTheNamedRow) {
  EXPECT_TRUE(reg.StoreLocalRow(R"({"n":"view1","cols":[1]})", "view1"));
  EXPECT_TRUE(reg.Modified);
  EXPECT_TRUE(reg.StoreLocalRow(R"({"n":"view1","cols":[2]})", "view1"));
  EXPECT_TRUE(reg.StoreLocalRow(R"({"n":"view2"})", "view2"));
  // Three stores but two rows, because the second "view1" took the place of the first.
  EXPECT_EQ(Rows(), 2);
  EXPECT_EQ(Row("view1").at("cols"), json::array{2});
  // Text that is no document is never stored.
  EXPECT_FALSE(reg.StoreLocalRow("{\"n\":\"bad\"", "bad"));
  EXPECT_FALSE(reg.LocalRowData("bad"));
}

TEST_F(LocalRows, StoreLocalValues) {
  // New row: true; the same values again change nothing and leave Modified alone.
  EXPECT_TRUE(reg.StoreLocalValues("recentopenfiles", {"key", "folder"}, {"export", "/tmp/a"}, -1));
  reg.Modified = false;
  // Blanks around a value do not count as a change: " /tmp/a " equals the stored "/tmp/a".
  EXPECT_FALSE(reg.StoreLocalValues("recentopenfiles", {"key", "folder"}, {"export", " /tmp/a "}, -1));
  EXPECT_FALSE(reg.Modified);
  // A changed value replaces the row, which holds only the given fields.
  EXPECT_FALSE(reg.StoreLocalValues("recentopenfiles", {"folder"}, {"/tmp/b"}, -1));
  // The result only tells a new row from an existing one; that an existing row was rewritten shows
  // in Modified alone.
  EXPECT_TRUE(reg.Modified);
  EXPECT_EQ(Row("recentopenfiles"), (json::object{{"n", "recentopenfiles"}, {"folder", "/tmp/b"}}));
  EXPECT_EQ(Rows(), 1);

  // Keyed rows: another key value adds a row beside the first.
  EXPECT_TRUE(reg.StoreLocalValues("recentfile", {"file", "at"}, {"a.xlsx", 1}, 0));
  EXPECT_TRUE(reg.StoreLocalValues("recentfile", {"file", "at"}, {"b.xlsx", 2}, 0));
  // The last argument is the position of the field that identifies a row together with the name: 0
  // is "file" here, while -1 above leaves the name alone to decide. "a.xlsx" is found again, so
  // its "at" goes from 1 to 3 and no row is added.
  EXPECT_FALSE(reg.StoreLocalValues("recentfile", {"file", "at"}, {"a.xlsx", 3}, 0));
  // One "recentopenfiles" row from above and two "recentfile" rows.
  EXPECT_EQ(Rows(), 3);
  auto table = reg.GetObject(ldLocalIni)->Select({"n"}, {"recentfile"}, {"file", "at"}, 0, {});
  std::map<std::string, std::string> at;
  // Result rows count from 1 and columns from 0. Collecting them in a map keeps the check
  // independent of the row order.
  for (int r = 1; r <= table->RowCount(); ++r) at[std::string(table->GetU(r, 0))] = table->GetU(r, 1);
  EXPECT_EQ(at, (std::map<std::string, std::string>{{"a.xlsx", "3"}, {"b.xlsx", "2"}}));
}

TEST_F(LocalRows, LineBreaksStayEscaped) {
  reg.StoreLocalValues("note", {"text"}, {"one\r\ntwo"}, -1);
  const std::string data = reg.LocalRowData("note").value();
  EXPECT_EQ(data.find('\r'), std::string::npos);
  EXPECT_EQ(json::parse(data).at("text"), "one\r\ntwo");
}

TEST_F(LocalRows, WindowPlacement) {
  const TScreen two{2, 10, 20, 810, 620, TWindowState::Maximized};
  const std::string text = EncodePlacement(two);
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBF\xB0");
  // A marker of three bytes, then 32 characters for the placement itself.
  EXPECT_EQ(text.size(), 3u + 32u);
  EXPECT_EQ(DecodePlacement(text), two);
  // Empty, no marker, marker cut off, text too short, and a marker followed by characters that do
  // not decode: each must be refused as a whole.
  for (const std::string& bad : {std::string(), std::string("AAAA"), text.substr(3), text.substr(0, 20),
                                std::string("\xEF\xBF\xB0") + "!!!!"})
    EXPECT_FALSE(DecodePlacement(bad)) << bad;

  EXPECT_TRUE(SaveWindowPlacement(reg, two, "MainForm"));
  reg.Modified = false;
  EXPECT_FALSE(SaveWindowPlacement(reg, two, "MainForm"));
  EXPECT_FALSE(reg.Modified);  // the same placement twice writes the row once

  TScreen placement{1, 0, 0, 100, 100, TWindowState::Normal};
  EXPECT_FALSE(RestoreWindowPlacement(reg, placement, "MainForm", 1));  // stored on two monitors
  // The stored placement is handed out although the result is false, so a caller has to look at
  // the result before using it. False means that the monitor count differs: 1 now, 2 when stored.
  EXPECT_EQ(placement, two);
  EXPECT_TRUE(RestoreWindowPlacement(reg, placement, "MainForm", 2));

  // A minimised form is stored as normal.
  SaveWindowPlacement(reg, {1, 0, 0, 5, 5, TWindowState::Minimized}, "Other");
  TScreen other;
  EXPECT_TRUE(RestoreWindowPlacement(reg, other, "Other", 1));
  EXPECT_EQ(other.WindowState, TWindowState::Normal);

  // Nothing stored, or an invalid text: the placement stays as it is.
  reg.StoreLocalRow(R"({"n":"screenBroken","position":"xyz"})", "screenBroken");
  // The row name is "screen" plus the form name, so "Broken" meets the invalid row stored above
  // and "Missing" meets none. Both give true, with the count passed in equal to the 3 already in
  // the placement.
  for (const char* form : {"Missing", "Broken"}) {
    TScreen kept{3, 1, 2, 3, 4, TWindowState::Normal};
    EXPECT_TRUE(RestoreWindowPlacement(reg, kept, form, 3));
    EXPECT_EQ(kept, (TScreen{3, 1, 2, 3, 4, TWindowState::Normal})) << form;
  }
}

TEST(AppSettingJson, RoundTripAndDefaults) {
  // Only a field that differs from its default can show a loss on the way through JSON, so a new
  // setting needs a changed value here as well.
  TAppSetting changed;
  changed.Motiv = 1;
  changed.Language = "EN";
  changed.WebFile = "file.xlsx";
  changed.WebAccessKey = "k3y";
  changed.WebCorsOrigins = "http://intranet.example";
  changed.WebServerNames = "register.example";
  changed.LabelSetting.pd = 7;
  changed.MinimizeMain = true;
  TAppSetting read;
  ASSERT_TRUE(AppSettingFromJson(AppSettingToJson(changed), read));
  EXPECT_EQ(read, changed);

  // Members in field order, the label options as one object.
  const json::object o = json::parse(AppSettingToJson(TAppSetting{})).as_object();
  std::vector<std::string> names;
  for (const auto& m : o) names.emplace_back(m.key());
  EXPECT_EQ(names.front(), "n");
  EXPECT_EQ(names[names.size() - 2], "LabelSetting");
  EXPECT_EQ(names.back(), "MinimizeMain");
  EXPECT_EQ(o.at("LabelSetting").at("pd"), 2000001);
  EXPECT_EQ(o.at("Mod_color"), 3831976);
}

TEST(AppSettingJson, ReadingIgnoresCaseOrderAndGaps) {
  TAppSetting s;
  ASSERT_TRUE(AppSettingFromJson(R"({"labelsetting":{"VOL":0,"sarze":4},"LANGUAGE":"EN","motiv":1,"http":true})", s));
  EXPECT_EQ(s.Language, "EN");
  EXPECT_EQ(s.Motiv, 1);
  EXPECT_TRUE(s.Http);
  // A given 0 is a value and not a gap, so it is kept.
  EXPECT_EQ(s.LabelSetting.vol, 0);
  EXPECT_EQ(s.LabelSetting.Sarze, 4);
  EXPECT_EQ(s.WebFile, "");        // not given: stays empty
  EXPECT_EQ(s.HTTPPort, "8080");   // not given: default
  // The same record goes through both refused texts, an array and a cut-off object, so a partial
  // write by either would show in the comparison.
  TAppSetting untouched;
  EXPECT_FALSE(AppSettingFromJson("[1]", untouched));
  EXPECT_FALSE(AppSettingFromJson("{", untouched));
  EXPECT_EQ(untouched, TAppSetting{});
}

}  // namespace
