/*
 * Turns the "files" JSON of a sheet row into records, orders them so that the current sheet stands
 * first, and writes them back as JSON or into the ldMSDSI table. Text enters through
 * ParseMSDSFiles, directly or from a stored row, while LoadMSDSFilesFromTable reads back the
 * members that Document wrote. Both loaders sort with MSDSFileComesFirst, and the functions giving
 * display texts rely on that order because they take the first element as the current sheet. Dates
 * are in the data format inside the JSON list, in ISO form in the table and in the process format
 * for display. Unreadable input gives empty results or default values, not an error.
 */
#include "store/msds_files.h"

#include <algorithm>
#include <boost/json.hpp>
#include <chrono>

#include "foundation/dates_locale.h"
#include "foundation/format_settings.h"
#include "foundation/json_list_texts.h"
#include "foundation/json_writing.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace json = boost::json;

namespace {
// Accepts a JSON number or a text holding one; anything else counts as 0, so a damaged cell does
// not cost the whole row.
double Number(const json::value& v) {
  double d = 0;
  if (v.is_number()) return v.to_number<double>();
  return TryUTF8ToFloatAny(JsonValueText(v), d) ? d : 0;
}
QDate DataDate(std::string_view text) {
  const auto d = TextToDate(text, DataFormatSettings());
  return d ? *d : QDate();
}
// An empty language or the current one is answered from the registry's translation texts. For
// another language the kind is an index into a JSON list read from the translator table, so kind 2
// takes its third entry; a kind outside the list gives an empty text.
std::string KindName(TAllData& registry, int kind, const std::string& lang) {
  if (lang.empty() || lang == registry.State().GetLanguage())
    return registry.TranslationText("msdstyp" + std::to_string(kind));
  TBasicData* tr = registry.GetObject(ldTranslator);
  if (!tr) return {};
  auto rows = tr->SelectLang({"n"}, {"cmb_typmsds"}, {"t2"}, 0, "", lang);
  if (!rows || !rows->HasData()) return {};
  const auto names = JSONArrayToTexts(rows->GetU(1, 0));
  return kind >= 0 && static_cast<std::size_t>(kind) < names.size() ? names[static_cast<std::size_t>(kind)] : "";
}
// The member names must match the field list in LoadMSDSFilesFromTable, which reads these objects
// back.
json::object Document(const TMSDSFileRecord& f) {
  return json::object{{"file", f.file},
                      {"datum_bl", f.datum_bl.isValid() ? f.datum_bl.toString(Qt::ISODate).toStdString() : ""},
                      {"filetyp", f.filetyp},
                      {"revize", f.revize},
                      {"typmsds", f.typmsds}};
}
}  // namespace

// Kind 2 is decided before the dates, so a kind 2 sheet of 2024 still comes after a kind 1 sheet
// of 2010. Kinds other than 2 are not ranked among themselves; date and then revision decide.
bool MSDSFileComesFirst(const TMSDSFileRecord& a, const TMSDSFileRecord& b) {
  if (a.typmsds != b.typmsds && (a.typmsds == 2 || b.typmsds == 2)) return b.typmsds == 2;
  // An unknown date sorts last among sheets of the same kind.
  const qint64 da = a.datum_bl.isValid() ? a.datum_bl.toJulianDay() : 0;
  const qint64 db = b.datum_bl.isValid() ? b.datum_bl.toJulianDay() : 0;
  if (da != db) return da > db;
  return a.revize > b.revize;
}

// New records are added to whatever the list already holds, and the whole list is then sorted and,
// with Fill, written to the table. Empty or malformed text returns early and leaves both the list
// and the table as they were.
void ParseMSDSFiles(TAllData& registry, TMSDSFiles& list, std::string_view text, TFilesTable transfer) {
  if (IsEmptyJSON(text)) return;
  json::error_code ec;
  json::value v = json::parse(text, ec);
  if (ec || !v.is_array()) return;
  for (const auto& row : v.as_array()) {
    if (!row.is_array()) continue;
    const auto& r = row.as_array();
    TMSDSFileRecord f;
    // Cells are read by position, and a row that is too short keeps the record's defaults for the
    // rest.
    if (r.size() > 0) f.file = JsonValueText(r[0]);
    if (r.size() > 1) f.datum_bl = DataDate(JsonValueText(r[1]));
    if (r.size() > 2) f.filetyp = static_cast<std::int32_t>(Number(r[2]));
    if (r.size() > 3) f.revize = Number(r[3]);
    if (r.size() > 4) f.typmsds = static_cast<std::int32_t>(Number(r[4]));
    list.push_back(std::move(f));
  }
  if (list.size() > 1) std::stable_sort(list.begin(), list.end(), MSDSFileComesFirst);
  if (transfer == TFilesTable::Skip) return;
  TBasicData* table = registry.GetObject(ldMSDSI);
  if (!table) return;
  // Emptied first because the rows below are numbered from 1 again and written in Insert mode,
  // which does not remove older rows. An empty list therefore leaves the table empty.
  table->EmptyTable();
  const std::int64_t stamp =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  json::array rows;
  for (std::size_t i = 0; i < list.size(); ++i)
    rows.push_back(json::object{{"id", static_cast<std::int64_t>(i + 1)}, {"data", Document(list[i])}, {"lang", "A"},
                                {"lastmodifieddate", stamp}, {"state", 1}});
  std::int64_t highest = 0;
  TUpdateRecordArray actions;
  if (!rows.empty()) table->MergeRows(json::serialize(rows), highest, actions, TMergeMode::Insert);
}

// Adds to the list without clearing it; an id below 1 or a row that is not found changes nothing.
void LoadMSDSFilesOfRow(TAllData& registry, TMSDSFiles& list, TFilesTable transfer, std::int64_t id) {
  if (id <= 0) return;
  TBasicData* t = registry.GetObject(ldMSDS);
  if (!t) return;
  auto rows = t->SelectByID({"files"}, 0, id);
  if (rows && rows->HasData()) ParseMSDSFiles(registry, list, rows->GetU(1, 0), transfer);
}

// Unlike the parsing functions this replaces the list, which ends up empty when the table is not
// available.
void LoadMSDSFilesFromTable(TAllData& registry, TMSDSFiles& list) {
  list.clear();
  TBasicData* t = registry.GetObject(ldMSDSI);
  if (!t) return;
  auto rows = t->Select({}, {}, {"file", "datum_bl", "filetyp", "revize", "typmsds"}, 0, "");
  for (int r = 1; rows && r <= rows->RowCount(); ++r) {
    TMSDSFileRecord f;
    f.file = std::string(rows->GetU(r, 0));
    // Only the first ten characters are parsed, so a time after the date, as in
    // 2024-03-01T00:00:00, does no harm.
    f.datum_bl = QDate::fromString(QString::fromUtf8(rows->GetU(r, 1).data(), static_cast<int>(rows->GetU(r, 1).size())).left(10),
                                   Qt::ISODate);
    f.filetyp = static_cast<std::int32_t>(UTF8ToInt64Def(rows->GetU(r, 2), 0));
    f.revize = rows->GetFloat(r, 3);
    f.typmsds = static_cast<std::int32_t>(UTF8ToInt64Def(rows->GetU(r, 4), 0));
    list.push_back(std::move(f));
  }
  std::stable_sort(list.begin(), list.end(), MSDSFileComesFirst);
}

// The cell order and date format are those ParseMSDSFiles reads, so a written list can be parsed
// again; an unknown date becomes an empty text.
std::string MSDSFilesToJSON(const TMSDSFiles& list) {
  json::array a;
  for (const auto& f : list)
    a.push_back(json::array{json::string(f.file),
                            json::string(f.datum_bl.isValid() ? DateToText(f.datum_bl, DataFormatSettings()) : ""),
                            f.filetyp, f.revize, f.typmsds});
  return json::serialize(a);
}

// A given value takes precedence over the list, and its first row is used as it stands, without
// sorting.
QString MSDSFileValue(const TMSDSFiles& list, std::string_view value, int column) {
  const std::string text = IsEmptyJSON(value) ? MSDSFilesToJSON(list) : std::string(value);
  json::error_code ec;
  json::value v = json::parse(text, ec);
  if (ec || !v.is_array() || v.as_array().empty() || !v.as_array()[0].is_array()) return {};
  const auto& row = v.as_array()[0].as_array();
  if (column < 0 || static_cast<std::size_t>(column) >= row.size()) return {};
  const std::string cell = JsonValueText(row[static_cast<std::size_t>(column)]);
  if (column == 1) return ReformatDate(cell, DataFormatSettings(), ProcessFormatSettings());
  return UTF8ToStr(cell);
}

std::string MSDSCurrentSheetStoredDate(std::string_view value) {
  json::error_code ec;
  json::value v = json::parse(value, ec);
  if (ec || !v.is_array() || v.as_array().empty() || !v.as_array()[0].is_array()) return {};
  const auto& row = v.as_array()[0].as_array();
  return row.size() > 1 ? JsonValueText(row[1]) : std::string();
}

QString MSDSFileDateText(const TMSDSFiles& list, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return {};
  const QDate d = list[static_cast<std::size_t>(index)].datum_bl;
  return d.isValid() ? UTF8ToStr(DateToText(d, ProcessFormatSettings())) : QString();
}

QString MSDSFileRevisionText(const TMSDSFiles& list, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return {};
  std::string s = FloatToUTF8(list[static_cast<std::size_t>(index)].revize);
  std::replace(s.begin(), s.end(), '.', ProcessFormatSettings().decimalSeparator);
  return UTF8ToStr(s);
}

// Expects an ordered list. Kinds 0 and 2 give 2, while 1 and 2 give 1 because kind 2 sorts last
// and the first sheet decides.
int CurrentMSDSType(const TMSDSFiles& list) {
  if (list.empty()) return 0;
  const int first = list.front().typmsds;
  if (first == 1 || first == 3) return first;
  return std::any_of(list.begin(), list.end(), [](const auto& f) { return f.typmsds == 2; }) ? 2 : 0;
}

QString MSDSFilesText(TAllData& registry, const TMSDSFiles& list, const std::string& lang) {
  if (list.empty()) return {};
  return MSDSFileDateText(list, 0) + "\r\n" + MSDSFileRevisionText(list, 0) + "\r\n" +
         UTF8ToStr(KindName(registry, CurrentMSDSType(list), lang));
}
