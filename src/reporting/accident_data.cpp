// Reads what the major-accident rules need from the store. Every code list
// (CAS numbers, H codes) is matched in memory, so no product text reaches SQL.
#include "reporting/accident_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include <boost/json.hpp>

#include "foundation/document_format.h"
#include "foundation/json_list_texts.h"
#include "foundation/list_column_texts.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/tolva_exception.h"
#include "foundation/units_texts.h"
#include "records/adr_info.h"
#include "records/item_amounts.h"
#include "reporting/accident_rules.h"
#include "reporting/data_file_rows.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace reporting {
namespace json = boost::json;

namespace {

using TAccidentLookup = std::map<std::string, std::string>;

// Null when the table is not there; the callers test the result in their loop condition and then
// simply read no rows. The order by id keeps the results repeatable.
std::unique_ptr<TSQLTolvaTableDB> AccidentSelectAll(TAllData& registry, LoadData ld,
                                                    const std::vector<std::string>& fields,
                                                    const std::string& language) {
  TBasicData* table = registry.GetObject(ld);
  if (!table) return nullptr;
  return table->SelectLang({}, {}, fields, SelectOption::OrderBy, "order by id", language);
}

// Maps a key column to a text column. When a key occurs twice, emplace keeps the text of the row
// with the lower id.
TAccidentLookup AccidentLookupOf(TAllData& registry, LoadData ld, const std::string& key, const std::string& text,
                                 const std::string& language) {
  TAccidentLookup out;
  const auto rows = AccidentSelectAll(registry, ld, {key, text}, language);
  for (int r = 1; rows && r <= rows->RowCount(); ++r) out.emplace(std::string(rows->GetU(r, 0)), rows->GetU(r, 1));
  return out;
}

// Cuts off decimals, "2.7" gives 2, and reads anything that is not a number as 0.
int AccidentInt(std::string_view text) {
  double value = 0;
  return TryUTF8ToFloatAny(text, value) ? static_cast<int>(value) : 0;
}

// Rounds to two decimals and writes no trailing zeros: 1.236 gives "1.24" and 3.0 gives "3". A
// number too long for the buffer gives an empty text.
std::string AccidentShortText(double value) {
  char buffer[40];
  const double rounded = std::round(value * 100) / 100;
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// A stored amount; "a - b" counts with its upper end.
double AccidentStoredValue(std::string_view text) {
  std::string t = TrimUTF8(text);
  // The search starts at the second character so that a leading minus stays a sign: "-5" is read
  // as -5, while "10 - 20" is read as 20.
  const auto dash = t.find('-', 1);
  if (dash != std::string::npos) t = TrimUTF8(std::string_view(t).substr(dash + 1));
  return UTF8ToFloatAny(t);
}

// What is the same for all products of a report, read once by LoadAccidentShared before the files
// are gone through.
struct TAccidentShared {
  std::vector<TAccidentRow> Table;
  std::set<std::string> ClassTiedHCodes;
  std::vector<TAccidentCode> Codes;
  TAccidentLookup Classes, Storage, States;
  TAccidentTexts Texts;
};

TAccidentShared LoadAccidentShared(TAllData& registry, const std::string& language) {
  TAccidentShared s;
  const auto rows = AccidentSelectAll(registry, ldAccident,
                                      {"id", "v1", "v2", "acctyp", "acchcode", "class", "accrisk", "l", "l2",
                                       "status", "vzplanuti", "t"},
                                      language);
  for (int r = 1; rows && r <= rows->RowCount(); ++r) {
    TAccidentRow row;
    row.Id = static_cast<std::int64_t>(rows->GetFloat(r, 0));
    row.V1 = TrimUTF8(rows->GetU(r, 1));
    row.V2 = TrimUTF8(rows->GetU(r, 2));
    row.AccTyp = AccidentInt(rows->GetU(r, 3));
    row.AccHCode = TrimUTF8(rows->GetU(r, 4));
    row.Class = TrimUTF8(rows->GetU(r, 5));
    // A row without a class gets "0", which the test below reads as not tied to a class.
    if (row.Class.empty()) row.Class = "0";
    row.AccRisk = AccidentInt(rows->GetU(r, 6));
    row.L = UTF8ToFloatAny(rows->GetU(r, 7));
    row.L2 = UTF8ToFloatAny(rows->GetU(r, 8));
    row.Status = TrimUTF8(rows->GetU(r, 9));
    row.Vzplanuti = TrimUTF8(rows->GetU(r, 10));
    row.Name = TrimUTF8(rows->GetU(r, 11));
    // Collects the V1 values of rows tied to a class; ClassifyAccidentProduct receives the set
    // along with the table.
    if (AccidentInt(row.Class) > 0) s.ClassTiedHCodes.insert(row.V1);
    s.Table.push_back(std::move(row));
  }
  const auto codes = AccidentSelectAll(registry, ldAccidentCode, {"n", "t", "o"}, language);
  for (int r = 1; codes && r <= codes->RowCount(); ++r)
    s.Codes.push_back({TrimUTF8(codes->GetU(r, 0)), std::string(codes->GetU(r, 1)), AccidentInt(codes->GetU(r, 2))});
  // English class texts come from another column than those of the other languages.
  s.Classes = AccidentLookupOf(registry, ldClass, "id", language == "EN" ? "cl" : "t", language);
  s.Storage = AccidentLookupOf(registry, ldStorage, "id", "t", language);
  s.States = AccidentLookupOf(registry, ldState, "sid", "t", language);
  if (TBasicData* translator = registry.GetObject(ldTranslator)) {
    const auto row = translator->SelectLang({"n"}, {"reportacctext"}, {"t", "t2"}, 0, "", language);
    // Without this row both texts keep their defaults and the report still goes on.
    if (row && row->HasData()) s.Texts = {std::string(row->GetU(1, 0)), std::string(row->GetU(1, 1))};
  }
  return s;
}

// Takes the first cell of each component as the identifier of a substance and looks up its CAS
// number. Components with an unreadable or non-positive identifier, no substance row or no number
// are left out, so the result can be shorter than the component list.
std::vector<std::string> AccidentComponentCas(TAllData& registry, std::string_view items) {
  std::vector<std::string> cas;
  TBasicData* substances = registry.GetObject(ldEccs);
  if (!substances) return cas;
  for (const auto& component : JSON2DToTexts(items)) {
    if (component.empty()) continue;
    double id = 0;
    if (!TryUTF8ToFloatAny(component[0], id) || id <= 0) continue;
    const auto row = substances->SelectByID({"c"}, 0, static_cast<std::int64_t>(id));
    if (!row || !row->HasData()) continue;
    const std::string c = TrimUTF8(row->GetU(1, 0));
    if (!c.empty()) cas.push_back(c);
  }
  return cas;
}

// Falls back to the identifier when the table, the row or both are missing, so that an error
// message can still point to the file.
std::string AccidentFileName(TAllData& registry, const std::string& fileId) {
  TBasicData* files = registry.GetObject(ldFiles);
  if (!files) return fileId;
  const auto row = files->Select({"filename"}, {fileId}, {"name"}, 0, "");
  return row && row->HasData() ? std::string(row->GetU(1, 0)) : fileId;
}

// The company selected in the program comes first; without one, the company of the first file is
// used. The result is an empty object when neither leads to a row with readable data.
json::object AccidentCompany(TAllData& registry, const std::string& firstFile) {
  TBasicData* companies = registry.GetObject(ldCompany);
  if (!companies) return {};
  std::int64_t id = registry.State().CurrentCompany;
  if (id <= 0)
    if (TBasicData* files = registry.GetObject(ldFiles)) {
      const auto row = files->Select({"filename"}, {firstFile}, {"company"}, 0, "");
      if (row && row->HasData()) id = static_cast<std::int64_t>(UTF8ToFloatAny(row->GetU(1, 0)));
    }
  if (id <= 0) return {};
  const auto row = companies->SelectByID({"data"}, 0, id);
  if (!row || !row->HasData()) return {};
  json::error_code ec;
  json::value v = json::parse(row->GetU(1, 0), ec);
  return !ec && v.is_object() ? v.as_object() : json::object();
}

// Joins the texts in the order of ids, separated by ";". Identifiers without an entry are skipped
// and leave no empty place.
std::string AccidentJoined(const TAccidentLookup& lookup, const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) {
    const auto it = lookup.find(id);
    if (it == lookup.end()) continue;
    if (!out.empty()) out += ";";
    out += it->second;
  }
  return out;
}

// Quotes go as well as brackets, so a cell stored as ["3"] becomes the plain key 3.
std::string AccidentWithoutBrackets(std::string text) {
  std::erase_if(text, [](char c) { return c == '[' || c == ']' || c == '"'; });
  return TrimUTF8(text);
}

}  // namespace

// Adds up what the chosen workplaces store, entry[0] being the workplace and entry[2] the amount.
// Amount stays in the product's own unit, while the package counts are worked out in the base
// unit: 100 stored in packages of 25 counts as "4", and a second workplace with 50 makes it "4,2".
TStoredAmount ProductStoredAmount(std::string_view aou, const std::vector<std::int64_t>& operations,
                                  std::string_view packageSize, std::string_view unit) {
  TStoredAmount out;
  double size = ToBaseUnit(unit, UTF8ToFloatAny(packageSize));
  // A missing or zero size counts as 1: the division below stays defined and the count equals the
  // amount in the base unit.
  if (size == 0) size = 1;
  for (const auto& entry : JSON2DToTexts(aou)) {
    if (entry.size() < 3) continue;
    double workplace = 0;
    TryUTF8ToFloatAny(entry[0], workplace);
    // An empty list of operations means no restriction: all workplaces count.
    if (!operations.empty() &&
        std::find(operations.begin(), operations.end(), static_cast<std::int64_t>(workplace)) == operations.end())
      continue;
    const double stored = AccidentStoredValue(entry[2]);
    out.Amount += stored;
    if (!out.PackageCounts.empty()) out.PackageCounts += ",";
    // Counted in the base unit: a size in grams is not taken for kilograms.
    out.PackageCounts += AccidentShortText(ToBaseUnit(unit, stored) / size);
  }
  return out;
}

// Pairs of "filename" and "name" for choosing files; rows without a "filename" are left out
// because the file could not be addressed later.
std::vector<std::pair<std::string, std::string>> DataFileChoices(TAllData& registry) {
  std::vector<std::pair<std::string, std::string>> out;
  TBasicData* files = registry.GetObject(ldFiles);
  if (!files) return out;
  const auto rows = files->Select({}, {}, {"filename", "name"}, SelectOption::OrderBy, "order by id");
  for (int r = 1; rows && r <= rows->RowCount(); ++r)
    if (!rows->GetU(r, 0).empty()) out.emplace_back(rows->GetU(r, 0), rows->GetU(r, 1));
  return out;
}

// Asks the service for the workplaces of one file, receives them in the scratch table ldTemp and
// copies them out. The list is empty when the name is refused or the request fails, so the caller
// cannot tell these cases from a file without workplaces.
std::vector<std::pair<std::int64_t, std::string>> FetchOperations(TAllData& registry, const std::string& fileId,
                                                                  const std::string& customer,
                                                                  const std::string& language) {
  std::vector<std::pair<std::int64_t, std::string>> out;
  // The name becomes a table name on the service: only a plain name is sent.
  if (!PlainTableName(fileId)) return out;
  // The scratch table has to exist before FetchTable is told to use it as its target.
  if (!registry.GetObject(ldTemp)) registry.AddTable(ldTemp);
  json::object body;
  body["t"] = fileId + "_aoulist";
  body["s"] = customer;
  body["lmd"] = 0;
  // A true result means failure here, so the function leaves with the empty list.
  if (registry.FetchTable("requestdata", json::serialize(body), ldTemp, language)) return out;
  TBasicData* temp = registry.GetObject(ldTemp);
  const auto rows = temp ? temp->Select({}, {}, {"id", "aou"}, SelectOption::OrderBy, "order by id") : nullptr;
  for (int r = 1; rows && r <= rows->RowCount(); ++r)
    out.emplace_back(static_cast<std::int64_t>(rows->GetFloat(r, 0)), std::string(rows->GetU(r, 1)));
  // The caller keeps the list; the scratch table is free for the next user.
  if (temp) temp->EmptyTable();
  return out;
}

// Loads the shared tables, then reads file after file, turning each product with stock into report
// items, and evaluates all items together at the end. The evaluation has to wait for the last
// file, since it works on the items of all files at once. Returns nothing when no product yields
// an item.
std::optional<json::object> BuildAccidentData(TAllData& registry, const TAccidentRequest& request,
                                              const std::function<void(int)>& progress) {
  // The progress callback may be empty, so all calls go through this check.
  const auto report = [&](int step) {
    if (progress) progress(step);
  };
  report(5);
  const TAccidentShared shared = LoadAccidentShared(registry, request.Language);
  TReportItems items;
  int tick = 2;
  const auto readFile = [&](const std::string& fileId, TBasicData& file) {
    const auto rows = file.Select({}, {}, {"prod_id", "nazev_prod", "aou", "items", "class", "h", "substance", "jn",
                                            "hustota", "rep_sp", "adr", "baleni", "skupenstvi", "zpusob_skladovani"},
                                   SelectOption::OrderBy, "order by id");
    for (int r = 1; rows && r <= rows->RowCount(); ++r) {
      if (r % 20 == 0) {
        // The number of rows is not known to the caller, so the value just keeps moving: it grows
        // by one every 20 rows and starts again at 1 after 100. It carries on from file to file.
        tick = tick >= 100 ? 1 : tick + 1;
        report(tick);
      }
      TAccidentProduct p;
      p.ProdId = rows->GetU(r, 0);
      p.Name = rows->GetU(r, 1);
      p.Unit = UnitName(rows->GetU(r, 7));
      p.PackageSize = rows->GetU(r, 11);
      // Needs the package size as stored; it must run before PackageSize is replaced by its
      // printed form below.
      const TStoredAmount stored = ProductStoredAmount(rows->GetU(r, 2), request.Operations, p.PackageSize, p.Unit);
      // Products without stock are dropped here, before the lookups of substances, classes and
      // transport data.
      if (stored.Amount == 0) continue;
      p.PackageCounts = stored.PackageCounts;
      // Printed as the register writes the size in the report's language.
      p.PackageSize = DocumentNumberText(p.PackageSize, request.Language);
      p.AmountTonnes =
          AmountInTonnes(p.Unit, request.AmountDecimals, UTF8ToFloatAny(rows->GetU(r, 8)), stored.Amount);
      p.Substance = TrimUTF8(rows->GetU(r, 6)) == "1";
      // CAS numbers are collected for single substances; for other products the list stays empty.
      if (p.Substance) p.Cas = AccidentComponentCas(registry, rows->GetU(r, 3));
      for (const auto& cls : JSONArrayToTexts(rows->GetU(r, 4)))
        if (!TrimUTF8(cls).empty()) p.ClassIds.push_back(TrimUTF8(cls));
      // One stored entry may hold several codes, so each is split and added singly.
      for (const auto& h : JSONArrayToTexts(rows->GetU(r, 5)))
        for (auto& single : SplitHPCodes(TrimUTF8(h))) p.HCodes.push_back(std::move(single));
      for (const auto& variant : JSONArrayToTexts(rows->GetU(r, 9))) p.ReportVariants.insert(AccidentInt(variant));
      // The cell may also hold a bare number instead of a list: "2" adds variant 2, while a text
      // starting with "[" was handled by the loop above.
      if (const std::string_view variant = rows->GetU(r, 9); !variant.empty() && variant.front() != '[')
        p.ReportVariants.insert(AccidentInt(variant));
      // The UN number only chooses among several entries of one substance.
      if (p.Substance && !TrimUTF8(rows->GetU(r, 10)).empty()) {
        TADRInfo adr;
        LoadADRInfo(registry, adr, rows->GetU(r, 10), p.Unit, TADRSource::Local, request.Language, rows->GetU(r, 5), 0);
        p.UnNumber = TrimUTF8(adr.UN.toStdString());
      }
      p.State = AccidentInt(rows->GetU(r, 12));
      if (const auto it = shared.States.find(std::to_string(p.State)); it != shared.States.end())
        p.StateText = it->second;
      p.StorageText = AccidentWithoutBrackets(AccidentJoined(shared.Storage, JSONArrayToTexts(rows->GetU(r, 13))));
      // When reading the cell as a list gave no text, the whole cell, freed of brackets and
      // quotes, is tried as one key.
      if (p.StorageText.empty())
        if (const auto it = shared.Storage.find(AccidentWithoutBrackets(std::string(rows->GetU(r, 13))));
            it != shared.Storage.end())
          p.StorageText = it->second;
      p.ClassTexts = AccidentJoined(shared.Classes, p.ClassIds);
      auto match = ClassifyAccidentProduct(p, shared.Table, shared.ClassTiedHCodes, shared.Codes, shared.Texts,
                                           request.AmountDecimals);
      // An invalid H code stops the whole report instead of leaving the product out. The message
      // names the file, the product and the code so that the user can correct the entry.
      if (!match.InvalidHCode.empty())
        throw ETolvaException(TError::Err_invalid_h_class, {AccidentFileName(registry, fileId) + ": " + p.ProdId +
                                                                ", " + p.Name + "\r\n" + match.InvalidHCode});
      items.insert(items.end(), match.Items.begin(), match.Items.end());
    }
  };
  for (const auto& fileId : request.Files) {
    // The rows are read inside the callback, while ReadDataFileRows provides the file's table;
    // what is needed later is copied into items.
    ReadDataFileRows(registry, fileId, request.Customer, request.Language,
                     [&](TBasicData& file) { readFile(fileId, file); });
    report(tick);
  }
  if (items.empty()) {
    report(5);
    return std::nullopt;
  }
  // The items are moved into the evaluation and must not be used after this line.
  const TAccidentResult result = EvaluateAccidentItems(std::move(items), request.RatioDecimals, request.AmountDecimals);
  json::object record;
  WriteAccidentItems(result, request.RatioDecimals, record);
  record["issue"] = request.Issue;
  record["round"] = std::to_string(request.AmountDecimals);
  record["roundn"] = std::to_string(request.RatioDecimals);
  // The first requested file serves as the fallback for finding the company; with no files an
  // empty name is passed.
  record["Company"] = AccidentCompany(registry, request.Files.empty() ? std::string() : request.Files.front());
  report(5);
  return record;
}

}  // namespace reporting
