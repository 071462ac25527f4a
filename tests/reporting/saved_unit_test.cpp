// A unit picked in the product editor's list is saved as a one-item list
// (["l"]): every reader that prints or carries the unit of a product shows
// the unit itself, never the list. The accident report writes its package
// count in full, never in exponent form.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "../records/seed_store.h"
#include "records/cell_texts.h"
#include "records/cmr_item.h"
#include "reporting/accident_data.h"
#include "reporting/quantity_rows.h"
#include "reporting/safety_card_source.h"
#include "store/result_table.h"

using namespace reporting;
namespace json = boost::json;

namespace {

// Runs one product whose unit is saved as a list through five readers and compares the text each
// gives. The constant is that product as JSON: jn holds the list, and aou ties 500000 packages to
// place 2000001. The fixture stores it as row 1 of ldtable0, and four readers load it from there
// through reg; the quantity rows take the JSON directly. Each reader is a row of one table, so a
// further reader needs only a name, an expected text and a lambda.
constexpr const char* kListedUnitProduct =
    R"({"prod_id":"L1","nazev_prod":"Líh","h":["H300"],"class":[50],"substance":"0","adr":"0","jn":["l"],"baleni":"1",)"
    R"("aou":[["2000001","0","500000","0"]]})";

class SavedUnit : public SeedStore {
 protected:
  SavedUnit() : SeedStore("CZ") {
    SeedAccidentTables();
    // A constructor cannot use ASSERT_EQ, which returns from its function, so a wrong slot is
    // reported here and the seeding goes on.
    EXPECT_EQ(reg.AddTable(ldtable0, 2000001), ldtable0);
    Put(ldtable0, std::string(R"([{"id":1,"lang":"A","data":)") + kListedUnitProduct + "}]");
  }
};

}  // namespace

TEST_F(SavedUnit, EveryReaderShowsTheUnitNotTheList) {
  const struct {
    const char* reader;
    const char* shown;
    // The lambdas capture nothing; the store comes in as an argument. When a reader finds no
    // product they return a marker such as "<no item>", so the failure shows that instead of an
    // out-of-range access.
    std::function<std::string(TAllData&)> unit;
  } readers[] = {
      {"the quantity workbook's unit column", "l",
       [](TAllData&) {
         TExportRecord place;
         place.ID = 2000001;
         place.Data = R"({"aou":"Sklad"})";
         const QuantityData data = CollectQuantityRows({kListedUnitProduct}, {place}, 1);
         return data.parts.empty() || data.parts[0].products.empty() ? std::string("<no product>")
                                                                      : data.parts[0].products[0].unit.text;
       }},
      {"the consignment note's product", "l",
       [](TAllData& reg) {
         TCMRItems items;
         const int i = LoadCMRItem(reg, items, ldtable0, nullptr, "CZ", 1);
         return i < 0 ? std::string("<no item>") : items[static_cast<std::size_t>(i)].Unit;
       }},
      {"the safety card's transport row", "l",
       [](TAllData& reg) { return ReadADRProductRow(reg, ldtable0, 1, "Líh", "CZ").jn; }},
      {"the accident report's amount, the package count in full", "500000x1 l",
       [](TAllData& reg) {
         // The amount is cell 5 of the first Items0 row, made of the count in aou, baleni and jn:
         // 500000, 1 and l give "500000x1 l". A shortest-form number would turn the count into
         // 5e+05.
         const auto record = BuildAccidentData(reg, {{"t2000001"}, {2000001}, "CZ", 4, 4, "16.12.2026", "demo"});
         if (!record || record->at("Items0").as_array().empty()) return std::string("<no line>");
         return std::string(record->at("Items0").as_array()[0].as_array()[5].as_string());
       }},
      {"the lists' and reports' cell", "l",
       [](TAllData& reg) {
         TBasicData* table = reg.GetObject(ldtable0);
         const auto row = table->SelectByID({"jn"}, 0, 1);
         return ResolveCellText(reg, row->GetVariant(1, 0), "CZ", table, ldtable0, "jn", -1, 1);
       }},
  };
  for (const auto& r : readers) {
    EXPECT_EQ(r.unit(reg), r.shown) << r.reader;
  }
}
