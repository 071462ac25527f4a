// Shown texts of stored cells on the seed's rows: code lists, yes/no in the
// requested language, pictograms with and without a table object, transport
// data, pick lists, change-log stamps; sheet links, label lines, workplaces,
// sheet kinds and dates, template keys, mail kinds, view columns, add-on
// kinds and substance identifiers; look-ups through the list's cache.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDate>

#include "foundation/dates_locale.h"
#include "foundation/format_settings.h"
#include "records/cell_texts.h"
#include "records/change_log_text.h"
#include "seed_store.h"
#include "store/basic_data.h"
#include "store/columns_info.h"
#include "store/result_table.h"
#include "store/visual_data.h"

namespace {

class ResolvedTexts : public SeedStore {
 protected:
  ResolvedTexts() {
    SeedCellTextTables();
    Put(ldTranslator, R"([
      {"id": 90001, "lang": "EN", "data": {"n": "cmb_acctyp", "t": "", "v": ["a", "b", "c", "d", "e"]}}])");
  }
};

TEST_F(ResolvedTexts, ByFieldName) {
  TBasicData* table = reg.GetObject(ldProducer);  // any table object: symbols are drawn
  struct Case {
    const char* field;
    TVariant value;
    TBasicData* table;
    const char* text;
  } cases[] = {
      {"class", "[1,5]", nullptr, "Unst. Expl., Expl. 1.4"},
      {"skupenstvi", "[2]", nullptr, "liquid"},
      {"producer_id", "[3,1]", nullptr, "Labora Brno s.r.o., Chemika Praha a.s."},
      {"scenar", TVariant(1), nullptr, "Yes"},
      {"scenar", TVariant(0), nullptr, "No"},
      {"bkneed", "1", nullptr, "Yes"},
      {"customfile", "[]", nullptr, ""},
      {"customfile", R"(["a.pdf"])", nullptr, "Yes"},
      {"substance", TVariant(1), nullptr, "Mixture"},
      {"substance", TVariant(7), nullptr, ""},
      {"ghs", R"(["H225","H319"])", nullptr, "02, 07"},
      {"ghs", R"(["H225","H319"])", table, ""},
      {"ghs", "[]", nullptr, ""},
      {"un", "5", nullptr, "1294"},
      {"adr", "5", nullptr, "3"},
      {"adr", "5", table, ""},
      {"nazev_prod", "null", nullptr, ""},
      {"nazev_prod", "Aceton", nullptr, "Aceton"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResolveCellText(reg, c.value, "", c.table, ldNone, c.field, 1, -1), c.text) << c.field;
}

TEST_F(ResolvedTexts, CodeListsGoThroughTheCacheByLanguage) {
  TDisplayTextCache cache;
  EXPECT_EQ(ResolveCellText(reg, "[1,5]", "", nullptr, ldNone, "class", 1, -1, &cache), "Unst. Expl., Expl. 1.4");
  ASSERT_EQ(cache.size(), 2u);
  for (const auto& [key, text] : cache) EXPECT_NE(key.find("EN"), std::string::npos) << key;
  // A cached text is used as it stands; an identifier without text is left out.
  for (auto& [key, text] : cache) text = key.find("\x1f" "1\x1f") != std::string::npos ? "one" : " ";
  EXPECT_EQ(ResolveCellText(reg, "[1,5]", "", nullptr, ldNone, "class", 1, -1, &cache), "one");
}

TEST_F(ResolvedTexts, ByTableAndField) {
  struct Case {
    LoadData ld;
    const char* field;
    int type;
    TVariant value;
    const char* text;
  } cases[] = {
      {ldAccident, "acctyp", -1, TVariant(2), "c"},
      {ldAccident, "acctyp", -1, TVariant(7), ""},
      {ldUser, "firmy", -1, "[]", "All"},  // the seed's "all" text
      {ldtable0, "adr", -1, "5", "UN 1294, 3,LQ1 1 L, LQ2 "},
      {ldtable0, "skupenstvi", -1, "[2]", "liquid"},
      {ldProducer, "vyrobce", -1, "Chemika", "Chemika"},
      {ldProducer, "vyrobce", -1, TVariant(), ""},
      // Plain lists show their items; other JSON stays as stored.
      {ldEccs, "d", 3, R"(["C","D"])", "C, D"},
      {ldEccs, "d", 3, "[]", ""},
      {ldEccs, "x", -1, "[2000001, 7]", "2000001, 7"},
      {ldEccs, "x", -1, R"([["a",1]])", R"([["a",1]])"},
      {ldEccs, "x", -1, "[0.5]", "[0.5]"},
      {ldEccs, "x", -1, "[broken", "[broken"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResolveItemText(reg, c.value, c.ld, c.field, c.type, -1), c.text) << c.field;
}

// Change-log stamps are UTC milliseconds, shown in the program's time zone.
TEST_F(ResolvedTexts, ChangeLogStampsInLocalTime) {
  struct Case {
    int bias;
    std::int64_t stamp;
    const char* text;
  } cases[] = {
      {0, 0, "1970-01-01 00:00:00"},
      {7200000, 0, "1970-01-01 02:00:00"},
      {3600000, 1734220800000, "2024-12-15 01:00:00"},  // 2024-12-15 00:00 UTC
      {3600000, 1734303600000, "2024-12-16 00:00:00"},  // the local day has turned
  };
  for (const auto& c : cases) {
    state.TimeZoneBias = c.bias;
    EXPECT_EQ(ResolveItemText(reg, TVariant(c.stamp), ldChangeLog, "d", 0, -1), c.text) << c.bias << " " << c.stamp;
  }
}

// The seed's sheets, the demo data file with its workplaces and the helper
// tables the texts of the fixed tables read.
class SheetAndListTexts : public ResolvedTexts {
 protected:
  SheetAndListTexts() {
    Seed(ldMSDS, "msds");
    Seed(ldMSDS, "msds", "demo");
    Seed(ldFiles, "files", "demo");
    EXPECT_EQ(reg.AddTable(ldtable0, 2000001), ldtable0);
    EXPECT_EQ(reg.AddTable(ldaou0, 2000001), ldaou0);
    Seed(ldtable0, "t2000001", "demo");
    Seed(ldaou0, "t2000001_aoulist", "demo");
    Seed(ldAddonCategory, "addoncategory", "demo");
    Seed(ldMsdsTemplate, "msds_template");
    Seed(ldView, "view", "demo");
    for (LoadData helper : {ldMSDSTemplateText, ldMSDSTemplateTextSC, ldInfoMailTyp}) reg.AddTable(helper);
    Put(ldCompany, R"([{"id": 2000001, "lang": "A", "data": {"n": "Demo Chemie", "p": "Pobočka Pardubice"}}])");
    reg.SetColumnsLoader([](TAllData&, const std::string& name, const std::string& language) {
      TColumnsInfo cols(1);
      auto add = [&](const char* field, const char* en, const char* cz) {
        TColumnInfo c;
        c.FieldName = field;
        c.Caption = language == "EN" ? en : cz;
        cols.push_back(c);
      };
      if (name == "table") {
        add("nazev_prod", "Name", "Název");
        add("skupenstvi", "State", "Skupenství");
        add("baleni", "Package", "Balení");
      } else if (name == "aoui") {
        add("rsp", "In use", "Spotřeba");
      }
      return cols;
    });
  }
};

TEST_F(SheetAndListTexts, ByFieldName) {
  TBasicData* file = reg.GetObject(ldtable0);
  const char* aou = R"([["2000001", "20", "40", "0"], ["2000002", "5", "10", "0"]])";
  struct Case {
    const char* field;
    const char* value;
    TBasicData* table;
    std::int64_t row;
    const char* text;
  } cases[] = {
      {"url", "1", nullptr, -1, "https://docs.tolva.example/api/msds/g/1"},
      {"url", "[3]", file, 2000001, "https://docs.tolva.example/api/msds/g/3"},  // the current sheet is held by the service
      {"url", "2", nullptr, -1, ""},        // a file of the customer's own network
      {"url", "2000001", nullptr, -1, ""},  // own sheets are not published unless allowed
      {"url", "77", nullptr, -1, ""},       // no such sheet
      {"url", "0", nullptr, -1, ""},
      {"url", "", nullptr, -1, ""},
      {"cllabel", "[21,67]", nullptr, -1, "Flam. Liq. 2, H225\nEye Irrit. 2, H319"},
      // With the row: its own statements, the EUH ones as lines of their own.
      {"cllabel", "[21,67,83]", file, 2000001, "Flam. Liq. 2, H225\nEye Irrit. 2, H319\nSTOT SE 3, H336\nEUH066"},
      {"cllabel", "[]", nullptr, -1, ""},
      {"aou", aou, file, 2000001, "Sklad A – hořlaviny, Sklad B – kyseliny a louhy"},
      {"aou", aou, nullptr, -1, aou},                 // only a table names its workplaces
      {"aou", "2000001", file, 2000001, "2000001"},  // not a list
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResolveCellText(reg, c.value, "", c.table, ldtable0, c.field, 1, c.row), c.text)
        << c.field << " " << c.value;
  state.AllowOwnSheetURL = true;
  EXPECT_EQ(ResolveCellText(reg, "2000001", "", nullptr, ldtable0, "url", 1, -1),
            "https://docs.tolva.example/api/msds/demo/2000001");
}

TEST_F(SheetAndListTexts, ByTableAndField) {
  auto* log = dynamic_cast<TVisualData*>(reg.GetObject(reg.AddTable(ldChangeLog)));
  ASSERT_NE(log, nullptr);
  Put(ldECCSInfo, R"([{"id": 2000001, "lang": "A", "data": {"eccsid": 1, "t4": "Ethanol"}}])");
  const char* hcl = R"([["hcl_2021.pdf", "2021-06-01", 0, 1, 2], ["hcl_2025.pdf", "2025-01-20", 0, 3, 0]])";
  const std::string sheetDate = DateToText(QDate(2025, 1, 20), ProcessFormatSettings());
  struct Case {
    LoadData ld, logged;
    const char* field;
    int type;
    TVariant value;
    std::int64_t row;
    const char* text;
  } cases[] = {
      {ldMSDS, ldNone, "format", -1, "", 1, "Technical data sheet"},  // the newer sheet is the technical one
      {ldMSDS, ldNone, "format", -1, "", 3, "Safety data sheet"},    // kind 2 comes last
      {ldMSDS, ldNone, "format", -1, "", -1, ""},
      {ldMSDS, ldNone, "files", -1, hcl, -1, sheetDate.c_str()},  // of the current sheet
      {ldMSDS, ldNone, "files", -1, "[]", -1, ""},
      // A sheet's file rows: kinds in words, a file added but not saved by its name alone, a link whole.
      {ldMSDSI, ldNone, "typmsds", -1, TVariant(1), -1, "Technical data sheet"},
      {ldMSDSI, ldNone, "filetyp", -1, TVariant(0), -1, "File on the server"},
      {ldMSDSI, ldNone, "filetyp", -1, TVariant(1), -1, "Link to a file"},
      {ldMSDSI, ldNone, "file", -1, "/home/jana/Dokumenty/list 2025.pdf", -1, "list 2025.pdf"},
      {ldMSDSI, ldNone, "file", -1, "hcl_2025.pdf", -1, "hcl_2025.pdf"},
      {ldMSDSI, ldNone, "file", -1, "https://example.org/sheets/hcl.pdf", -1, "https://example.org/sheets/hcl.pdf"},
      {ldMSDSTemplateText, ldNone, "msdstkey", -1, R"(["ODD21"])", -1, "2.1, Classification of the substance or mixture"},
      {ldMSDSTemplateText, ldNone, "msdstkey", -1, R"(["ODD1"])", -1, "1, Identification of the substance or mixture and of the company"},
      {ldMSDSTemplateText, ldNone, "msdstkey", -1, R"(["ODD3"])", -1, ""},  // a section the key list leaves out
      {ldAouI, ldNone, "aou", -1, "[2000002]", -1, "Sklad B – kyseliny a louhy"},
      {ldInfoMail, ldNone, "mtyp", -1, "[2]", -1, "Changes in regulations"},
      {ldView, ldNone, "cols", -1, R"([["nazev_prod",0,"false",0,300],["rsp",1,"true",7,80],["x",0,"false",0,9]])", -1,
       "Name, In use, "},
      {ldAddon, ldNone, "atyp", -1, "[2000002]", -1, "Training"},
      {ldAddon, ldNone, "atyp", -1, "2000001", -1, "Instructions for use"},
      {ldFiles, ldNone, "typ", -1, TVariant(), 2000001, "Pobočka Pardubice"},  // also without a value
      {ldFiles, ldNone, "company", -1, TVariant(2000001), -1, "Demo Chemie"},  // the name, not the number
      {ldFiles, ldNone, "no", -1, TVariant(2), 2000002, "2"},                   // the file's own number, as stored
      {ldChangeLog, ldEccs, "row", 1, TVariant(1), -1, "Index: 603-002-00-5\nES: 200-578-6\nCAS: 64-17-5"},
      {ldChangeLog, ldECCSInfo, "row", 1, TVariant(2000001), -1, "Index: 603-002-00-5\nES: 200-578-6\nCAS: 64-17-5"},
      {ldChangeLog, ldProducer, "row", 1, TVariant(1), -1, ""},
  };
  for (const auto& c : cases) {
    log->LoggedTable = c.logged;
    EXPECT_EQ(ResolveItemText(reg, c.value, c.ld, c.field, c.type, c.row), c.text) << c.field << " " << c.row;
  }
}

TEST_F(SheetAndListTexts, SheetKindsAndViewColumnsGoThroughTheCache) {
  TDisplayTextCache cache;
  EXPECT_EQ(ResolveItemText(reg, "", ldMSDS, "format", -1, 1, &cache), "Technical data sheet");
  ASSERT_EQ(cache.count("fm\x1f" "1"), 1u);
  cache["fm\x1f" "1"] = "kept";
  EXPECT_EQ(ResolveItemText(reg, "", ldMSDS, "format", -1, 1, &cache), "kept");
  EXPECT_EQ(ViewColumnCaptions(reg, R"([["baleni"],["nazev_prod"]])", "CZ"), "Balení, Název");
  EXPECT_EQ(ViewColumnCaptions(reg, "not a list", ""), "");
}

TEST(ListRowMarks, SheetOwnFileAndMark) {
  EXPECT_EQ(ListRowMarks("", "", ""), kListRowComputed);
  EXPECT_EQ(ListRowMarks("12", "[]", "0"), kListRowComputed | kListRowHasSheet);
  EXPECT_EQ(ListRowMarks("0", R"(["x"])", "1"), kListRowComputed | kListRowCustomFile | kListRowMarked);
}

class ChangeLog : public ResolvedTexts {
 protected:
  ChangeLog() {
    TColumnsInfo cols(1);
    for (auto [field, caption, type] : {std::tuple{"vyrobce", "Name", 1}, {"producer_id", "Producer", 3},
                                        {"hidden", "Hidden", 0}, {"stamp", "Stamp", 12}}) {
      TColumnInfo c;
      c.FieldName = field;
      c.Caption = caption;
      c.TypeCode = static_cast<std::uint8_t>(type);
      cols.push_back(c);
    }
    reg.GetObject(ldProducer)->SetColumnsInfo(cols);
  }
};

TEST_F(ChangeLog, ReadableChanges) {
  struct Case {
    LoadData logged;
    const char* value;
    const char* text;
  } cases[] = {
      {ldProducer, R"({"vyrobce":"A -> B"})", "Name: A \xE2\x87\x92 B"},
      {ldProducer, R"({"vyrobce":" -> B"})", "Name: B"},
      {ldProducer, R"({"producer_id":"[1] -> [3]"})",
       "Producer: Chemika Praha a.s. \xE2\x87\x92 Labora Brno s.r.o."},
      {ldProducer, R"({"hidden":"A -> B","stamp":"1 -> 2","other":"x -> y"})", "other: x \xE2\x87\x92 y"},
      {ldProducer, R"({"vyrobce":"A -> B","city":"C"})", "Name: A \xE2\x87\x92 B, city: C"},
      {ldProducer, "plain text", "plain text"},
      {ldProducer, "{broken", "{broken"},
      {ldAccident, R"({"vyrobce":"A -> B"})", R"({"vyrobce":"A -> B"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChangeLogText(reg, c.logged, c.value), c.text) << c.value;
}

// The row cell of a product's entries names the product: as it is stored
// now, or once it is gone as its newest entry named it; other tables' rows
// keep their number.
TEST_F(ChangeLog, TheRowCellNamesTheProduct) {
  Put(ldMSDS, R"([{"id": 2000005, "lang": "A", "data": {"nazev_prod": "Aceton Plus"}}])");
  Put(ldChangeLog, R"([
    {"id": 1, "data": {"ido": "2000005", "date": 1000, "o": "log_update", "log": "{\"nazev_prod\":\"Aceton -> Aceton Plus\"}"}},
    {"id": 2, "data": {"ido": "2000007", "date": 1000, "o": "log_add", "log": "{\"nazev_prod\":\" -> Toluen\"}"}},
    {"id": 3, "data": {"ido": "2000007", "date": 3000, "o": "log_update", "log": "{\"nazev_prod\":\"Toluen -> Toluen 99\"}"}},
    {"id": 4, "data": {"ido": "2000007", "date": 2000, "o": "log_update", "log": "{\"nazev_prod\":\"Toluen -> Toluen 98\"}"}},
    {"id": 5, "data": {"ido": "2000007", "date": 4000, "o": "log_delete", "log": ""}},
    {"id": 6, "data": {"ido": "2000009", "date": 4000, "o": "log_delete", "log": ""}}])");
  const auto log = reg.GetObject(ldChangeLog)->Select({}, {}, {"ido", "date", "log"}, {}, "");
  ASSERT_TRUE(log && log->RowCount() == 6);
  std::vector<std::string> shown, numbers;
  for (int r = 1; r <= log->RowCount(); ++r) {
    shown.push_back(ChangeLogRowText(reg, ldMSDS, *log, r));
    numbers.push_back(ChangeLogRowText(reg, ldProducer, *log, r));
  }
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"2000005 Aceton Plus", "2000007 Toluen 99", "2000007 Toluen 99",
                                             "2000007 Toluen 99", "2000007 Toluen 99", "2000009"}));
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers.front(), "2000005");
  EXPECT_EQ(numbers.back(), "2000009");
}

}  // namespace
