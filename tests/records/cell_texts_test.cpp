// Shown texts of stored cells on the seed's rows: code lists, yes/no in the
// requested language, pictograms with and without a table object, transport
// data, pick lists, change-log stamps; look-ups through the list's cache.
#include <gtest/gtest.h>

#include "records/cell_texts.h"
#include "records/change_log_text.h"
#include "seed_store.h"
#include "store/basic_data.h"
#include "store/columns_info.h"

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
      {ldChangeLog, "d", 0, TVariant(0), "1970-01-01 00:00:00"},
      {ldtable0, "adr", -1, "5", "UN 1294, 3,LQ1 1 L, LQ2 "},
      {ldtable0, "skupenstvi", -1, "[2]", "liquid"},
      {ldProducer, "vyrobce", -1, "Chemika", "Chemika"},
      {ldProducer, "vyrobce", -1, TVariant(), ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResolveItemText(reg, c.value, c.ld, c.field, c.type, -1), c.text) << c.field;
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

}  // namespace
