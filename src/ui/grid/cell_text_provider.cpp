/*
 * Copies the stored text out, with no pictures, link or strike.
 */
#include "ui/grid/cell_text_provider.h"

#include "store/result_table.h"

TCellDisplay PlainCellTextProvider::CellDisplay(const TCellRef& cell) {
  return TCellDisplay{std::string(cell.table.GetU(cell.row, cell.tableColumn)), {}, false, false};
}
