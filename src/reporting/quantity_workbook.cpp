// The quantity workbook of a data file and its import.
#include "reporting/quantity_workbook.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>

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

struct QuantityProduct {
  std::string prodId, name, unit, size;
};

// One product at one workplace; the amounts in the order of the columns
// rsp .. prmn_ks.
struct QuantityRow {
  std::size_t product;
  std::array<double, 6> amounts;
};

struct QuantityWorkplace {
  std::string id;
  std::string name;
  std::vector<QuantityRow> rows;
};

struct QuantityData {
  std::vector<QuantityProduct> products;
  std::vector<QuantityWorkplace> places;
};

// The number the cells got when the rows went through JSON text: shortest
// form written, read back by a parser that may miss the last bit. Nothing
// when the text does not read back (such a row was left out). One writer and
// reader for all numbers, no allocation.
class JsonRoundTrip {
 public:
  std::optional<double> operator()(double d) {
    if (d == std::trunc(d) && d >= 0 && d < 1e15 && !std::signbit(d)) return d;  // read back exactly
    const json::value in(d);
    writer_.reset(&in);
    char text[64];
    const std::string_view written = writer_.read(text, sizeof text);
    if (!writer_.done()) return std::nullopt;
    reader_.reset();
    boost::system::error_code ec;
    reader_.write(written, ec);
    if (ec) return std::nullopt;
    const json::value out = reader_.release();
    if (!out.is_number()) return std::nullopt;
    return out.to_number<double>();
  }

 private:
  json::serializer writer_;
  json::parser reader_;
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
QuantityData CollectWorkplaces(const TFileExport& file) {
  QuantityData data;
  auto& places = data.places;
  std::map<std::string, std::size_t> index;
  for (const auto& rec : file.Aou) {
    const std::string id = std::to_string(rec.ID);
    if (index.contains(id)) continue;
    boost::system::error_code ec;
    const json::value value = json::parse(rec.Data, ec);
    std::string name = !ec && value.is_object() ? QuantityField(value.as_object(), "aou") : std::string();
    if (name.empty()) name = id;
    index[id] = places.size();
    places.push_back({id, std::move(name), {}});
  }
  // One parser and one buffer for all records: a record's values are
  // dropped before the next one is read.
  std::vector<unsigned char> buffer(64 * 1024);
  json::monotonic_resource memory(buffer.data(), buffer.size());
  json::parser parser;
  JsonRoundTrip roundTrip;
  for (const auto& product : file.Rows) {
    parser.reset();  // a failed record's values go before their memory
    memory.release();
    parser.reset(&memory);
    boost::system::error_code ec;
    parser.write(product.Data, ec);
    if (ec) continue;
    const json::value value = parser.release();
    if (!value.is_object()) continue;
    const auto& o = value.as_object();
    const auto* aou = o.if_contains("aou");
    if (!aou || !aou->is_array()) continue;
    bool added = false;
    const std::size_t productIndex = data.products.size();
    QuantityProduct info{QuantityField(o, "prod_id"), QuantityField(o, "nazev_prod"), QuantityField(o, "jn"),
                         QuantityField(o, "baleni")};
    for (const auto& entry : aou->as_array()) {
      const auto* cells = entry.if_array();
      if (!cells || cells->empty()) continue;
      const auto place = index.find(QuantityValueText(cells->at(0)));
      if (place == index.end()) continue;
      const auto cell = [&](std::size_t i) { return i < cells->size() ? QuantityValueText((*cells)[i]) : std::string(); };
      const auto amounts = StockRowAmounts(cell(1), cell(2), cell(3), info.size, info.unit);
      QuantityRow row{productIndex, {}};
      bool readable = true;
      for (std::size_t i = 0; i < amounts.size() && readable; ++i) {
        const auto number = roundTrip(amounts[i]);
        readable = number.has_value();
        if (readable) row.amounts[i] = *number;
      }
      if (!readable) continue;
      places[place->second].rows.push_back(row);
      added = true;
    }
    if (added) data.products.push_back(std::move(info));
  }
  parser.reset();
  return data;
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

void FillQuantitySheet(workbook::Sheet& sheet, const TFileExport& file, const QuantityWorkplace& place,
                       const std::vector<QuantityProduct>& products) {
  sheet.setText(1, 1, file.FileName);
  sheet.setText(2, 1, place.name);
  for (int c = 0; c < kQuantityFieldCount; ++c) sheet.setText(kQuantityHeaderRow, c + 1, kQuantityFields[c]);
  sheet.setText(kQuantityHeaderRow, kQuantityKeyColumn,
                json::serialize(json::object{{"t", file.RemoteFileName}, {"aou", place.id}}));
  int r = kQuantityHeaderRow + 1;
  for (const auto& row : place.rows) {
    const QuantityProduct& product = products[row.product];
    if (!product.prodId.empty()) sheet.setText(r, 1, product.prodId);
    if (!product.name.empty()) sheet.setText(r, 2, product.name);
    for (int c = 2; c < 8; ++c) sheet.setNumber(r, c + 1, row.amounts[c - 2]);
    const std::string* texts[] = {&product.unit, &product.size};
    for (int c = 8; c < kQuantityFieldCount; ++c) {
      const std::string& text = *texts[c - 8];
      double number = 0;
      if (TryUTF8ToFloatAny(text, number))
        sheet.setNumber(r, c + 1, number);
      else if (!text.empty())
        sheet.setText(r, c + 1, text);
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
  const QuantityData data = CollectWorkplaces(file);
  for (const auto& place : data.places) {
    if (books.empty() || perWorkplace) {
      books.emplace_back();
      books.back().properties().title = file.FileName;
      if (suffixes) suffixes->push_back(perWorkplace ? "_" + ReplaceInvalidFileChars(place.name, '_') : "");
    }
    workbook::Workbook& book = books.back();
    FillQuantitySheet(book.addSheet(QuantitySheetName(book, place.name)), file, place, data.products);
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
