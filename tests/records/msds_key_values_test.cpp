// Key/value rows of a safety data sheet: the item fields it fills, with
// captions and display texts, written into the transfer table; what a pick
// of them writes into the product.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "records/msds_key_values.h"
#include "records/sheet_transfer.h"
#include "seed_store.h"
#include "store/columns_info.h"
#include "store/result_table.h"

namespace json = boost::json;

namespace {

// The fixture prepares one safety data sheet, number 7, with the column captions and the record
// template its fields are matched against. MSDSKeyValueTable writes the filled fields into the
// transfer table, SheetTransferRows reads them back, and SheetTransferOf turns the picked ones
// into values for the product. The steps build on each other in that order.
class SheetFields : public SeedStore {
 protected:
  SheetFields() {
    // The loader ignores its arguments and hands the same six columns to whichever table asks, so
    // captions do not depend on a seeded column description.
    reg.SetColumnsLoader([](TAllData&, const std::string&, const std::string&) {
      TColumnsInfo columns;
      // Just the first element names its type; the list takes its element type from it and the
      // other braces convert to that tuple.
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
    // These tables start empty. The transfer table has to exist too, because the key/value rows
    // are written into it.
    for (LoadData ld : {ldTableInfo, ldMSDS, ldMSDSTransfer}) EXPECT_EQ(reg.AddTable(ld), ld);
    // The template row is tied to the sheet table by this name, so it is taken from the registry
    // and not written out.
    const std::string name = reg.GetObject(ldMSDS)->TableName();
    // The template lists the fields of a sheet with their empty values. Those values are what a
    // pick of every row writes first.
    Put(ldTableInfo, json::serialize(json::array{json::object{
                         {"id", 1},
                         {"data", json::object{{"n", name},
                                               {"template", json::object{{"nazev_prod", ""},
                                                                         {"producer_id", json::array{}},
                                                                         {"kategorie", 0},
                                                                         {"adr", 0},
                                                                         {"poznamka", ""},
                                                                         {"h", json::array{}}}}}}}}));
    // The values cover the cases of the row filter: lists that are filled, a zero transport value,
    // an empty note, and a category that is set but still gets no row.
    Put(ldMSDS, R"([{"id":7,"lang":"A","data":{"nazev_prod":"Ředidlo","producer_id":[3,1],"kategorie":2,
                    "adr":0,"poznamka":"","h":["H225"]}}])");
  }
};

TEST_F(SheetFields, OneRowPerFilledItemField) {
  ASSERT_TRUE(MSDSKeyValueTable(reg, TProductName::Without, 7));
  auto rows = reg.GetObject(ldMSDSTransfer)->Select({}, {}, {"id", "key", "keyname", "valuename"}, 0, "");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->RowCount(), 2) << "name, category, zero transport and empty note are left out";
  // Positions count from 1: nazev_prod is 1 and producer_id is 2, even though the name has no row
  // here.
  EXPECT_EQ(rows->GetU(1, 0), "2") << "the field's position in the record";
  EXPECT_EQ(rows->GetU(1, 1), "producer_id");
  EXPECT_EQ(rows->GetU(1, 2), "Producer");
  EXPECT_EQ(rows->GetU(1, 3), "Labora Brno s.r.o., Chemika Praha a.s.");
  EXPECT_EQ(rows->GetU(2, 1), "h");

  // The second run leaves 3 rows, not 2 + 3 = 5, so rows of an earlier run do not pile up in the
  // transfer table.
  ASSERT_TRUE(MSDSKeyValueTable(reg, TProductName::With, 7));
  rows = reg.GetObject(ldMSDSTransfer)->Select({}, {}, {"key", "valuename"}, 0, "");
  ASSERT_EQ(rows->RowCount(), 3);
  EXPECT_EQ(rows->GetU(1, 1), "Ředidlo");
  // A missing sheet is reported by the return value.
  EXPECT_FALSE(MSDSKeyValueTable(reg, TProductName::With, 99)) << "no such sheet";
}

// The keys a pick writes, in order, with the values as JSON.
std::vector<std::string> Written(const TSheetTransfer& transfer) {
  std::vector<std::string> written;
  // The pairs are kept as a sequence and not gathered by key, because a key may occur twice and
  // the order is part of the result.
  for (const auto& [key, value] : transfer.values) written.push_back(key + "=" + json::serialize(value));
  return written;
}

TEST_F(SheetFields, APickWritesThePickedValuesAndAllRowsStartFromAnEmptySheet) {
  // The sheet's own captions win; one it leaves empty is the product's.
  TColumnsInfo sheetColumns(2);
  sheetColumns[0].FieldName = "producer_id";
  sheetColumns[0].Caption = "Sheet producer";
  sheetColumns[0].TypeCode = 3;
  sheetColumns[1].FieldName = "h";
  // The captions have to be in place before the rows are built. The h column has none here, so its
  // row takes "H statements" from the loader's columns.
  reg.GetObject(ldMSDS)->SetColumnsInfo(sheetColumns);
  ASSERT_TRUE(MSDSKeyValueTable(reg, TProductName::With, 7));
  const std::vector<TSheetValue> rows = SheetTransferRows(reg);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].caption, "Sheet producer");
  EXPECT_EQ(rows[2].caption, "H statements");
  EXPECT_EQ(rows[1].text, "Labora Brno s.r.o., Chemika Praha a.s.");
  // Picks name rows by their id, so the ids are read from the rows instead of being assumed.
  const std::int64_t name = rows[0].id, producer = rows[1].id, h = rows[2].id;
  struct TCase {
    const char* what;
    std::vector<std::int64_t> picked;
    bool fromEmptySheet;
    std::vector<std::string> written;
  };
  // The second case picks h before the producer, yet the producer is written first: the order is
  // that of the rows, not of the picks. In the third case producer_id comes twice, first as [] and
  // then as [3,1]. Applied in sequence, the picked value replaces the empty one; the reverse order
  // would clear it.
  const TCase cases[] = {
      {"nothing picked writes nothing", {}, false, {}},
      {"some rows: only those", {h, producer}, false, {R"(producer_id=[3,1])", R"(h=["H225"])"}},
      {"every row: the empty sheet's fields but the name first, then the picked values",
       {name, producer, h},
       true,
       {R"(producer_id=[])", "kategorie=0", "adr=0", R"(poznamka="")", "h=[]", R"(nazev_prod="Ředidlo")",
        R"(producer_id=[3,1])", R"(h=["H225"])"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TSheetTransfer transfer = SheetTransferOf(reg, rows, c.picked);
    // The flag is set when every row is picked; a partial or empty pick leaves it false.
    EXPECT_EQ(transfer.fromEmptySheet, c.fromEmptySheet);
    EXPECT_EQ(Written(transfer), c.written);
  }
}

}  // namespace
