// TRegisterCellTexts: the cell texts of the program's list windows: the
// register records' display texts of a table's cells (lookup names, amounts,
// yes/no, sheets, change-log entries), pictograms and transport labels as
// pictures while the user shows symbols, addresses as links, and the row marks
// of rows with a sheet, an own file or a mark. One per list window: its
// look-up cache lives as long as the window's grid. Main thread.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "records/cell_texts.h"
#include "ui/grid/cell_text_provider.h"

class TAllData;
class TBasicData;

// The data-file columns whose cells open something: add-ons, the safety data
// sheet, its address.
bool IsDataFileLinkField(std::string_view field);

class TRegisterCellTexts : public ICellTextProvider {
 public:
  // table: the table object of the listed rows (may be nullptr).
  TRegisterCellTexts(TAllData& registry, TBasicData* table);
  TCellDisplay CellDisplay(const TCellRef& cell) override;
  std::uint8_t RowMarks(const TSQLTolvaTableDB& table, int row) override;

 private:
  int TypeCode(std::string_view field);

  TAllData& registry_;
  TBasicData* table_;
  TDisplayTextCache cache_;
  std::unordered_map<std::string, int> typeCodes_;  // by field: the table's definitions are copied once
};
