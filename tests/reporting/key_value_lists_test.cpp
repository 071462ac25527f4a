// The report dialogs' key/value pick lists: translated values with the key
// as fallback, the comparable columns of a data file, and where a list in
// another language goes.
#include <gtest/gtest.h>

#include "../records/seed_store.h"
#include "reporting/key_value_lists.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/columns_loader.h"
#include "store/result_table.h"

using namespace reporting;

namespace {

// "table" with a computed column, a column without caption and the amount
// columns; "aoui" with the per-package columns that are never compared.
const char* kCompareTableInfo = R"([
  {"id":1,"lang":"A","data":{"n":"table","cols":[["prod_id","c",20,0,0],["nazev_prod","c",300,0,0],
    ["aou","",0,4,0],["calc","cal",0,0,0],["hidden","c",10,0,0],["jn","jl",5,0,0],["rsp_ks","cf",10,7,0]],
    "m":"","i":"prod_id","ic":"nazev_prod"}},
  {"id":2,"lang":"A","data":{"n":"aoui","cols":[["aou","l",0,1,0],["rsp","cf",10,7,0],["skl_ks","cf",10,7,0]],
    "m":"","i":"","ic":""}},
  {"id":3,"lang":"A","data":{"n":"keyvalue","cols":[["key","c",50,0,0],["value","c",500,0,0]],"m":"","i":"","ic":"key"}}
])";
const char* kCompareCaptions = R"([
  {"id":1,"lang":"CZ","data":{"n":"table","typ":1,"t":"Soubor","cols":[["prod_id","Číslo",50],["nazev_prod","Název",100],
    ["aou","Provozy",50],["calc","Výpočet",50],["jn","Jednotka",50],["rsp_ks","Spotřeba ks",50]]}},
  {"id":2,"lang":"CZ","data":{"n":"aoui","typ":1,"t":"Provozy","cols":[["aou","Provoz",50],["rsp","Spotřeba",50],["skl_ks","Sklad ks",50]]}},
  {"id":3,"lang":"CZ","data":{"n":"keyvalue","typ":1,"t":"","cols":[["key","Klíč",50],["value","Hodnota",100]]}},
  {"id":4,"lang":"CZ","data":{"n":"columns","typ":"2","t":"Sloupec"}},
  {"id":5,"lang":"CZ","data":{"n":"popup_h","typ":"2","t":"H věty"}}
])";

class KeyValueLists : public SeedStore {
 protected:
  KeyValueLists() : SeedStore("CZ") {
    reg.SetColumnsLoader(LoadColumnsInfo);
    Put(ldTableInfo, kCompareTableInfo);
    Put(ldTranslator, kCompareCaptions);
    Put(ldTemp, R"([{"id":1,"lang":"A","data":{"key":"before","value":"kept"}}])");
    if (!reg.GetObject(ldTemp2)) {
      EXPECT_EQ(reg.AddTable(ldTemp2), ldTemp2);
    }
  }
  std::string TempKeys(LoadData ld) {
    // The documents as stored (the typed select of the scratch table's key column is not what is checked).
    const TBasicData* table = reg.GetObject(ld);
    auto rows = TSQLTolvaTableDB::CreateForStatement(table->Store(), "select data from " + table->SqlName() + " order by id");
    std::string out;
    for (int r = 1; rows && r <= rows->RowCount(); ++r)
      out += std::string(boost::json::parse(rows->GetU(r, 0)).as_object().at("key").as_string()) + ";";
    return out;
  }
};

}  // namespace

TEST_F(KeyValueLists, RowsOfEachList) {
  struct Case {
    const char* name;
    std::size_t count;
    std::size_t at;
    const char* key;
    const char* value;  // the key itself where the translator has no text
  } cases[] = {
      {"rlist", 10, 0, "h", "H věty"},
      {"rlist", 10, 2, "GHS", "popup_ghs"},
      {"rallfiles", 19, 12, "h", "cmb_ghstyp"},  // row 13 shares the key of row 1
      {"rallfiles", 19, 18, "prod_id", "edt_prod_id"},
      // Not compared: the number, computed or captionless columns, the per-package amounts.
      {"rcompare", 4, 0, "nazev_prod", "Název"},
      {"rcompare", 4, 1, "jn", "Jednotka"},
      {"rcompare", 4, 2, "aou", "Provozy"},  // the workplace column comes after the file's own
      {"rcompare", 4, 3, "rsp", "Spotřeba"},
      {"nothing", 0, 0, "", ""},
  };
  for (const Case& c : cases) {
    const TKeyValueRows rows = KeyValueListRows(reg, c.name, "CZ");
    ASSERT_EQ(rows.size(), c.count) << c.name;
    if (!c.count) continue;
    EXPECT_EQ(rows[c.at].first, c.key) << c.name << " " << c.at;
    EXPECT_EQ(rows[c.at].second, c.value) << c.name << " " << c.at;
  }
}

TEST_F(KeyValueLists, WrittenIntoTheScratchTableOfTheLanguage) {
  // An unknown list leaves the scratch table as it was.
  EXPECT_EQ(PrepareKeyValueList(reg, "nothing", "CZ"), 0);
  EXPECT_EQ(TempKeys(ldTemp), "before;");

  // Another language goes to the second scratch table.
  EXPECT_EQ(PrepareKeyValueList(reg, "rlist", "EN"), 10);
  EXPECT_EQ(TempKeys(ldTemp), "before;");
  EXPECT_EQ(TempKeys(ldTemp2), "h;p;GHS;class;prod;subst;adr;msds;pelnpk;pelnpkeu;");

  // The data language (or none) replaces the rows of the first one.
  EXPECT_EQ(PrepareKeyValueList(reg, "rcompare", ""), 4);
  EXPECT_EQ(TempKeys(ldTemp), "nazev_prod;jn;aou;rsp;");
  const TColumnsInfo cols = reg.GetObject(ldTemp)->ColumnsInfo();
  EXPECT_EQ(GetColumnCaption(cols, "value"), "Hodnota");
  EXPECT_EQ(GetColumnsTitle(cols), "Sloupec");

  // A language without captions has no column to compare: its list is emptied, not left stale.
  ASSERT_TRUE(KeyValueListRows(reg, "rcompare", "SK").empty());
  EXPECT_EQ(PrepareKeyValueList(reg, "rcompare", "SK"), 0);
  EXPECT_EQ(TempKeys(ldTemp2), "");
}
