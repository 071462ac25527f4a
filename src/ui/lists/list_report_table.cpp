/*
 * Turns the rows and columns a grid shows into a table of report texts, plus a second table of
 * footer sums for data files. BuildTreeReportTable first collects the visible columns, then fills
 * names, ids and rows along one of four paths: a key/value list prepared again, rows read again
 * from the store, views with translated column lists, or the grid's own rows. The helpers append
 * to these same three vectors, which must stay in step because the result table is made from them
 * at the end. Sums gather while the grid's rows are walked, so the footer can only be built
 * afterwards.
 */
#include "ui/lists/list_report_table.h"

#include <QHeaderView>
#include <algorithm>
#include <set>

#include "foundation/json_list_texts.h"
#include "foundation/service_file_helpers.h"
#include "foundation/text_arrays.h"
#include "foundation/text_conversion.h"
#include "records/cell_texts.h"
#include "records/item_grid_texts.h"
#include "records/item_info.h"
#include "records/list_report_rows.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/columns_info.h"
#include "store/query_builder.h"
#include "store/result_table.h"
#include "store/table_catalogue.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_view.h"
#include "ui/grid/list_sums.h"

namespace {
// Data-file columns whose report text is resolved in the report's language.
constexpr std::string_view kResolved[] = {"skupenstvi", "pouziti",   "bkneed", "customfile", "stav_pouzivani",
                                          "zpusob_skladovani", "typ_obalu", "class", "aou", "substance",
                                          "scenar", "status", "urceni", "lzv", "skl_trida", "sword"};

// Ties one report column to its three other positions: the grid section, the source table's column
// and the entry in the summing view. A value of -1 in the last two means there is no such column,
// and the raw value is then taken as empty or the column is not summed.
struct TShownColumn {
  int logical = 0;
  std::string field;
  std::string caption;
  int tableColumn = -1;
  int sumRow = -1;  // the view's column that sums it
};

// Captions of the table's columns in another language: the type-1 translation
// row of the table's name holds [[field, caption, ...], ...] in "cols".
void TranslateCaptions(TAllData& registry, TBasicData* table, const std::string& language, bool dataFile,
                       std::vector<TShownColumn>& columns) {
  std::vector<std::pair<std::string, std::string>> captions;
  if (table) captions = ColumnCaptionsIn(registry, table->TableName(), language);
  TColumnsInfo aoui;
  if (dataFile) aoui = registry.LoadColumns("aoui", language);
  for (auto& c : columns) {
    // The table's own translation wins; the "aoui" captions are tried only for fields it lacks,
    // and a field found in neither keeps the grid's caption.
    const auto found = std::find_if(captions.begin(), captions.end(), [&](const auto& p) { return p.first == c.field; });
    if (found != captions.end()) {
      c.caption = found->second;
      continue;
    }
    // Starts at 1, so the first "aoui" column is never used as a caption.
    for (std::size_t i = 1; i < aoui.size(); ++i)
      if (aoui[i].FieldName == c.field) c.caption = aoui[i].Caption;
  }
}

// Rows of a table held per language, read again in the report's language
// (own rows of two-schema tables from the customer schema as well) and
// numbered from 1.
void ReadRowsAgain(TAllData& registry, const TGridModel& model, TBasicData& table, const std::string& language,
                   const std::vector<TShownColumn>& columns, std::vector<std::int64_t>& ids,
                   std::vector<std::vector<std::optional<std::string>>>& rows) {
  std::vector<std::int64_t> global, own;
  for (int r : model.VisibleRows()) {
    const std::int64_t id = model.RowID(r);
    (IsOwnID(id) ? own : global).push_back(id);
  }
  std::vector<std::string> fields;
  for (const auto& c : columns) fields.push_back(c.field);
  const bool customerOnly = table.HasFlag(cfCustomerOnly);
  // With a single schema to read from, the own rows join the others and one query covers both.
  // Otherwise the own ones need a second read from the other schema, and they end up after all the
  // rest whatever their place in the grid.
  if (customerOnly || !table.HasFlag(cfTwoSchemas)) {
    global.insert(global.end(), own.begin(), own.end());
    own.clear();
  }
  const LoadData kind = table.GetLoadData();
  auto read = [&](const std::vector<std::int64_t>& wanted, const std::string& schema) {
    auto again = RowsByIdsIn(table, wanted, fields, language, schema);
    for (int r = 1; again && r <= again->RowCount(); ++r) {
      // Taken from the size before the row is added, so numbering runs on across both reads: after
      // three rows from the first, the second begins at 4. These ids no longer match the record
      // ids in the store.
      ids.push_back(static_cast<std::int64_t>(rows.size()) + 1);
      std::vector<std::optional<std::string>> cells;
      for (std::size_t c = 0; c < columns.size(); ++c)
        cells.emplace_back(ResolveItemText(registry, again->GetVariant(r, static_cast<int>(c) + 1), kind,
                                           columns[c].field, -1, -1));
      rows.push_back(std::move(cells));
    }
  };
  read(global, customerOnly ? table.GetSchema(1) : table.GetSchema(0));
  read(own, table.GetSchema(1));
}

// The key/value list of the temporary table prepared in the language: its
// rows as identifier and "value", the value column captioned as that list
// captions it. False when the list has no rows there.
bool KeyValueRowsIn(TAllData& registry, const TTreeReportRequest& request, const std::string& language,
                    std::vector<std::string>& names, std::vector<std::int64_t>& ids,
                    std::vector<std::vector<std::optional<std::string>>>& rows) {
  // Has to run before the two reads below, which pick up what it prepared for this language.
  request.prepareList(language);
  const std::vector<TKeyValueRow> list = PreparedKeyValueRows(registry);
  TBasicData* prepared = registry.GetObject(ldTemp2);
  // Leaves before any output is touched, so the caller can go on to its other branches with the
  // captions intact and no rows.
  if (list.empty() || !prepared) return false;
  std::string caption = "value";
  for (const auto& col : prepared->ColumnsInfo())
    if (col.FieldName == "value" && !col.Caption.empty()) caption = col.Caption;
  // Replaces the captions gathered from the grid, since these rows have exactly one cell each.
  names = {caption};
  for (const TKeyValueRow& row : list) {
    ids.push_back(row.id);
    rows.push_back({row.value});
  }
  return true;
}
}  // namespace

// The wrap must already have a model, as it is used unchecked. An empty request language, or one
// equal to the current language, counts as no change, and the texts the grid already holds are
// then reused where possible.
TTreeReportTables BuildTreeReportTable(const TVgWrap& wrap, TAllData& registry, const TTreeReportRequest& request) {
  const TGridModel* model = wrap.Model();
  const TSQLTolvaTableDB* source = model->Table();
  const QHeaderView* header = wrap.Tree()->header();
  const LoadData kind = wrap.TableKind();
  const bool dataFile = IsDataFileTable(kind);
  const std::string current = registry.State().GetLanguage();
  const bool otherLanguage = !request.language.empty() && request.language != current;
  const std::string language = otherLanguage ? request.language : current;
  TBasicData* table = registry.GetObject(kind);

  std::vector<TShownColumn> columns;
  // Walks the header by visual position, so the report follows the column order seen on screen.
  // Hidden sections are left out, as are those beyond the wrap's columns, which have no field name
  // or caption to look up.
  for (int visual = 0; visual < header->count(); ++visual) {
    const int logical = header->logicalIndex(visual);
    if (header->isSectionHidden(logical) || logical >= wrap.ColumnCount()) continue;
    TShownColumn c;
    c.logical = logical;
    c.field = wrap.FieldNames()[static_cast<std::size_t>(logical)];
    c.caption = StrToUTF8(wrap.Captions()[static_cast<std::size_t>(logical)]);
    c.tableColumn = source ? source->FieldIndex(c.field) : -1;
    columns.push_back(std::move(c));
  }

  TSumarizationRecord sums;
  const bool summing = dataFile && request.view && sums.Init(*request.view);
  if (summing)
    for (auto& c : columns)
      for (std::size_t i = 0; i < request.view->size(); ++i)
        if ((*request.view)[i].FieldName == c.field) c.sumRow = static_cast<int>(i);
  const auto& setting = registry.State().AppSetting;
  const bool showsComponents = std::any_of(columns.begin(), columns.end(), [](const auto& c) { return c.field == "sl"; });

  // Components of every shown row, in the report's language.
  TItemInfoRecords components;
  if (dataFile && otherLanguage && showsComponents) {
    // The set merges components shared by several rows, so each is loaded once in the report's
    // language. Ids 5, 9 and 5 again become "[5,9]".
    std::set<std::int64_t> ids;
    for (int r : model->VisibleRows()) {
      TItemInfoRecords items;
      LoadItemsOfRow(registry, items, kind, 0, TDuplicates::Keep, current, model->RowID(r));
      for (const auto& item : items) ids.insert(item.ID);
    }
    std::vector<std::string> list;
    for (auto id : ids) list.push_back(std::to_string(id));
    if (!list.empty()) LoadItemInfoRecords(registry, components, "[" + JoinTexts(list, ",") + "]", 1, TDuplicates::Skip, language);
  }
  // Must come before the names are copied out just below, or the report would keep the grid's
  // captions.
  if (otherLanguage) TranslateCaptions(registry, table, language, dataFile, columns);

  std::vector<std::string> names{};
  for (const auto& c : columns) names.push_back(c.caption);
  std::vector<std::int64_t> ids;
  std::vector<std::vector<std::optional<std::string>>> rows;

  // The order of the branches matters: the call in this condition does the filling itself, and
  // when it returns false the later branches are tried.
  if (otherLanguage && kind == ldTemp && request.prepareList &&
      KeyValueRowsIn(registry, request, language, names, ids, rows)) {
    // The key/value list as prepared again in the report's language.
  } else if (otherLanguage && table && table->HasFlag(cfPerLanguage) && !dataFile) {
    ReadRowsAgain(registry, *model, *table, language, columns, ids, rows);
  } else if (otherLanguage && kind == ldView) {
    // Views in another language: their column lists captioned in it.
    for (int r : model->VisibleRows()) {
      ids.push_back(model->RowID(r));
      std::vector<std::optional<std::string>> cells;
      for (const auto& c : columns) {
        // Only the "cols" field is translated; the other cells of a view keep the text the grid
        // shows.
        if (c.field == "cols" && c.tableColumn >= 0)
          cells.emplace_back(ViewColumnCaptions(registry, source->GetU(r, c.tableColumn), language));
        else
          cells.emplace_back(std::string(model->CellText(r, c.logical)));
      }
      rows.push_back(std::move(cells));
    }
  } else {
    for (int r : model->VisibleRows()) {
      // Comes before the cell texts of the row are read below, so that they are there when asked
      // for.
      if (request.fillTexts) model->FillRowTexts(r);
      const std::int64_t id = model->RowID(r);
      ids.push_back(id);
      const TUnitDensity item = summing && table ? UnitAndDensity(*table, id) : TUnitDensity{};
      const std::string& unit = item.unit;
      const std::string& density = item.density;
      std::vector<std::optional<std::string>> cells;
      for (const auto& c : columns) {
        const std::string kept(model->CellText(r, c.logical));
        if (!dataFile) {
          // The loop's r is a row of the table, while a model index counts visible rows, hence the
          // conversion.
          const QModelIndex index = model->index(model->VisibleRowOf(r), c.logical);
          const QStringList pictures = model->data(index, TGridModel::PicturesRole).toStringList();
          // A cell with pictures gives up its text for a tag: pictures "a" and "b" become
          // "#imagea;b".
          cells.emplace_back(pictures.isEmpty() ? kept : "#image" + StrToUTF8(pictures.join(QLatin1Char(';'))));
          continue;
        }
        const std::string raw = c.tableColumn < 0 ? std::string() : std::string(source->GetU(r, c.tableColumn));
        // Adds up the raw table value rather than the displayed text, under the view's column
        // position. The unit and density looked up for this row go along with it.
        if (summing && c.sumRow >= 0)
          sums.AddValue(registry, raw, unit, id, kind, c.field == "voc" ? 1 : 0, c.sumRow, c.field,
                        StrToFloatAny(QString::fromStdString(density), 0));
        std::string text = kept;
        // Symbols for "ghs" and "adr" depend on the application settings, and with the setting off
        // those columns keep the grid's text. Components in "sl" always take this path, using the
        // list loaded above when the language differs.
        if ((c.field == "ghs" && setting.GHSSymbol) || (c.field == "adr" && setting.ADRSymbol) || c.field == "sl") {
          text = GHSADRImageTags(registry, raw, c.field, kept, language, components, kind, id);
        } else if (c.field == "bl") {
          // This field takes two steps: its value is resolved to text in the report's language
          // first, and that text, not the grid's, is then handed on for the image tags.
          const std::string lines = ResolveCellText(registry, TVariant(raw), language, table, kind, c.field, c.logical, id);
          text = GHSADRImageTags(registry, raw, c.field, lines, language, components, kind, id);
        } else if (std::find(std::begin(kResolved), std::end(kResolved), c.field) != std::end(kResolved)) {
          text = ResolveCellText(registry, source->GetVariant(r, c.tableColumn), language, table, kind, c.field,
                                 c.logical, id);
        }
        cells.emplace_back(std::move(text));
      }
      rows.push_back(std::move(cells));
    }
  }

  TTreeReportTables out;
  out.rows = TSQLTolvaTableDB::CreateForRows(std::move(names), ids, rows);
  if (sums.HasSums()) {
    // One column for each entry of the view, including those the grid hides, so the footer's
    // columns need not line up with the report's.
    std::vector<std::string> sumNames;
    for (const auto& item : *request.view) sumNames.push_back(item.FieldName);
    std::vector<std::vector<std::optional<std::string>>> footer;
    std::vector<std::int64_t> footerIds;
    for (bool kilograms : {true, false}) {
      // A unit without sums gets no footer row. Ids follow the rows really added, so with litres
      // alone that row has id 1, and with both kilograms is 1 and litres 2.
      if (kilograms ? !sums.HasKilograms : !sums.HasLitres) continue;
      std::vector<std::optional<std::string>> cells;
      for (auto& t : sums.FooterTexts(
               registry, kilograms ? TSumarizationRecord::TSumUnit::Kilograms : TSumarizationRecord::TSumUnit::Litres,
               2, language)) cells.emplace_back(std::move(t));
      footer.push_back(std::move(cells));
      footerIds.push_back(static_cast<std::int64_t>(footer.size()));
    }
    out.sums = TSQLTolvaTableDB::CreateForRows(std::move(sumNames), footerIds, footer);
  } else {
    out.sums = TSQLTolvaTableDB::CreateEmpty();
  }
  return out;
}
