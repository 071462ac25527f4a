// The quantity workbook of a data file and its import.
#include "reporting/quantity_workbook.h"

#include <filesystem>
#include <map>

#include <boost/json.hpp>

#include "foundation/files_folders.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "reporting/lookup_list_rows.h"
#include "workbook/xlsx_reader.h"
#include "workbook/xlsx_writer.h"

namespace reporting {
namespace json = boost::json;

namespace {

constexpr const char* kQuantityFields[] = {"prod_id", "nazev_prod", "rsp", "rsp_ks", "skl",
                                           "skl_ks",  "prmn",       "prmn_ks", "jn", "baleni"};
constexpr int kQuantityFieldCount = 10;

struct QuantityWorkplace {
  std::string id;
  std::string name;
  std::vector<std::string> rows;  // stock rows as JSON texts
};

std::string QuantityValueText(const json::value& v) {
  if (v.is_string()) return std::string(v.as_string());
  if (v.is_null()) return {};
  return json::serialize(v);
}

std::string QuantityField(const json::object& o, std::string_view name) {
  const auto* v = o.if_contains(name);
  return v ? QuantityValueText(*v) : std::string();
}

// The workplaces in the order of "Aou", each once, with the products at it.
std::vector<QuantityWorkplace> CollectWorkplaces(const TFileExport& file) {
  std::vector<QuantityWorkplace> places;
  std::map<std::string, std::size_t> index;
  for (const auto& rec : file.Aou) {
    const std::string id = std::to_string(rec.ID);
    if (index.contains(id)) continue;
    boost::system::error_code ec;
    const json::value data = json::parse(rec.Data, ec);
    std::string name = !ec && data.is_object() ? QuantityField(data.as_object(), "aou") : std::string();
    if (name.empty()) name = id;
    index[id] = places.size();
    places.push_back({id, std::move(name), {}});
  }
  for (const auto& product : file.Rows) {
    boost::system::error_code ec;
    const json::value data = json::parse(product.Data, ec);
    if (ec || !data.is_object()) continue;
    const auto& o = data.as_object();
    const auto* aou = o.if_contains("aou");
    if (!aou || !aou->is_array()) continue;
    const std::string prodId = QuantityField(o, "prod_id"), name = QuantityField(o, "nazev_prod");
    const std::string size = QuantityField(o, "baleni"), unit = QuantityField(o, "jn");
    for (const auto& entry : aou->as_array()) {
      const auto* cells = entry.if_array();
      if (!cells || cells->empty()) continue;
      const auto place = index.find(QuantityValueText(cells->at(0)));
      if (place == index.end()) continue;
      std::vector<std::string> row;
      for (const auto& cell : *cells) row.push_back(QuantityValueText(cell));
      places[place->second].rows.push_back(BuildStockRowJson(row, prodId, name, size, unit));
    }
  }
  return places;
}

// A sheet name the workbook takes: invalid characters replaced, cut to 31,
// a taken name numbered.
std::string QuantitySheetName(const workbook::Workbook& book, const std::string& wanted) {
  std::string name;
  for (char c : wanted) name += std::string_view("\\/*[]:?").find(c) == std::string_view::npos ? c : '_';
  while (!name.empty() && (name.front() == '\'' || name.front() == ' ')) name.erase(0, 1);
  while (!name.empty() && (name.back() == '\'' || name.back() == ' ')) name.pop_back();
  if (name.empty()) name = "_";
  const auto cut = [](std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // whole UTF-8 characters
    return text.substr(0, end);
  };
  std::string candidate = cut(name, 31);
  for (int n = 2; !book.sheetNameProblem(candidate).empty() && n < 10000; ++n) {
    const std::string tail = " (" + std::to_string(n) + ")";
    candidate = cut(name, 31 - tail.size()) + tail;
  }
  return candidate;
}

void FillQuantitySheet(workbook::Sheet& sheet, const TFileExport& file, const QuantityWorkplace& place) {
  sheet.setText(1, 1, file.FileName);
  sheet.setText(2, 1, place.name);
  for (int c = 0; c < kQuantityFieldCount; ++c) sheet.setText(kQuantityHeaderRow, c + 1, kQuantityFields[c]);
  sheet.setText(kQuantityHeaderRow, kQuantityKeyColumn,
                json::serialize(json::object{{"t", file.RemoteFileName}, {"aou", place.id}}));
  int r = kQuantityHeaderRow + 1;
  for (const auto& text : place.rows) {
    boost::system::error_code ec;
    const json::value row = json::parse(text, ec);
    if (ec || !row.is_object()) continue;
    for (int c = 0; c < kQuantityFieldCount; ++c) {
      const auto* v = row.as_object().if_contains(kQuantityFields[c]);
      if (!v) continue;
      double number = 0;
      if (v->is_number())
        sheet.setNumber(r, c + 1, v->to_number<double>());
      else if (c >= 2 && v->is_string() && TryUTF8ToFloatAny(v->as_string(), number))
        sheet.setNumber(r, c + 1, number);
      else if (v->is_string() && !v->as_string().empty())
        sheet.setText(r, c + 1, std::string_view(v->as_string()));
    }
    ++r;
  }
}

int FindHeaderColumn(const workbook::Sheet& sheet, std::string_view name) {
  for (int c = 1; c <= kQuantityFieldCount; ++c)
    if (sheet.text(kQuantityHeaderRow, c) == name) return c;
  return -1;
}

// The workplace of a sheet of this data file; empty for any other sheet.
std::string MatchSheet(const workbook::Sheet& sheet, const std::string& remoteName) {
  boost::system::error_code ec;
  const json::value key = json::parse(sheet.text(kQuantityHeaderRow, kQuantityKeyColumn), ec);
  if (ec || !key.is_object()) return {};
  const auto* t = key.as_object().if_contains("t");
  const auto* aou = key.as_object().if_contains("aou");
  if (!t || !aou || QuantityValueText(*t) != remoteName) return {};
  return QuantityValueText(*aou);
}

}  // namespace

std::vector<workbook::Workbook> BuildQuantityWorkbooks(const TFileExport& file, bool perWorkplace,
                                                       std::vector<std::string>* suffixes) {
  if (file.Rows.empty()) throw ETolvaException(TError::Err_no_report_data, {file.FileName});
  std::vector<workbook::Workbook> books;
  for (const auto& place : CollectWorkplaces(file)) {
    if (books.empty() || perWorkplace) {
      books.emplace_back();
      books.back().properties().title = file.FileName;
      if (suffixes) suffixes->push_back(perWorkplace ? "_" + ReplaceInvalidFileChars(place.name, '_') : "");
    }
    workbook::Workbook& book = books.back();
    FillQuantitySheet(book.addSheet(QuantitySheetName(book, place.name)), file, place);
  }
  if (books.empty()) throw ETolvaException(TError::Err_no_report_data, {file.FileName});
  return books;
}

std::vector<std::string> ExportFileXlsx(TAllData& tables, LoadData items, const std::string& folder,
                                        const std::string& baseName, bool perWorkplace) {
  const TFileExport file = BuildFileExport(tables, items, false);
  std::vector<std::string> suffixes;
  const auto books = BuildQuantityWorkbooks(file, perWorkplace, &suffixes);
  std::filesystem::create_directories(folder);
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < books.size(); ++i) {
    const std::string path = (std::filesystem::path(folder) / (baseName + suffixes[i] + ".xlsx")).string();
    workbook::writeXlsxFile(books[i], path);
    paths.push_back(path);
  }
  return paths;
}

TQuantityImport ApplyQuantityWorkbook(const workbook::Workbook& book, TFileExport file, int kind,
                                      const std::string& path) {
  const std::string_view kindName = QuantityKindName(kind);
  const std::string fileName = std::filesystem::path(path).filename().string();
  bool matched = false;
  for (int s = 1; s <= book.sheetCount() && !matched; ++s) matched = !MatchSheet(book.sheet(s), file.RemoteFileName).empty();
  if (kindName.empty() || !matched) throw ETolvaException(TError::Err_invalid_importXLS, {fileName});

  TQuantityImport result;
  std::vector<bool> changed(file.Rows.size(), false);
  for (int s = 1; s <= book.sheetCount(); ++s) {
    const workbook::Sheet& sheet = book.sheet(s);
    const std::string workplace = MatchSheet(sheet, file.RemoteFileName);
    if (workplace.empty()) continue;
    const int amountColumn = FindHeaderColumn(sheet, kindName);
    const int prodColumn = FindHeaderColumn(sheet, "prod_id");
    if (amountColumn < 0 || prodColumn < 0) continue;
    for (int r = kQuantityHeaderRow + 1; r <= sheet.lastRow(); ++r) {
      const std::string prodId = sheet.text(r, prodColumn);
      if (UpdateProductAouAmount(file, prodId, workplace, sheet.text(r, amountColumn), kind)) {
        for (std::size_t i = 0; i < file.Rows.size(); ++i)
          if (file.Rows[i].IndexChar == prodId) {
            changed[i] = true;
            break;
          }
      } else {
        result.unchanged.push_back({sheet.name(), prodId, s});
      }
    }
  }
  for (bool c : changed) result.changedProducts += c;
  result.file = std::move(file);
  return result;
}

TQuantityImport ImportQuantitiesXlsx(TAllData& tables, LoadData items, const std::string& path, int kind) {
  if (QuantityKindName(kind).empty())
    throw ETolvaException(TError::Err_invalid_importXLS, {std::filesystem::path(path).filename().string()});
  const workbook::Workbook book = workbook::readXlsxFile(path);
  return ApplyQuantityWorkbook(book, BuildFileExport(tables, items, true), kind, path);
}

}  // namespace reporting
