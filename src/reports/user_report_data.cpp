// The run of a user report: filter, read, show as text, sum, sort, lay out.
#include "reports/user_report_data.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <algorithm>
#include <boost/json.hpp>
#include <map>
#include <numeric>
#include <unordered_map>

#include "foundation/json_list_texts.h"
#include "foundation/list_column_texts.h"
#include "foundation/text_arrays.h"
#include "foundation/text_conversion.h"
#include "records/cell_texts.h"
#include "records/item_amounts.h"
#include "records/item_info.h"
#include "records/user_report_rows.h"
#include "records/view_queries.h"
#include "reporting/key_value_lists.h"
#include "reporting/preview.h"
#include "reporting/user_report_sources.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/columns_info.h"
#include "store/register_files.h"
#include "store/result_table.h"
#include "ui/grid/grid_compare.h"
#include "ui/grid/list_sums.h"

namespace {

// The order is fixed: UserReportReadFields puts "id" in front, so these land in columns 1 to 5 of
// the rows read, and UserReportPasses and UserReportRowCells address them by those numbers.
// "items" is column 4 and "aou" is column 5. A field added or moved here shifts the numbers there,
// as well as those of the unit and the density.
constexpr const char* kUserReportFilterFields[] = {"h", "p", "class", "items", "aou"};

// Resolves the empty language to the data language up front. BuildUserReportTables later compares
// the result with the state's language to decide whether component names must be fetched, so an
// unresolved empty string would look like a foreign language there.
std::string UserReportLanguageOf(TAllData& registry, const std::string& language) {
  return language.empty() ? registry.State().GetLanguage() : language;
}

// The fallback stands in whenever the lookup gives an empty text, so titles and captions made here
// are not blank for want of a translation.
std::string UserReportTranslation(TAllData& registry, const char* key, const std::string& language,
                                  const char* fallback) {
  const std::string text = TranslationIn(registry, key, language);
  return text.empty() ? std::string(fallback) : text;
}

// The stored field a view field is read from ("rsp" from "aou" …).
std::string UserReportSourceField(const std::string& field) {
  // A field for which the split names no stored field is taken as stored under its own name.
  // Callers also use the result to recognise a family of columns: whatever is read from "aou" is
  // treated as workplace amounts.
  const TComputedColumns split = SplitComputedColumns({field});
  return split.Fields.empty() ? field : split.Fields.front();
}

using TUserReportComponentNames = std::unordered_map<std::int64_t, TItemInfoRecord>;

// The names of every component of the passing rows in the language, in one read.
TUserReportComponentNames FetchUserReportComponentNames(TAllData& registry, const TSQLTolvaTableDB& rows,
                                                        int itemsColumn, const std::vector<bool>& passes,
                                                        const std::string& language) {
  std::map<std::int64_t, std::int32_t> wanted;  // id -> name kind (3 asks for the info name)
  for (int r = 1; r <= rows.RowCount(); ++r) {
    // The flags are 1-based like the rows. Components of rows that were filtered out are not asked
    // for.
    if (!passes[static_cast<std::size_t>(r)]) continue;
    TItemInfoRecords own;
    LoadItemInfoRecords(registry, own, rows.GetU(r, itemsColumn), 0, TDuplicates::Keep, std::string());
    // Ids of zero or below are left out. A component met in several rows keeps the higher kind:
    // kinds 1, 3 and 0 for the same id give 0, then 3, then 3, so one row that wants the info name
    // is enough to ask for it.
    for (const TItemInfoRecord& item : own)
      if (item.ID > 0) wanted[item.ID] = std::max(wanted[item.ID], item.NameKind == 3 ? 3 : 0);
  }
  TUserReportComponentNames out;
  if (wanted.empty()) return out;
  boost::json::array composition;
  // The wanted ids are written as one made-up composition, so a single load covers them all,
  // however many rows they came from.
  for (const auto& [id, kind] : wanted) composition.push_back(boost::json::array{id, "0", kind});
  TItemInfoRecords all;
  LoadItemInfoRecords(registry, all, boost::json::serialize(composition), 1, TDuplicates::Skip, language);
  for (TItemInfoRecord& item : all) out[item.ID] = std::move(item);
  return out;
}

// A row's composition as the lists show it, with the names read ahead.
std::string UserReportCompositionText(TAllData& registry, std::string_view composition,
                                      const TUserReportComponentNames& names) {
  // The row's own records give the order, the concentrations and the name kinds. Only the names
  // are replaced by those read ahead in FetchUserReportComponentNames.
  TItemInfoRecords own;
  LoadItemInfoRecords(registry, own, composition, 0, TDuplicates::Keep, std::string());
  for (TItemInfoRecord& item : own) {
    const auto found = names.find(item.ID);
    // A component without a fetched record keeps the names it was loaded with.
    if (found == names.end()) continue;
    item.Names = found->second.Names;
    item.InfoName = found->second.InfoName;
    // Kind 3 needs the info name, kinds 0 to 2 need the name at that index, and any other kind
    // counts as unnamed. The range test has to stand before the index into Names. Kind 2 with an
    // empty Names[2] falls back to kind 0.
    const bool named = item.NameKind == 3 ? !item.InfoName.empty()
                                          : item.NameKind >= 0 && item.NameKind <= 2 &&
                                                !item.Names[static_cast<std::size_t>(item.NameKind)].empty();
    if (!named) item.NameKind = 0;
  }
  return StrToUTF8(ItemInfosToText(own, TConcentration::With));
}

// The entries of one workplace in a product's workplace amounts; all of
// them when no workplace is given.
std::string UserReportWorkplaceAmounts(std::string_view aou, const std::string& workplace) {
  if (workplace.empty()) return std::string(aou);
  double wanted = 0;
  // A workplace that is not a number cannot be matched, so the amounts are returned unfiltered, as
  // they are for an empty workplace.
  if (!TryUTF8ToFloatAny(workplace, wanted)) return std::string(aou);
  boost::json::array kept;
  for (const auto& entry : JSON2DToTexts(aou)) {
    double id = 0;
    // The first value of an entry is its workplace id. Ids are compared as numbers, so "5" and
    // "5.0" are the same workplace. For workplace 5 the entries [["3","10"],["5","2"]] shrink to
    // [["5","2"]]; without a match the result is an empty JSON array.
    if (entry.empty() || !TryUTF8ToFloatAny(entry[0], id) || id != wanted) continue;
    boost::json::array values;
    for (const auto& value : entry) values.emplace_back(value);
    kept.push_back(std::move(values));
  }
  return boost::json::serialize(kept);
}

}  // namespace

TColViewItems UserReportColumns(TAllData& registry, std::int64_t viewId, const std::string& language,
                                TUserReportScope scope) {
  const bool allFiles = scope == TUserReportScope::AllFiles;
  TColViewItems columns;
  TBasicData* views = registry.GetObject(ldView);
  // Each early return gives an empty list, also for all files: the file column is not added to a
  // view that has no columns of its own. Callers take an empty list as "no such view".
  if (!views || viewId <= 0) return columns;
  const auto cols = StoredViewColumns(*views, viewId);
  if (!cols) return columns;
  columns = ParseViewColumns(*cols);
  const std::string lang = UserReportLanguageOf(registry, language);
  TColumnsInfo defs = registry.LoadColumns("table", lang);
  const TColumnsInfo aoui = registry.LoadColumns("aoui", lang);
  for (auto& column : columns) {
    // The caption stored with the view wins, then the one from the table definitions, then the one
    // from the workplace definitions; the loops stop as soon as the caption is filled. Entry 0 of
    // the definitions is skipped. A field found in neither keeps an empty caption, and the pick
    // list then shows its field name.
    for (std::size_t i = 1; i < defs.size() && column.Caption.empty(); ++i)
      if (defs[i].FieldName == column.FieldName) column.Caption = defs[i].Caption;
    for (std::size_t i = 1; i < aoui.size() && column.Caption.empty(); ++i)
      if (aoui[i].FieldName == column.FieldName) column.Caption = aoui[i].Caption;
  }
  if (allFiles) {
    TColViewItem file;
    file.Caption = UserReportTranslation(registry, "btn_file", lang, "Soubor");
    file.FieldName = "file";
    file.Width = 100;
    // The file column has to stay last: BuildUserReportTables leaves it out of the read by taking
    // one off the column count, and adds its text after the view's cells.
    columns.push_back(std::move(file));
  }
  return columns;
}

int PrepareViewColumnList(TAllData& registry, std::int64_t viewId, const std::string& language) {
  const TColViewItems columns = UserReportColumns(registry, viewId, language, TUserReportScope::OneFile);
  reporting::TKeyValueRows rows;
  for (std::size_t i = 0; i < columns.size(); ++i)
    rows.emplace_back(std::to_string(i), columns[i].Caption.empty() ? columns[i].FieldName : columns[i].Caption);
  return reporting::WriteKeyValueList(registry, rows, reporting::KeyValueListTitle(registry, "edt_sort", language),
                                      language);
}

namespace {

// What the cells of one report row are made from.
struct TUserReportCells {
  // Keeps references to the run and the columns, so both must outlive it. BuildUserReportTables
  // makes one for each table and fills in the other members before the first row is built.
  TUserReportCells(TAllData& reg, const TUserReportRun& report, const TColViewItems& view)
      : registry(reg), run(report), columns(view) {}
  TAllData& registry;
  const TUserReportRun& run;
  const TColViewItems& columns;
  std::size_t viewCount = 0;
  std::size_t firstView = 0;  // the rows' column of the view's first field
  TBasicData* items = nullptr;
  LoadData table = ldNone;
  std::string language;
  std::size_t compositionColumn = 0;  // viewCount when the view shows no composition
  // When false, the composition goes through ResolveCellText like other fields, and componentNames
  // stays empty.
  bool namesFetched = false;
  TUserReportComponentNames componentNames;
  std::vector<bool> decimalColumn;
  TDisplayTextCache cache;
};

// One read: the filter fields, the unit and density, the view's stored fields.
std::vector<std::string> UserReportReadFields(const TColViewItems& columns, std::size_t viewCount) {
  // The layout of a read row: 0 is the id, 1 to 5 the filter fields, 6 the unit, 7 the density,
  // and the view's fields start at 8. A field that is both filtered on and shown is read twice,
  // which keeps the view's part in step with its columns.
  std::vector<std::string> fields = {"id"};
  for (const char* f : kUserReportFilterFields) fields.emplace_back(f);
  fields.emplace_back("jn");
  fields.emplace_back("hustota");
  for (std::size_t c = 0; c < viewCount; ++c) fields.push_back(UserReportSourceField(columns[c].FieldName));
  return fields;
}

// Which rows (1-based) pass the run's filters.
std::vector<bool> UserReportPasses(const TSQLTolvaTableDB& rows, const TUserReportRun& run,
                                   const reporting::TRegulatedMarks& marks) {
  // One slot more than there are rows, so that a row number can be used directly; slot 0 is not
  // used.
  std::vector<bool> passes(static_cast<std::size_t>(rows.RowCount()) + 1, false);
  for (int r = 1; r <= rows.RowCount(); ++r) {
    // The product takes column 5 (aou) before column 4 (items), which differs from the read order.
    const reporting::TUserReportProduct product{rows.GetU(r, 1), rows.GetU(r, 2), rows.GetU(r, 3), rows.GetU(r, 5),
                                                rows.GetU(r, 4)};
    passes[static_cast<std::size_t>(r)] = reporting::RowPassesFilters(product, run.filters, marks);
  }
  return passes;
}

// Decimal fields (package size, density) are shown with the program's separator.
std::vector<bool> UserReportDecimalColumns(TAllData& registry, const TColViewItems& columns, std::size_t viewCount) {
  // A column without a definition stays false and is shown through ResolveCellText.
  std::vector<bool> decimalColumn(viewCount, false);
  const TColumnsInfo definitions = registry.LoadColumns("table", registry.State().GetLanguage());
  for (std::size_t c = 0; c < viewCount; ++c)
    for (const TColumnInfo& d : definitions)
      if (d.FieldName == columns[c].FieldName)
        decimalColumn[c] = ColumnTypeOf(d) == TColumnType::Decimal || ColumnTypeOf(d) == TColumnType::Range;
  return decimalColumn;
}

// The shown cells of row r, its stored values (the sort keys) in raw; the sums take its amounts.
std::vector<std::optional<std::string>> UserReportRowCells(TUserReportCells& in, const TSQLTolvaTableDB& rows, int r,
                                                           TSumarizationRecord& sums, std::vector<std::string>& raw) {
  std::int64_t id = 0;
  TryTextToInt64(rows.GetU(r, 0), id);
  const std::string unit(rows.GetU(r, 6));
  const double density = StrToFloatAny(QString::fromUtf8(rows.GetU(r, 7).data(), static_cast<int>(rows.GetU(r, 7).size())), 0);
  std::vector<std::optional<std::string>> row;
  for (std::size_t c = 0; c < in.viewCount; ++c) {
    const int column = static_cast<int>(in.firstView + c);
    const std::string& field = in.columns[c].FieldName;
    // A workplace's sheet shows and sums that workplace's amounts only.
    const bool amounts = !in.run.workplace.empty() && UserReportSourceField(field) == "aou";
    // For a workplace run the narrowed amounts are used for the sum, the sort key and the shown
    // text alike, so the three agree.
    const std::string value =
        amounts ? UserReportWorkplaceAmounts(rows.GetU(r, column), in.run.workplace) : std::string(rows.GetU(r, column));
    // The "voc" column is summed with mode 1 whatever the user chose; other columns follow the
    // run's total mode. The column's position tells the sums where the amount belongs.
    if (in.columns[c].Sum)
      sums.AddValue(in.registry, value, unit, id, in.table, field == "voc" ? 1 : in.run.totalMode, static_cast<int>(c),
                    field, density);
    // Each view column adds a key, sorted by or not, so that a sort column's number indexes the
    // keys directly.
    raw.push_back(value);
    if (in.namesFetched && c == in.compositionColumn)
      row.emplace_back(UserReportCompositionText(in.registry, rows.GetU(r, 4), in.componentNames));
    else if (in.decimalColumn[c])
      row.emplace_back(DisplayDecimalText(in.registry, std::string(rows.GetU(r, column))));
    else
      row.emplace_back(ResolveCellText(in.registry, amounts ? TVariant(value) : rows.GetVariant(r, column), in.language,
                                       in.items, in.table, field, static_cast<int>(c), id, &in.cache));
  }
  return row;
}

// The rows sorted by the stored values with the column's compare routine.
std::unique_ptr<TSQLTolvaTableDB> SortedUserReportRows(const TUserReportRun& run, const TColViewItems& columns,
                                                       const std::vector<std::string>& names,
                                                       std::vector<std::vector<std::optional<std::string>>>& cells,
                                                       const std::vector<std::vector<std::string>>& sortKeys) {
  std::vector<std::size_t> order(cells.size());
  std::iota(order.begin(), order.end(), 0);
  // Any position outside the columns, -1 included, leaves the rows in the table's order.
  if (run.sortColumn >= 0 && static_cast<std::size_t>(run.sortColumn) < columns.size()) {
    const std::size_t sc = static_cast<std::size_t>(run.sortColumn);
    const TTextCompare compare = GetCompareFunc(columns[sc].SortType);
    // Descending order turns the test round instead of reversing the result, so rows with equal
    // keys keep the table's order in both directions. Numeric keys 2, 1, 2 sorted descending give
    // rows 0, 2, 1.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const int result = compare(sortKeys[a][sc], sortKeys[b][sc]);
      return run.direction == 0 ? result < 0 : result > 0;
    });
  }
  std::vector<std::vector<std::optional<std::string>>> sorted;
  std::vector<std::int64_t> ids;
  for (std::size_t i : order) {
    // The cells are moved out, so the caller's rows are spent afterwards. Ids are given anew from
    // 1 in the sorted order.
    sorted.push_back(std::move(cells[i]));
    ids.push_back(static_cast<std::int64_t>(ids.size()) + 1);
  }
  if (sorted.empty()) return TSQLTolvaTableDB::CreateEmpty();
  return TSQLTolvaTableDB::CreateForRows(names, ids, sorted);
}

// The sums' footer: a line for kilograms and one for litres, where there are any.
std::unique_ptr<TSQLTolvaTableDB> UserReportSumRows(TAllData& registry, const TUserReportRun& run,
                                                    TSumarizationRecord& sums, const std::string& language,
                                                    const std::vector<std::string>& names) {
  if (!sums.HasSums()) return TSQLTolvaTableDB::CreateEmpty();
  std::vector<std::vector<std::optional<std::string>>> footer;
  std::vector<std::int64_t> footerIds;
  using TSumUnit = TSumarizationRecord::TSumUnit;
  for (TSumUnit unit : {TSumUnit::Kilograms, TSumUnit::Litres}) {
    if (unit == TSumUnit::Kilograms ? !sums.HasKilograms : !sums.HasLitres) continue;
    std::vector<std::optional<std::string>> line;
    // A line with fewer texts than there are columns is filled up with blanks, so that every
    // footer line has one cell per name.
    for (auto& t : sums.FooterTexts(registry, unit, run.rounding, language)) line.emplace_back(std::move(t));
    while (line.size() < names.size()) line.emplace_back(std::string(" "));
    footer.push_back(std::move(line));
    footerIds.push_back(2);
  }
  return TSQLTolvaTableDB::CreateForRows(names, footerIds, footer);
}

}  // namespace

// Runs one table: the view's columns are resolved, all needed fields read at once, the filters
// applied, then each passing row turned into cells while its amounts go into sums. Sorting comes
// last and works on the stored values. The sums belong to the caller and are not cleared here, so
// the footer covers everything collected since the last clear.
TUserReportTables BuildUserReportTables(TAllData& registry, const TUserReportRun& run,
                                        const reporting::TRegulatedMarks& marks, TSumarizationRecord& sums,
                                        TUserReportScope scope, LoadData table) {
  const bool allFiles = scope == TUserReportScope::AllFiles;
  TUserReportTables out;
  // Empty tables are set first, so the early returns below hand back valid pointers with no rows.
  out.rows = TSQLTolvaTableDB::CreateEmpty();
  out.sums = TSQLTolvaTableDB::CreateEmpty();
  TBasicData* items = registry.GetObject(table);
  if (!items) return out;
  const std::string language = UserReportLanguageOf(registry, run.language);
  const TColViewItems columns = UserReportColumns(registry, run.viewId, language, scope);
  // Leaves out the trailing file column. The count is unsigned and wraps when there are no
  // columns, so the empty test below must come before its first use.
  const std::size_t viewCount = allFiles ? columns.size() - 1 : columns.size();
  if (columns.empty()) return out;
  const std::vector<std::string> fields = UserReportReadFields(columns, viewCount);
  const auto rows = UserReportItemRows(*items, fields);
  if (rows->RowCount() == 0) return out;
  // Only the first table with rows sets the sums up; a later table finds them filled and adds to
  // them.
  if (sums.Rows.empty())
    sums.Init(columns);
  const std::vector<bool> passes = UserReportPasses(*rows, run, marks);
  TUserReportCells in(registry, run, columns);
  in.viewCount = viewCount;
  // With a view of 4 fields, 12 fields are read and the view starts at column 8.
  in.firstView = fields.size() - viewCount;
  in.items = items;
  in.table = table;
  in.language = language;
  // In another language the components' names come from the service: read
  // once for all passing rows, not once per row.
  in.compositionColumn = viewCount;
  for (std::size_t c = 0; c < viewCount; ++c)
    if (columns[c].FieldName == "sl") in.compositionColumn = c;
  in.namesFetched = in.compositionColumn < viewCount && language != registry.State().GetLanguage();
  if (in.namesFetched) in.componentNames = FetchUserReportComponentNames(registry, *rows, 4, passes, language);
  in.decimalColumn = UserReportDecimalColumns(registry, columns, viewCount);

  const std::string fileText = allFiles ? reporting::UserReportFileText(registry, table) : std::string();
  std::vector<std::vector<std::optional<std::string>>> cells;
  std::vector<std::vector<std::string>> sortKeys;
  for (int r = 1; r <= rows->RowCount(); ++r) {
    if (!passes[static_cast<std::size_t>(r)]) continue;
    std::vector<std::string> raw;
    std::vector<std::optional<std::string>> row = UserReportRowCells(in, *rows, r, sums, raw);
    // The file text goes into the keys as well, so keys and cells both have one entry per column.
    if (allFiles) {
      row.emplace_back(fileText);
      raw.push_back(fileText);
    }
    cells.push_back(std::move(row));
    sortKeys.push_back(std::move(raw));
  }
  const auto& setting = registry.State().AppSetting;
  out.pictureRow = std::any_of(columns.begin(), columns.end(), [&](const TColViewItem& c) {
    return (setting.GHSSymbol && c.FieldName == "ghs") || (setting.ADRSymbol && UserReportSourceField(c.FieldName) == "adr");
  });
  std::vector<std::string> names;
  for (const auto& c : columns) names.push_back(c.FieldName);
  out.rows = SortedUserReportRows(run, columns, names, cells, sortKeys);
  out.sums = UserReportSumRows(registry, run, sums, language, names);
  return out;
}

// Calls BuildUserReportTables for one table after another with the same sums, then joins the
// parts. Rows are not sorted across files.
TUserReportTables BuildUserReportOverTables(TAllData& registry, const TUserReportRun& run,
                                            const reporting::TRegulatedMarks& marks,
                                            const std::vector<LoadData>& tables, TUserReportScope scope) {
  TSumarizationRecord sums;
  TUserReportTables out;
  out.sums = TSQLTolvaTableDB::CreateEmpty();
  std::vector<std::unique_ptr<TSQLTolvaTableDB>> parts;
  for (LoadData table : tables) {
    TUserReportTables one = BuildUserReportTables(registry, run, marks, sums, scope, table);
    out.pictureRow = out.pictureRow || one.pictureRow;
    // The sums run on over the files: the latest collected stay when a later file adds no rows.
    if (one.sums && one.sums->RowCount() > 0) out.sums = std::move(one.sums);
    if (one.rows && one.rows->RowCount() > 0) parts.push_back(std::move(one.rows));
  }
  std::vector<std::string> names;
  for (const auto& c : UserReportColumns(registry, run.viewId, run.language, scope)) names.push_back(c.FieldName);
  std::vector<std::vector<std::optional<std::string>>> cells;
  std::vector<std::int64_t> ids;
  for (const auto& part : parts)
    for (int r = 1; r <= part->RowCount(); ++r) {
      std::vector<std::optional<std::string>> row;
      for (const auto& name : names) {
        // Columns are found by name in each part; one that a part lacks gives an empty text.
        const int column = part->FieldIndex(name);
        row.emplace_back(column < 0 ? std::string() : std::string(part->GetU(r, column)));
      }
      cells.push_back(std::move(row));
      // Each part numbers its rows from 1, so the joined rows get new ids: parts of 3 and 2 rows
      // become 1 to 5.
      ids.push_back(static_cast<std::int64_t>(ids.size()) + 1);
    }
  out.rows = cells.empty() ? TSQLTolvaTableDB::CreateEmpty() : TSQLTolvaTableDB::CreateForRows(names, ids, cells);
  return out;
}

void SetUserReportLayout(reporting::TPreview& preview, TAllData& registry, const TColViewItems& columns,
                         TUserReportScope scope, const std::string& definitionName,
                         const reporting::TReportRecords& filters, const std::string& language,
                         const std::string& fileDisplayName) {
  const bool allFiles = scope == TUserReportScope::AllFiles;
  const std::string lang = UserReportLanguageOf(registry, language);
  preview.Title = allFiles ? UserReportTranslation(registry, "chck_allfiles", lang, "Report ze všech otevřených souborů")
                           : UserReportTranslation(registry, "btn_file", lang, "Soubor") + ": " + fileDisplayName;
  if (definitionName.empty()) {
    const TColumnsInfo defs = registry.LoadColumns("table", lang);
    std::string description;
    for (const auto& filter : filters) {
      // The filter's key stands in when no definition with a caption matches it.
      std::string caption = filter.FilterKey;
      for (std::size_t i = 1; i < defs.size(); ++i)
        if (defs[i].FieldName == filter.FilterKey && !defs[i].Caption.empty()) caption = defs[i].Caption;
      caption = StrToUTF8(QString::fromStdString(caption).toLower());
      // A negated filter shows only the word for "no" in place of its chosen texts: the caption "H
      // věty" gives "h věty: ne".
      const std::string shown = filter.Negate ? UserReportTranslation(registry, "no", lang, "ne") : filter.DisplayText;
      description += (description.empty() ? "" : ", ") + caption + ": " + shown;
    }
    preview.Subtitle = reporting::WrapAfterCommas(description, 60);
  } else {
    preview.Subtitle = definitionName;
  }
  int orientation = 0;
  const int perPage = preview.ColumnsPerPage(static_cast<int>(columns.size()), orientation, false);
  const QFont screen = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  const QFontMetrics metrics(screen);
  const auto& setting = registry.State().AppSetting;
  std::vector<int> widths;
  std::vector<int> alignments;
  for (const auto& column : columns) {
    int width = column.Width;
    const QString caption = QString::fromStdString(column.Caption);
    // A caption without a space cannot wrap between words, so the column is made at least as wide
    // as the text plus 12 pixels: a width of 40 under a caption of 70 becomes 82. Captions with
    // spaces keep the stored width.
    if (!caption.contains(QLatin1Char(' '))) width = std::max(width, metrics.horizontalAdvance(caption) + 12);
    // Columns that show pictures instead of text get double the width, after the caption has been
    // allowed for.
    if ((column.FieldName == "adr" && setting.ADRSymbol) || (column.FieldName == "ghs" && setting.GHSSymbol)) width *= 2;
    widths.push_back(width);
    alignments.push_back(column.Alignment);
  }
  preview.WidthPercents = reporting::PagePercentWidths(widths, perPage);
  preview.ColumnAlignments = alignments;
}
