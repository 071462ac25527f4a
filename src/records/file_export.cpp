// The exchange form of a data file.
#include "records/file_export.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <QDateTime>
#include <boost/json.hpp>

#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "foundation/units_texts.h"
#include "records/item_amounts.h"
#include "records/language_rows.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/query_builder.h"
#include "store/result_table.h"

namespace json = boost::json;

namespace {

// Whether every number of the value is finite: a number beyond the double's range
// ("3e308") parses as infinity, which JSON cannot write back.
bool AllNumbersFinite(const json::value& v) {
  // Only doubles can be infinite; integers, texts, booleans and null fall through to true. Objects
  // and arrays are searched to any depth, and one bad number rejects the whole value.
  if (v.is_double()) return std::isfinite(v.as_double());
  if (const auto* o = v.if_object())
    return std::all_of(o->begin(), o->end(), [](const auto& member) { return AllNumbersFinite(member.value()); });
  if (const auto* a = v.if_array()) return std::all_of(a->begin(), a->end(), AllNumbersFinite);
  return true;
}

json::object ExportRecordObject(const TExportRecord& r) {
  json::object o;
  o["ID"] = r.ID;
  // A record that does not parse, or would not read back, is kept as text rather than lost.
  boost::system::error_code ec;
  json::value data = json::parse(r.Data, ec);
  // In the fallback "Data" becomes a JSON string with the raw text instead of a nested object.
  // ExportRecordOf tells the two apart by kind, so both forms must stay readable there.
  o["Data"] = ec || !AllNumbersFinite(data) ? json::value(r.Data) : std::move(data);
  o["Lang"] = r.Lang;
  o["IndexInt"] = r.IndexInt;
  o["IndexChar"] = r.IndexChar;
  return o;
}

// Strict about kinds: all five members must be present, and an ID written as 1.0 parses as a
// double and is refused. Extra members are ignored.
std::optional<TExportRecord> ExportRecordOf(const json::value& v) {
  const auto* o = v.if_object();
  if (!o) return std::nullopt;
  const auto* id = o->if_contains("ID");
  const auto* data = o->if_contains("Data");
  const auto* lang = o->if_contains("Lang");
  const auto* indexInt = o->if_contains("IndexInt");
  const auto* indexChar = o->if_contains("IndexChar");
  if (!id || !id->is_int64() || !data || !lang || !lang->is_string() || !indexInt || !indexInt->is_int64() ||
      !indexChar || !indexChar->is_string())
    return std::nullopt;
  TExportRecord r;
  r.ID = id->as_int64();
  // A nested value is serialized again, so its spacing and number notation can differ from the
  // text in the file.
  r.Data = data->is_string() ? std::string(data->as_string()) : json::serialize(*data);
  r.Lang = lang->as_string();
  r.IndexInt = static_cast<std::int32_t>(indexInt->as_int64());
  r.IndexChar = indexChar->as_string();
  return r;
}

// One unreadable record rejects the whole array, so an import never goes on with some of its
// records silently dropped. A null pointer stands for a member the object does not have.
std::optional<std::vector<TExportRecord>> ExportRecordsOf(const json::value* v) {
  if (!v || !v->is_array()) return std::nullopt;
  std::vector<TExportRecord> out;
  out.reserve(v->as_array().size());
  for (const auto& item : v->as_array()) {
    auto r = ExportRecordOf(item);
    if (!r) return std::nullopt;
    out.push_back(std::move(*r));
  }
  return out;
}

// FieldIndex gives a negative index for a column the result lacks; such a field reads as empty, so
// callers need not test each index.
std::string ExportFieldText(const TSQLTolvaTableDB& rows, int row, int column) {
  return column < 0 ? std::string() : std::string(rows.GetU(row, column));
}

// The service name doubles as the fallback when the files table is not open or has no row for it.
std::string DataFileDisplayName(TAllData& tables, const std::string& serviceName) {
  TBasicData* files = tables.GetObject(ldFiles);
  if (!files) return serviceName;
  const auto rows = files->Select({"filename"}, {serviceName}, {"name"}, 0, std::string());
  if (!rows || rows->RowCount() == 0) return serviceName;
  return std::string(rows->GetU(1, 0));  // row 0 holds the names
}

// Appends to Aou without clearing it. BuildFileExport calls this once per language, so one
// workplace can appear several times, told apart by Lang. IndexInt and IndexChar keep their
// defaults.
void AddWorkplaceRecords(TFileExport& file, TBasicData& list, const std::string& language) {
  const auto rows = list.SelectLang({}, {}, {"id", "rowid", "data"}, SelectOption::OrderBy, "order by id", language);
  if (!rows) return;
  const int id = rows->FieldIndex("id"), rowid = rows->FieldIndex("rowid"), data = rows->FieldIndex("data");
  for (int r = 1; r <= rows->RowCount(); ++r) {
    TExportRecord rec;
    std::int64_t value = 0;
    // An "id" that is unreadable or 0 does not identify the row, so the rowid is used in its
    // place.
    if (!TryTextToInt64(ExportFieldText(*rows, r, id), value) || value == 0)
      TryTextToInt64(ExportFieldText(*rows, r, rowid), value);
    rec.ID = value;
    rec.Data = ExportFieldText(*rows, r, data);
    rec.Lang = language;
    file.Aou.push_back(std::move(rec));
  }
}

// The amount written back in the element's own kind: a text stays a text.
void SetAmountElement(json::value& element, double amount) {
  const std::string text = FloatToUTF8(amount);
  if (element.is_string()) {
    element = text;
    return;
  }
  double whole = 0;
  // Below 9.0e15 a double holds every whole number exactly and the cast cannot overflow. So 12.0
  // is stored as the integer 12, while 12.5 and larger amounts stay doubles.
  if (std::modf(amount, &whole) == 0.0 && std::abs(amount) < 9.0e15)
    element = static_cast<std::int64_t>(whole);
  else
    element = amount;
}

// Texts come without their quotes, so a workplace stored as 5 and one stored as "5" both give 5
// and compare equal.
std::string ElementText(const json::value& v) {
  if (v.is_string()) return std::string(v.as_string());
  return json::serialize(v);
}

// A missing member gives an empty text, but a member that is JSON null gives the text null.
std::string FieldText(const json::object& o, std::string_view name) {
  const auto* v = o.if_contains(name);
  return v ? ElementText(*v) : std::string();
}

}  // namespace

// The JSON object keeps its members in the order they are added, so the order of these assignments
// is the order in the file. The counts are written as the caller set them, not derived from the
// arrays.
std::string FileExportToJson(const TFileExport& file) {
  json::object o;
  o["FileName"] = file.FileName;
  o["RemoteFileName"] = file.RemoteFileName;
  o["RowCount"] = file.RowCount;
  o["AouCount"] = file.AouCount;
  o["TimeStamp"] = file.TimeStamp;
  json::array rows, aou;
  rows.reserve(file.Rows.size());
  for (const auto& r : file.Rows) rows.push_back(ExportRecordObject(r));
  for (const auto& r : file.Aou) aou.push_back(ExportRecordObject(r));
  o["Rows"] = std::move(rows);
  o["Aou"] = std::move(aou);
  return json::serialize(o);
}

// Checks the form only: counts that disagree with the arrays are accepted here and caught by
// FileExportCountsMatch, which ReadFileExportJson calls afterwards.
std::optional<TFileExport> FileExportFromJson(std::string_view text) {
  boost::system::error_code ec;
  const json::value v = json::parse(text, ec);
  if (ec || !v.is_object()) return std::nullopt;
  const auto& o = v.as_object();
  const auto* fileName = o.if_contains("FileName");
  const auto* remote = o.if_contains("RemoteFileName");
  const auto* rowCount = o.if_contains("RowCount");
  const auto* aouCount = o.if_contains("AouCount");
  const auto* stamp = o.if_contains("TimeStamp");
  if (!fileName || !fileName->is_string() || !remote || !remote->is_string() || !rowCount ||
      !rowCount->is_int64() || !aouCount || !aouCount->is_int64() || !stamp || !stamp->is_string())
    return std::nullopt;
  auto rows = ExportRecordsOf(o.if_contains("Rows"));
  auto aou = ExportRecordsOf(o.if_contains("Aou"));
  if (!rows || !aou) return std::nullopt;
  TFileExport file;
  file.FileName = fileName->as_string();
  file.RemoteFileName = remote->as_string();
  file.RowCount = static_cast<std::int32_t>(rowCount->as_int64());
  file.AouCount = static_cast<std::int32_t>(aouCount->as_int64());
  file.TimeStamp = stamp->as_string();
  file.Rows = std::move(*rows);
  file.Aou = std::move(*aou);
  return file;
}

bool FileExportCountsMatch(const TFileExport& file) {
  // The signs are tested before the casts, since -1 cast to size_t would become the largest value
  // of that type.
  return file.RowCount >= 0 && file.AouCount >= 0 && static_cast<std::size_t>(file.RowCount) == file.Rows.size() &&
         static_cast<std::size_t>(file.AouCount) == file.Aou.size();
}

// Products come first, then the workplaces of each language, and each count is taken from its
// array once that is filled, so FileExportCountsMatch holds for the result. Both tables must be
// open, even when no products are asked for.
TFileExport BuildFileExport(TAllData& tables, LoadData items, TExportLanguages texts, TExportRows products) {
  TBasicData* itemsTable = tables.GetObject(items);
  TBasicData* list = tables.GetObject(AouListOf(items));
  if (!itemsTable || !list) throw ETolvaException(TError::Err_no_connection, {"export"});
  TFileExport file;
  file.RemoteFileName = itemsTable->ServiceName();
  file.FileName = DataFileDisplayName(tables, file.RemoteFileName);
  file.TimeStamp = QDateTime::currentDateTime().toString(Qt::ISODate).toStdString();

  // A null result stands both for products not asked for and for a read that gave no table; either
  // way Rows stays empty and RowCount is 0.
  const auto rows = products == TExportRows::All
                        ? itemsTable->Select({}, {}, {"id", "data", "prod_id", "bl"}, SelectOption::OrderBy, "order by id")
                        : nullptr;
  if (rows) {
    const int id = rows->FieldIndex("id"), data = rows->FieldIndex("data");
    const int prodId = rows->FieldIndex("prod_id"), bl = rows->FieldIndex("bl");
    file.Rows.reserve(static_cast<std::size_t>(rows->RowCount()));
    for (int r = 1; r <= rows->RowCount(); ++r) {
      TExportRecord rec;
      TryTextToInt64(ExportFieldText(*rows, r, id), rec.ID);
      rec.Data = ExportFieldText(*rows, r, data);
      rec.Lang = "A";
      std::int64_t sheet = 0;
      // IndexInt carries the number in "bl", or 0 when that is no number. IndexChar carries
      // "prod_id", the key by which UpdateProductAouAmount finds the product.
      rec.IndexInt = TryTextToInt64(ExportFieldText(*rows, r, bl), sheet) ? static_cast<std::int32_t>(sheet) : 0;
      rec.IndexChar = ExportFieldText(*rows, r, prodId);
      file.Rows.push_back(std::move(rec));
    }
  }
  file.RowCount = static_cast<std::int32_t>(file.Rows.size());

  std::vector<std::string> languages;
  if (texts == TExportLanguages::All) languages = ProgramLanguageCodes(tables);
  // The current language also steps in when all languages were asked for but the list came back
  // empty, so the workplaces are read at least once.
  if (languages.empty()) languages.push_back(tables.State().GetLanguage());
  for (const auto& language : languages) AddWorkplaceRecords(file, *list, language);
  file.AouCount = static_cast<std::int32_t>(file.Aou.size());
  return file;
}

// Defined here and not in the header, because destroying the unique_ptr needs the complete
// TSQLTolvaTableDB, which the header only declares.
TFileRecordTexts::TFileRecordTexts() = default;
TFileRecordTexts::TFileRecordTexts(TFileRecordTexts&&) noexcept = default;
TFileRecordTexts::~TFileRecordTexts() = default;

// To read a file in runs, pass lastId of one run as after of the next. An empty run leaves lastId
// at 0, so a loop must stop on empty data; passing that 0 on would start again from the first
// positive ID.
TFileRecordTexts ReadFileRecordTexts(TAllData& tables, LoadData items, std::int64_t after, std::size_t limit) {
  TBasicData* itemsTable = tables.GetObject(items);
  if (!itemsTable) throw ETolvaException(TError::Err_no_connection, {"export"});
  TFileRecordTexts texts;
  // Only the JSON: the indexes BuildFileExport adds are taken out of each
  // record, a good part of the reading. The clause holds numbers only.
  std::string clause = "where ID>" + std::to_string(after) + " order by ID";
  if (limit > 0) clause += " limit " + std::to_string(limit);
  texts.rows = itemsTable->Select({}, {}, {"data"}, 0, clause);
  if (!texts.rows) return texts;
  const int data = texts.rows->FieldIndex("data");
  if (data < 0) return texts;
  const int count = texts.rows->RowCount();
  texts.data.reserve(static_cast<std::size_t>(count));
  // The views point into the result table, not into this struct. Moving the struct hands over the
  // pointer and leaves the table where it is, so the views stay valid.
  for (int r = 1; r <= count; ++r) texts.data.push_back(texts.rows->GetU(r, data));
  // The rows are ordered by ID, so the last row holds the highest one of the run.
  if (count > 0) texts.lastId = texts.rows->IDColumnHiddenValue(count);
  return texts;
}

std::string_view QuantityKindName(int kind) {
  // The views refer to string literals, which live as long as the program, so callers may keep
  // them.
  static constexpr std::string_view kKinds[] = {"rsp_ks", "rsp", "skl_ks", "skl", "prmn_ks", "prmn"};
  return kind >= 0 && kind < 6 ? kKinds[kind] : std::string_view();
}

// Works on the file in memory only. The product's JSON is parsed, changed and written back as a
// whole, and every failure leaves it untouched. If several products share the prodId only the
// first is changed, but within it every entry of the workplace gets the amount.
bool UpdateProductAouAmount(TFileExport& file, std::string_view prodId, std::string_view workplace,
                            std::string_view amountText, int kind) {
  const std::string_view kindName = QuantityKindName(kind);
  const int element = AmountColumnIndex(kindName);
  // Element 0 of an entry is the workplace, so an amount column has to be 1 or higher.
  if (element < 1 || !IsFloatUTF8(amountText)) return false;
  auto product = std::find_if(file.Rows.begin(), file.Rows.end(),
                              [&](const TExportRecord& r) { return r.IndexChar == prodId; });
  if (product == file.Rows.end()) return false;
  boost::system::error_code ec;
  json::value record = json::parse(product->Data, ec);
  if (ec || !record.is_object()) return false;
  auto* aou = record.as_object().if_contains("aou");
  if (!aou || !aou->is_array()) return false;

  double amount = UTF8ToFloatAny(amountText);
  if (kindName.ends_with("_ks")) {
    // The inverse of PackageCount: amounts are kept in the base unit.
    const std::string unit = FieldText(record.as_object(), "jn");
    const double size = ToBaseUnit(unit, UTF8ToFloatAny(FieldText(record.as_object(), "baleni")));
    // If the package size comes to 25 in the base unit, 4 packages are stored as 100. A size of 0
    // counts as 1, which keeps the amount as entered instead of wiping it out.
    amount = amount * (size == 0 ? 1.0 : size);
  }
  bool written = false;
  for (auto& entry : aou->as_array()) {
    auto* cells = entry.if_array();
    if (!cells || cells->empty() || ElementText(cells->at(0)) != workplace) continue;
    while (cells->size() <= static_cast<std::size_t>(element)) cells->emplace_back("0");
    // A short entry has just been padded with "0" texts: with 2 elements and column 4, elements 2
    // to 4 are added. Because the padding is text, the amount is stored there as text too.
    SetAmountElement(cells->at(static_cast<std::size_t>(element)), amount);
    written = true;
  }
  // Serializing only after a write keeps the original text of a product that has no matching
  // entry.
  if (written) product->Data = json::serialize(record);
  return written;
}

void WriteFileExportJson(const TFileExport& file, const std::string& pathWithoutExtension) {
  const std::string path = pathWithoutExtension + ".json";
  // Binary mode keeps the bytes as serialized, without line-end conversion. An existing file of
  // that name is emptied on opening.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::string text = FileExportToJson(file);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer, so it has to come before the test: a full disk may only show up
  // here. A file that failed to open also leaves the stream in the failed state, so one test
  // covers every step.
  out.close();
  if (!out) throw ETolvaException(TError::Err_File_used, {path});
}

TFileExport ReadFileExportJson(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // A file that cannot be opened, one that is not valid JSON and one of another shape all end as
  // null, and so in the same exception. An empty file fails in the parser.
  auto file = in ? FileExportFromJson(text.str()) : std::nullopt;
  if (!file || !FileExportCountsMatch(*file)) throw ETolvaException(TError::Err_invalid_import, {path});
  return std::move(*file);
}
