// Display texts of record fields in grids: components, transport data,
// yes/no, pick-list entries and lookup columns; values written as JSON.
#include <gtest/gtest.h>

#include "foundation/format_settings.h"
#include "records/cell_display_text.h"
#include "seed_store.h"
#include "store/columns_info.h"

namespace {

// Turns stored field values into the text a grid shows, and variants into JSON text.
// CellDisplayText picks the conversion from the column's field name and type code, reading the
// seeded tables where a value is an identifier. The decimal separator is process-wide state, so
// the fixture saves the format settings, sets a comma for the test and restores them afterwards.
class CellTexts : public SeedStore {
 protected:
  // The program's separator as a Czech session sets it, whatever the test runs under.
  CellTexts() : savedFormat_(ProcessFormatSettings()) {
    SeedCellTextTables();
    ProcessFormatSettings().decimalSeparator = ',';
  }
  ~CellTexts() override { ProcessFormatSettings() = savedFormat_; }
  static TColumnInfo Column(const char* field, std::uint8_t typeCode = 0) {
    TColumnInfo c;
    c.FieldName = field;
    c.TypeCode = typeCode;
    return c;
  }

 private:
  TFormatSettings savedFormat_;
};

TEST_F(CellTexts, ByFieldAndTypeCode) {
  // The two producer_id rows hold the same value: type code 3 resolves the ids to names in their
  // stored order, 3 before 1, while code 0 shows the raw list. Unknown identifiers such as adr
  // 999999 or substance 7 give an empty text, not the number.
  struct Case {
    const char* field;
    std::uint8_t typeCode;
    TVariant value;
    const char* text;
  } cases[] = {
      {"items", 0, R"([[1,"10-20",0],[5,"5",0]])", "Index: 603-002-00-5 10 - 20%, Index: 601-021-00-3 5%"},
      {"adr", 0, "5", "UN 1294, 3,LQ1 1 L, LQ2 "},
      {"adr", 0, "999999", ""},
      {"scenar", 0, TVariant(1), "Yes"},
      {"scenar", 0, "0", "No"},
      {"substance", 0, TVariant(1), "Mixture"},
      {"substance", 0, TVariant(7), ""},
      {"skupenstvi", 0, "[2]", "liquid"},
      {"producer_id", 3, "[3,1]", "Labora Brno s.r.o., Chemika Praha a.s."},
      {"producer_id", 0, "[3,1]", "[3,1]"},
      {"nazev_prod", 0, "Ředidlo C 6000", "Ředidlo C 6000"},
      {"bod_vzplanuti", 0, TVariant(12.5), "12,5"},  // the program's separator
      {"nazev_prod", 0, TVariant(), ""},
      {"nazev_prod", 0, TVariant::Null(), ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CellDisplayText(reg, c.value, Column(c.field, c.typeCode)), c.text) << c.field;
}

TEST(VariantJSON, EveryKind) {
  EXPECT_EQ(VariantToJSONText(TVariant()), "null");
  EXPECT_EQ(VariantToJSONText(TVariant::Null()), "null");
  EXPECT_EQ(VariantToJSONText(TVariant(42)), "42");
  EXPECT_EQ(VariantToJSONText(TVariant(true)), "true");
  EXPECT_EQ(VariantToJSONText(TVariant(R"(say "hi")")), R"("say \"hi\"")");
  // The exponent form is still a valid JSON number and contains no decimal separator.
  EXPECT_EQ(VariantToJSONText(TVariant(0.5)), "5E-1");
}

}  // namespace
