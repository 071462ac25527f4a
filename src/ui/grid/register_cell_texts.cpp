/*
 * Turns one table cell into what a list window displays: a text, a set of pictures, or a text
 * marked as a link. CellDisplay splits by table kind: data-file tables go through the symbol
 * pictures or ResolveCellText, other tables through the change-log texts or ResolveItemText. Both
 * resolvers share the look-up cache of the object, and TypeCode supplies the column type for the
 * second path from a map filled on first use.
 */
#include "ui/grid/register_cell_texts.h"

#include "foundation/text_arrays.h"
#include "foundation/json_list_texts.h"
#include "records/change_log_text.h"
#include "records/item_grid_texts.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/columns_info.h"
#include "store/result_table.h"
#include "store/visual_data.h"

namespace {
constexpr std::string_view kImageTag = "#image";
constexpr int kChangeTextType = 3;
constexpr std::string_view kDataFileLinkFields[] = {"addonpublic", "customfile", "bl", "datum_bl", "blname", "url"};
}  // namespace

bool IsDataFileLinkField(std::string_view field) {
  for (std::string_view link : kDataFileLinkFields)
    if (field == link) return true;
  return false;
}

TRegisterCellTexts::TRegisterCellTexts(TAllData& registry, TBasicData* table) : registry_(registry), table_(table) {}

int TRegisterCellTexts::TypeCode(std::string_view field) {
  if (!table_) return -1;
  if (typeCodes_.empty()) {
    const TColumnsInfo cols = table_->ColumnsInfo();
    // Definition 0 is left out of the map, and emplace keeps the first code when a field name
    // repeats. Fields not found in the map get -1.
    for (std::size_t i = 1; i < cols.size(); ++i) typeCodes_.emplace(cols[i].FieldName, cols[i].TypeCode);
    typeCodes_.emplace(std::string(), -1);  // read once even without definitions
  }
  const auto found = typeCodes_.find(std::string(field));
  return found == typeCodes_.end() ? -1 : found->second;
}

TCellDisplay TRegisterCellTexts::CellDisplay(const TCellRef& cell) {
  TCellDisplay shown;
  const TVariant value = cell.table.GetVariant(cell.row, cell.tableColumn);
  const std::string field(cell.field);
  if (IsDataFileTable(cell.kind)) {
    const tState& state = registry_.State();
    if ((field == "ghs" && state.AppSetting.GHSSymbol) || (field == "adr" && state.AppSetting.ADRSymbol)) {
      const std::string tags = GHSADRImageTags(registry_, cell.table.GetU(cell.row, cell.tableColumn), field, {},
                                               state.GetLanguage(), {}, cell.kind, cell.id);
      // "#imageA;B" gives the pictures A and B. Without the prefix the cell stays blank, because
      // the return below skips the text lookup while symbols are switched on.
      if (tags.rfind(kImageTag, 0) == 0)
        for (auto& name : SplitToTexts(std::string_view(tags).substr(kImageTag.size()), ";"))
          if (!name.empty()) shown.pictures.push_back(std::move(name));
      return shown;
    }
    shown.text = ResolveCellText(registry_, value, {}, table_, cell.kind, field, cell.gridColumn, cell.id, &cache_);
    shown.link = IsDataFileLinkField(field) && !shown.text.empty();
    return shown;
  } else {
    const int type = TypeCode(field);
    // Null for other kinds, and also when table_ is null or no TVisualData; the cell then gets the
    // ordinary item text instead of a log text.
    auto* log = cell.kind == ldChangeLog ? dynamic_cast<TVisualData*>(table_) : nullptr;
    if (log && type == kChangeTextType)
      shown.text = ChangeLogText(registry_, log->LoggedTable, cell.table.GetU(cell.row, cell.tableColumn));
    else if (log && field == "ido")
      shown.text = ChangeLogRowText(registry_, log->LoggedTable, cell.table, cell.row);
    else
      shown.text = ResolveItemText(registry_, value, cell.kind, field, type, cell.id, &cache_);
  }
  shown.link = field == "url" && !shown.text.empty();
  return shown;
}

std::uint8_t TRegisterCellTexts::RowMarks(const TSQLTolvaTableDB& table, int row) {
  auto field = [&](std::string_view name) {
    // A list without this column counts as having an empty value, so the table is never read at a
    // negative index.
    const int c = table.FieldIndex(name);
    return c < 0 ? std::string_view() : table.GetU(row, c);
  };
  return ListRowMarks(field("bl"), field("customfile"), field("mark"));
}
