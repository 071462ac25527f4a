// Key/value rows of a safety data sheet: the item fields it fills, with
// captions and display texts, written into the transfer table.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "records/msds_key_values.h"
#include "seed_store.h"
#include "store/columns_info.h"
#include "store/result_table.h"

namespace json = boost::json;

namespace {

class SheetFields : public SeedStore {
 protected:
  SheetFields() {
    reg.SetColumnsLoader([](TAllData&, const std::string&, const std::string&) {
      TColumnsInfo columns;
      for (auto [field, caption, type] : {std::tuple{"nazev_prod", "Product", 0}, {"producer_id", "Producer", 3},
                                          {"adr", "Transport", 0}, {"poznamka", "Note", 0}, {"h", "H statements", 0},
                                          {"kategorie", "Category", 3}}) {
        TColumnInfo c;
        c.FieldName = field;
        c.Caption = caption;
        c.TypeCode = static_cast<std::uint8_t>(type);
        columns.push_back(c);
      }
      return columns;
    });
    Seed(ldProducer, "producer");
    Seed(ldTranslator, "translator");
    for (LoadData ld : {ldTableInfo, ldMSDS, ldMSDSTransfer}) EXPECT_EQ(reg.AddTable(ld), ld);
    const std::string name = reg.GetObject(ldMSDS)->TableName();
    Put(ldTableInfo, json::serialize(json::array{json::object{
                         {"id", 1},
                         {"data", json::object{{"n", name},
                                               {"template", json::object{{"nazev_prod", ""},
                                                                         {"producer_id", json::array{}},
                                                                         {"kategorie", 0},
                                                                         {"adr", 0},
                                                                         {"poznamka", ""},
                                                                         {"h", json::array{}}}}}}}}));
    Put(ldMSDS, R"([{"id":7,"lang":"A","data":{"nazev_prod":"Ředidlo","producer_id":[3,1],"kategorie":2,
                    "adr":0,"poznamka":"","h":["H225"]}}])");
  }
};

TEST_F(SheetFields, OneRowPerFilledItemField) {
  ASSERT_TRUE(MSDSKeyValueTable(reg, TProductName::Without, 7));
  auto rows = reg.GetObject(ldMSDSTransfer)->Select({}, {}, {"id", "key", "keyname", "valuename"}, 0, "");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->RowCount(), 2) << "name, category, zero transport and empty note are left out";
  EXPECT_EQ(rows->GetU(1, 0), "2") << "the field's position in the record";
  EXPECT_EQ(rows->GetU(1, 1), "producer_id");
  EXPECT_EQ(rows->GetU(1, 2), "Producer");
  EXPECT_EQ(rows->GetU(1, 3), "Labora Brno s.r.o., Chemika Praha a.s.");
  EXPECT_EQ(rows->GetU(2, 1), "h");

  ASSERT_TRUE(MSDSKeyValueTable(reg, TProductName::With, 7));
  rows = reg.GetObject(ldMSDSTransfer)->Select({}, {}, {"key", "valuename"}, 0, "");
  ASSERT_EQ(rows->RowCount(), 3);
  EXPECT_EQ(rows->GetU(1, 1), "Ředidlo");
  EXPECT_FALSE(MSDSKeyValueTable(reg, TProductName::With, 99)) << "no such sheet";
}

}  // namespace
