/*
 * Generates product rows whose every value follows from the row's ID, and turns them into cells
 * with pictures, links and struck-through text. The first Get builds the fixture: it creates the
 * tables, fills the product table with one SQL statement and installs the column definitions.
 * NameOf repeats in C++ the word choice made in that SQL, so the two must change together, and the
 * provider relies on the field names and value formats the SQL writes. Callers of Get share one
 * object, so a changed caption language, call counter or failure switch stays for the next test.
 */
#include "grid_fixture.h"

#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/sqlite_store.h"
#include "ui/grid/grid_compare.h"

namespace {
// Owned here. After Free, references obtained from Get are dangling, and the next Get builds a new
// fixture.
TGridFixture* g_fixture = nullptr;

// Words with and without diacritics; row i takes words by i.
constexpr const char* kFirst[] = {"Žluťoučký", "Modrý", "Čistič", "Ředidlo", "Lak", "Barva", "Olej"};
// Six words against seven in kFirst: with no common factor, the pairs repeat only after 42 rows,
// and the ID at the end keeps each name unique.
constexpr const char* kSecond[] = {"kůň", "povrch", "skla", "syntetické", "bezbarvý", "(koncentrát)"};

TColumnInfo Column(const char* field, const char* caption, int width, std::uint8_t sort, std::uint8_t align = 0) {
  TColumnInfo c;
  c.FieldName = field;
  c.Caption = caption;
  c.Width = width;
  c.Visible = true;
  c.SortType = sort;
  c.Alignment = align;
  return c;
}
}  // namespace

// For id 8, 8 % 7 = 1 and 8 % 6 = 2 give "Modrý skla 8". A negative id would give a negative
// index.
std::string TGridFixture::NameOf(int id) {
  return std::string(kFirst[id % 7]) + " " + kSecond[id % 6] + " " + std::to_string(id);
}

TGridFixture& TGridFixture::Get() {
  if (!g_fixture) g_fixture = new TGridFixture();
  return *g_fixture;
}

void TGridFixture::Free() {
  delete g_fixture;
  g_fixture = nullptr;
}

TGridFixture::TGridFixture() {
  state_.SetLanguage("CZ");
  tables_ = std::make_unique<TAllData>(state_);
  tables_->StoreOpened = true;
  for (LoadData ld : {ldTranslator, ldLocalIni, ldView, ldMSDS}) tables_->AddTable(ld);
  TBasicData* products = Products();
  // Rows made by SQL: names from the word lists, codes, statements, pictograms, links, amounts.
  std::string sql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows) +
                    "), w1(k, t) AS (VALUES ";
  // Writes (0,'...'),(1,'...') with a comma before each pair but the first. The words go in
  // unescaped, so they must contain no apostrophe, and the loop limits must equal the list
  // lengths.
  for (int k = 0; k < 7; ++k) sql += std::string(k ? "," : "") + "(" + std::to_string(k) + ",'" + kFirst[k] + "')";
  sql += "), w2(k, t) AS (VALUES ";
  for (int k = 0; k < 6; ++k) sql += std::string(k ? "," : "") + "(" + std::to_string(k) + ",'" + kSecond[k] + "')";
  // Each i meets exactly one word in either list, so the joins neither drop nor repeat rows. Row
  // 10 becomes "Ředidlo bezbarvý 10", P-00010, EUH066, GHS09, a link and amount 10. Codes restart
  // after 50000, so row 50010 has P-00010 too.
  sql += ") INSERT INTO " + products->SqlName() +
         "(ID, Lang, Data) SELECT i, 'CZ', json_object("
         "'nazev_prod', w1.t || ' ' || w2.t || ' ' || i, "
         "'prod_id', printf('P-%05d', i % 50000), "
         "'h', CASE i % 4 WHEN 0 THEN 'H225, H319' WHEN 1 THEN 'H300' WHEN 2 THEN 'EUH066' ELSE 'H310' END, "
         "'ghs', CASE i % 3 WHEN 0 THEN 'GHS02,GHS07' WHEN 1 THEN 'GHS09' ELSE '' END, "
         "'url', CASE WHEN i % 5 = 0 THEN 'https://sheets.example/' || i ELSE '' END, "
         "'mnozstvi', i % 97) "
         "FROM n JOIN w1 ON w1.k = i % 7 JOIN w2 ON w2.k = i % 6";
  products->Store().ExecuteBatch(sql);
  products->Count();
  SetCaptionLanguage("CZ");
}

void TGridFixture::SetCaptionLanguage(const std::string& language) {
  const bool en = language == "EN";
  TColumnsInfo cols = {Column("nazev_prod", en ? "Name" : "Název", 260, soString),
                       Column("prod_id", en ? "Code" : "Kód", 80, soString),
                       Column("h", en ? "H statements" : "H věty", 90, soHP),
                       Column("ghs", en ? "Pictograms" : "Piktogramy", 90, soNoSort),
                       Column("url", en ? "Link" : "Odkaz", 200, soString),
                       Column("mnozstvi", en ? "Amount" : "Množství", 70, soInt, 1)};
  // The title and the table flag belong to the whole list but are stored in its first column.
  cols.front().Title = en ? "Product list" : "Seznam přípravků";
  cols.front().TableFlag = true;
  Products()->SetColumnsInfo(cols);
}

TBasicData* TGridFixture::Products() const { return tables_->GetObject(ldMSDS); }

TCellDisplay TGridTestProvider::CellDisplay(const TCellRef& cell) {
  // Counted before the possible throw, so failed calls count too.
  ++calls;
  TCellDisplay shown;
  shown.text = std::string(cell.table.GetU(cell.row, cell.tableColumn));
  if (cell.field == "nazev_prod" && failOnName) throw std::runtime_error("provider failed");
  if (cell.field == "ghs") {
    std::string name;
    // The added comma ends the last name as well. Empty names are skipped, so an empty field gives
    // no pictures.
    for (char c : shown.text + ",") {
      if (c == ',') {
        if (!name.empty()) shown.pictures.push_back(name);
        name.clear();
      } else {
        name += c;
      }
    }
    shown.text.clear();
  }
  if (cell.field == "url") shown.link = !shown.text.empty();
  // Searching backwards from position 0 tests only the start: EUH066 is struck through, H300 is
  // not.
  if (cell.field == "h") shown.strike = shown.text.rfind("EUH", 0) == 0;
  return shown;
}

std::uint8_t TGridTestProvider::RowMarks(const TSQLTolvaTableDB& table, int row) {
  // Every tenth row is marked; rows with two pictograms ask for taller rows.
  const int id = static_cast<int>(table.IDColumnHiddenValue(row));
  // The marks are bits and can combine: ID 30 is a tenth row and has two pictograms, so it gets
  // 0x08 | 0x20 = 0x28.
  std::uint8_t marks = id % 10 == 0 ? 0x08 : 0;
  const int ghs = table.FieldIndex("ghs");
  if (ghs >= 0 && table.GetU(row, ghs).find(',') != std::string_view::npos) marks |= 0x20;
  return marks;
}
