// The report workbook of a data file.
#include "reporting/file_report_export.h"

#include <algorithm>
#include <map>

#include <boost/json.hpp>

#include "foundation/tolva_exception.h"
#include "foundation/variant.h"
#include "records/cell_texts.h"
#include "records/file_export.h"
#include "records/lookup_texts.h"
#include "reporting/preview.h"
#include "reporting/silent_export.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/table_data.h"

namespace reporting {
namespace json = boost::json;

namespace {

// Turns the products of a data file into a table of readable texts and writes it as a workbook.
// BuildFileReportRows first collects a map of field to text per product, then lays all maps out
// under one common field list, so that every row has the same width. ExportFileReport numbers
// these rows, hands them to the preview and exports that; an empty table or a failed write ends in
// an exception. The fields named here never reach the report.
constexpr std::string_view kFileReportLeftOut[] = {"datum_bl", "mark", "ghs", "sl"};

// Texts come without quotes and null as an empty text; other values keep their JSON form, so 5
// gives "5" and an empty list "[]".
std::string FileReportValueText(const json::value& v) {
  if (v.is_string()) return std::string(v.as_string());
  if (v.is_null()) return {};
  return json::serialize(v);
}

// "name: rsp, skl, prmn" per workplace entry, joined by "<br>".
std::string FileReportWorkplaces(const json::value& aou, const std::map<std::string, std::string>& names) {
  if (!aou.is_array()) return FileReportValueText(aou);
  std::vector<std::string> lines;
  for (const auto& entry : aou.as_array()) {
    const auto* cells = entry.if_array();
    // Entries that are no list, or an empty one, give no line.
    if (!cells || cells->empty()) continue;
    // A missing cell reads as empty: an entry with only an ID and "a" gives "name: a, , ".
    const auto cell = [&](std::size_t i) { return i < cells->size() ? FileReportValueText((*cells)[i]) : std::string(); };
    // An ID stored as 3 or as "3" finds the same name, as both become the text "3". An ID without
    // a name is shown itself.
    const auto name = names.find(cell(0));
    lines.push_back((name != names.end() ? name->second : cell(0)) + ": " + cell(1) + ", " + cell(2) + ", " + cell(3));
  }
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : "<br>") + line;
  return text;
}

}  // namespace

TFileReportRows BuildFileReportRows(TAllData& tables, LoadData items) {
  const TFileExport file = BuildFileExport(tables, items, TExportLanguages::All);
  std::map<std::string, std::string> workplaces;  // ID -> name, in the data language first
  const std::string language = tables.State().GetLanguage();
  // Two passes, and emplace keeps the first name of an ID: names in the data language win, those
  // of other languages only fill the gaps.
  for (bool own : {true, false})
    for (const auto& rec : file.Aou) {
      if ((rec.Lang == language) != own) continue;
      json::error_code ec;
      const json::value data = json::parse(rec.Data, ec);
      const auto* name = !ec && data.is_object() ? data.as_object().if_contains("aou") : nullptr;
      if (name) workplaces.emplace(std::to_string(rec.ID), FileReportValueText(*name));
    }

  TFileReportRows report;
  std::vector<std::map<std::string, std::string>> texts;
  TDisplayTextCache cache;
  TBasicData* table = tables.GetObject(items);
  for (const auto& product : file.Rows) {
    json::error_code ec;
    const json::value data = json::parse(product.Data, ec);
    // A product whose data is no JSON object gets no row.
    if (ec || !data.is_object()) continue;
    auto& row = texts.emplace_back();
    std::string sheet;
    for (const auto& [key, value] : data.as_object()) {
      const std::string field(key);
      if (std::find(std::begin(kFileReportLeftOut), std::end(kFileReportLeftOut), field) !=
          std::end(kFileReportLeftOut))
        continue;
      // Fields are added as they are first met over all products, so a field only the last product
      // has still gets its column.
      if (std::find(report.fields.begin(), report.fields.end(), field) == report.fields.end())
        report.fields.push_back(field);
      const std::string raw = FileReportValueText(value);
      std::string text;
      if (field == "aou") {
        text = FileReportWorkplaces(value, workplaces);
      } else if (field == "bl") {
        // Kept for the address, which is resolved after the loop because "bl" may come anywhere
        // among the fields.
        sheet = raw;
        text = ResolveIdListText(tables, raw, "bl", ldMSDS, "");
      } else {
        text = ResolveCellText(tables, TVariant(raw), language, nullptr, items, field, -1, product.ID, &cache);
      }
      // An empty list would show as "[]"; the cell stays blank instead.
      row[field] = text == "[]" ? std::string() : text;
    }
    row["url"] = sheet.empty() ? std::string()
                               : ResolveCellText(tables, TVariant(sheet), language, table, items, "url", -1,
                                                 product.ID, &cache);
  }
  // Without products the field list gets no "url" either.
  if (texts.empty()) return report;
  report.fields.push_back("url");
  // Needs a second pass, as the field list is complete only after the last product. A field the
  // product lacks becomes an empty text.
  for (const auto& row : texts) {
    auto& out = report.rows.emplace_back();
    for (const auto& field : report.fields) {
      const auto found = row.find(field);
      out.push_back(found != row.end() ? found->second : std::string());
    }
  }
  return report;
}

std::string ExportFileReport(TAllData& tables, LoadData items, TPreview& preview, const std::string& folder,
                             const std::string& baseName) {
  const TFileReportRows report = BuildFileReportRows(tables, items);
  if (report.rows.empty()) {
    // The cast gives null when the table is missing or of another type; the error then carries an
    // empty name.
    const TTableData* file = dynamic_cast<const TTableData*>(tables.GetObject(items));
    throw ETolvaException(TError::Err_no_report_data, {file ? file->FileName() : std::string()});
  }
  std::vector<std::int64_t> ids(report.rows.size());
  std::vector<std::vector<std::optional<std::string>>> cells;
  // Every cell becomes an optional with a value, so an empty text stays an empty text and is not
  // passed as missing.
  for (const auto& row : report.rows) cells.emplace_back(row.begin(), row.end());
  // Rows are numbered 1, 2, 3 in report order; these are not the products' own IDs.
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<std::int64_t>(i + 1);
  const auto rows = TSQLTolvaTableDB::CreateForRows(report.fields, ids, cells);
  preview.CreateExportPreview(*rows, report.fields);
  if (!ExportPreviewToFolder(preview, folder, baseName)) throw ETolvaException(TError::Err_invalid_name, {folder});
  std::string written, failure;
  // Both texts are read right after this call, so the callback must have run before it returns.
  ExportPreviewAs(preview, TPreviewOutput::pfExcel, {}, [&](const TSilentExportResult& result) {
    written = result.path;
    failure = result.error;
  });
  // No path means no file: the error carries the export's own text, or the folder when there is
  // none.
  if (written.empty()) throw ETolvaException(TError::Err_invalid_name, {failure.empty() ? folder : failure});
  return written;
}

}  // namespace reporting
