// The quantity workbook of a data file and its import.
#include "reporting/quantity_workbook.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include <boost/json.hpp>

#include "foundation/files_folders.h"
#include "foundation/tolva_exception.h"
#include "reporting/quantity_rows.h"
#include "workbook/row_fill.h"
#include "workbook/xlsx_reader.h"
#include "workbook/xlsx_writer.h"

namespace reporting {
namespace json = boost::json;

namespace {

// Column order of every sheet: entry i goes into column i + 1 of the header row. Entries 2 to 7
// line up with QuantityRow::amounts, and 8 and 9 with the unit and size in QuantitySheetFill::add.
// The import finds its columns by these same texts, so a renamed entry no longer matches workbooks
// already exported.
constexpr const char* kQuantityFields[] = {"prod_id", "nazev_prod", "rsp", "rsp_ks", "skl",
                                           "skl_ks",  "prmn",       "prmn_ks", "jn", "baleni"};
constexpr int kQuantityFieldCount = 10;

// A sheet name the workbook takes: invalid characters replaced, cut to 31,
// a taken name numbered.
std::string QuantitySheetName(const workbook::Workbook& book, const std::string& wanted) {
  std::string name;
  // Each invalid byte becomes one '_'. All of them are ASCII, so multi-byte UTF-8 characters pass
  // through whole.
  for (char c : wanted) name += std::string_view("\\/*[]:?").find(c) == std::string_view::npos ? c : '_';
  while (!name.empty() && (name.front() == '\'' || name.front() == ' ')) name.erase(0, 1);
  while (!name.empty() && (name.back() == '\'' || name.back() == ' ')) name.pop_back();
  if (name.empty()) name = "_";
  const auto cut = [](std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // With 30 ASCII bytes and then a two-byte character, the size is 32 and text[31] is a
    // continuation byte, so end steps back to 30 and the whole character is dropped.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // whole UTF-8 characters
    return text.substr(0, end);
  };
  std::string candidate = cut(name, 31);
  // The number's tail counts towards the 31 bytes: " (2)" takes 4, leaving 27 for the name, and "
  // (10)" leaves 26. Each try cuts the full name again, so tails don't pile up.
  for (int n = 2; !book.sheetNameProblem(candidate).empty() && n < 10000; ++n) {
    const std::string tail = " (" + std::to_string(n) + ")";
    candidate = cut(name, 31 - tail.size()) + tail;
  }
  return candidate;
}

void WriteQuantityHeader(workbook::Sheet& sheet, const TFileExport& file, const QuantityWorkplace& place) {
  sheet.setText(1, 1, file.FileName);
  sheet.setText(2, 1, place.name);
  for (int c = 0; c < kQuantityFieldCount; ++c) sheet.setText(kQuantityHeaderRow, c + 1, kQuantityFields[c]);
  // This key cell is what MatchSheet reads on import to tell the data file and the workplace. It
  // holds the workplace's id rather than its name, so the name shown in row 2 plays no part in
  // matching.
  sheet.setText(kQuantityHeaderRow, kQuantityKeyColumn,
                json::serialize(json::object{{"t", file.RemoteFileName}, {"aou", place.id}}));
}

// A workplace's sheet filled part by part, from row 5 on.
class QuantitySheetFill {
 public:
  explicit QuantitySheetFill(workbook::Sheet& sheet) : fill_(sheet) {}

  // Parts must come in the reader's order, because r_ runs on from one to the next without gaps.
  // The product numbers in the rows count from 0 within their own part, so they are looked up in
  // that part's products only.
  void add(const QuantityPart& part, std::size_t place) {
    const auto& rows = part.rows[place];
    fill_.expect(rows.size(), 2 * rows.size());  // number and name
    for (const auto& row : rows) {
      const QuantityProduct& product = part.products[row.product];
      if (!product.prodId.empty()) fill_.text(r_, 1, product.prodId);
      if (!product.name.empty()) fill_.text(r_, 2, product.name);
      // c = 2 writes amounts[0] to column 3 (rsp), and c = 7 writes amounts[5] to column 8
      // (prmn_ks).
      for (int c = 2; c < 8; ++c) fill_.number(r_, c + 1, row.amounts[c - 2]);
      const QuantityCell* cells[] = {&product.unit, &product.size};
      for (int c = 8; c < kQuantityFieldCount; ++c) {
        const QuantityCell& cell = *cells[c - 8];
        // A size "10" is written as the number 10, while a unit "ks" stays text. An empty text
        // leaves the cell unwritten.
        if (cell.number)
          fill_.number(r_, c + 1, *cell.number);
        else if (!cell.text.empty())
          fill_.text(r_, c + 1, cell.text);
      }
      ++r_;
    }
  }

 private:
  workbook::RowFill fill_;
  int r_ = kQuantityHeaderRow + 1;
};

// Gives the 1-based column of the first match, or -1. Only the first kQuantityFieldCount columns
// are searched, so columns may be reordered among themselves but not moved further right.
int FindHeaderColumn(const workbook::Sheet& sheet, std::string_view name) {
  for (int c = 1; c <= kQuantityFieldCount; ++c)
    if (sheet.text(kQuantityHeaderRow, c) == name) return c;
  return -1;
}

// The workplace of a sheet of this data file; empty for any other sheet.
std::string MatchSheet(const workbook::Sheet& sheet, const std::string& remoteName) {
  boost::system::error_code ec;
  // An empty or foreign cell gives a parse error in ec instead of an exception, and the sheet then
  // counts as not belonging to this file.
  const json::value key = json::parse(sheet.text(kQuantityHeaderRow, kQuantityKeyColumn), ec);
  if (ec || !key.is_object()) return {};
  const auto* t = key.as_object().if_contains("t");
  const auto* aou = key.as_object().if_contains("aou");
  if (!t || !aou || QuantityValueText(*t) != remoteName) return {};
  return QuantityValueText(*aou);
}

// Products are fetched from the store in runs this long, each read by helper
// threads while the next one is fetched.
constexpr std::size_t kStoreRun = 4096;

std::vector<workbook::Workbook> BuildBooks(const TFileExport& file, QuantityReader& reader, TWorkbookSplit split,
                                           std::vector<std::string>* suffixes) {
  // The reader has no parts when no products were added, since add() ignores an empty list.
  if (reader.partCount() == 0) throw ETolvaException(TError::Err_no_report_data, {file.FileName});
  std::vector<workbook::Workbook> books;
  const bool perWorkplace = split == TWorkbookSplit::PerWorkplace;
  books.reserve(perWorkplace ? reader.places().size() : 1);  // the sheets stay where they are
  std::vector<QuantitySheetFill> sheets;
  sheets.reserve(reader.places().size());
  for (const QuantityWorkplace& place : reader.places()) {
    // A single workbook is created at the first workplace and shared by the rest; otherwise each
    // workplace gets its own. The suffixes are pushed together with the books, so suffixes[i]
    // belongs to books[i].
    if (books.empty() || perWorkplace) {
      books.emplace_back();
      books.back().properties().title = file.FileName;
      if (suffixes) suffixes->push_back(perWorkplace ? "_" + ReplaceInvalidFileChars(place.name, '_') : "");
    }
    workbook::Workbook& book = books.back();
    workbook::Sheet& sheet = book.addSheet(QuantitySheetName(book, place.name));
    WriteQuantityHeader(sheet, file, place);
    sheets.emplace_back(sheet);
  }
  // The sheets fill with each part of the products while helpers read the next ones.
  for (std::size_t part = 0; part < reader.partCount(); ++part) {
    // Waits until this part is read, or reads it on this thread, and rethrows what the reading
    // threw.
    const QuantityPart& rows = reader.part(part);
    for (std::size_t p = 0; p < sheets.size(); ++p) sheets[p].add(rows, p);
  }
  // Reached with no books when the file lists no workplaces, as the loop over the places then
  // never ran.
  if (books.empty()) throw ETolvaException(TError::Err_no_report_data, {file.FileName});
  return books;
}

}  // namespace

std::vector<workbook::Workbook> BuildQuantityWorkbooks(const TFileExport& file, TWorkbookSplit split,
                                                       std::vector<std::string>* suffixes) {
  std::vector<std::string_view> products;
  products.reserve(file.Rows.size());
  // These are views into file.Rows, which the caller keeps alive until the reader is gone.
  for (const auto& rec : file.Rows) products.push_back(rec.Data);
  QuantityReader reader(file.Aou);
  reader.add(products);
  return BuildBooks(file, reader, split, suffixes);
}

std::vector<std::string> ExportFileXlsx(TAllData& tables, LoadData items, const std::string& folder,
                                        const std::string& baseName, TWorkbookSplit split) {
  const TFileExport file = BuildFileExport(tables, items, TExportLanguages::Current, TExportRows::None);
  // The products' texts come straight from the store's answers, not copied
  // into the exchange form first; helpers read each run while the next is fetched.
  std::vector<TFileRecordTexts> runs;  // outlive the reader
  // Held by pointer because the reader can't be moved but is handed to another thread below.
  // Declared after runs, it is destroyed first if something throws, so its helpers stop before the
  // texts go.
  auto reader = std::make_unique<QuantityReader>(file.Aou);
  for (std::int64_t after = 0;;) {
    TFileRecordTexts run = ReadFileRecordTexts(tables, items, after, kStoreRun);
    if (run.data.empty()) break;
    reader->add(run.data);
    after = run.lastId;
    // Taken before run is moved from. With 5000 products the second run has 904 and ends the loop;
    // with exactly 8192 a third, empty run ends it.
    const bool last = run.data.size() < kStoreRun;
    runs.push_back(std::move(run));
    if (last) break;
  }
  std::vector<std::string> suffixes;
  const auto books = BuildBooks(file, *reader, split, &suffixes);
  // What the sheets were made of goes on another thread while they are saved.
  std::optional<std::jthread> release;
  try {
    // The reader goes before the texts its parts point to. The jthread joins on leaving the
    // function, so the release is complete before the caller goes on.
    release.emplace([read = std::move(reader), texts = std::move(runs)]() mutable {
      read.reset();
      texts.clear();
    });
  } catch (const std::system_error&) {
    // No thread to be had: it goes here, after all.
  }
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
  // A first pass over the sheets, so that a workbook with no sheet of this file is refused before
  // any amount is changed.
  for (int s = 1; s <= book.sheetCount() && !matched; ++s) matched = !MatchSheet(book.sheet(s), file.RemoteFileName).empty();
  if (kindName.empty() || !matched) throw ETolvaException(TError::Err_invalid_importXLS, {fileName});

  TQuantityImport result;
  // One flag per product row, so a product changed on three workplace sheets counts once.
  std::vector<bool> changed(file.Rows.size(), false);
  for (int s = 1; s <= book.sheetCount(); ++s) {
    const workbook::Sheet& sheet = book.sheet(s);
    const std::string workplace = MatchSheet(sheet, file.RemoteFileName);
    if (workplace.empty()) continue;
    const int amountColumn = FindHeaderColumn(sheet, kindName);
    const int prodColumn = FindHeaderColumn(sheet, "prod_id");
    // A sheet without the amount or product column is passed over, and its rows aren't listed as
    // unchanged.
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
  return ReadQuantityImport(BuildFileExport(tables, items, TExportLanguages::All), path, kind);
}

TQuantityImport ReadQuantityImport(TFileExport file, const std::string& path, int kind,
                                   const workbook::XlsxReadStep& step) {
  // Checked before the workbook is read, so an unknown kind fails without opening the file.
  // ApplyQuantityWorkbook checks again for callers that come with a workbook of their own.
  if (QuantityKindName(kind).empty())
    throw ETolvaException(TError::Err_invalid_importXLS, {std::filesystem::path(path).filename().string()});
  const workbook::Workbook book = workbook::readXlsxFile(path, {}, step);
  return ApplyQuantityWorkbook(book, std::move(file), kind, path);
}

}  // namespace reporting
