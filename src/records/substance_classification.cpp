/*
 * Converts a substance's classification between its stored JSON, the working table behind the
 * class list, readable text and imported annex or dossier data. TClassLimitRow is the common form:
 * builders produce these rows, FillClassRows puts them into the table, TakeClassRows reads them
 * back, and the ClassLimit functions write JSON or text from them. Stored statements are a
 * separate list without class positions, so PairClassStatements works out again which class each
 * belongs to. The parsing helpers accept values both as JSON and as bare text.
 */
#include "records/substance_classification.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>

#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/json_list_texts.h"
#include "foundation/text_arrays.h"
#include "records/hghs_info.h"
#include "records/lookup_texts.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace json = boost::json;

namespace {

// Peels any depth of brackets, then one pair of quotes: ["12"] becomes "12" in quotes and then 12.
// Text inside the quotes is not unescaped.
std::string ClassificationBare(std::string text) {
  text = TrimUTF8(text);
  while (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = TrimUTF8(text.substr(1, text.size() - 2));
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

// An array stands for its first element, followed down through nesting; null and an empty array
// give an empty text. A number comes back as its JSON text, so 12 and "12" name the same class.
std::string ClassificationValueText(const json::value& v) {
  if (v.is_string()) return ClassificationBare(std::string(v.as_string()));
  if (v.is_array()) return v.as_array().empty() ? std::string() : ClassificationValueText(v.as_array().front());
  if (v.is_null()) return {};
  return json::serialize(v);
}

// Numbers stored as text are accepted too; whatever cannot be read gives the caller's fallback.
double ClassificationNumber(const json::value& v, double fallback) {
  if (v.is_number()) return v.to_number<double>();
  if (v.is_string()) {
    double d = 0;
    if (TryUTF8ToFloatAny(std::string(v.as_string()), d)) return d;
  }
  return fallback;
}

// A class identifier goes into the record as a number when it is one, as the service writes it.
json::value ClassificationId(const std::string& id) {
  std::int64_t n = 0;
  if (TryTextToInt64(id, n)) return n;
  return json::value(id);
}

json::value ClassificationLimit(double value) {
  // Whole values are stored as integers, because Boost.JSON writes the double 5.0 as 5E0. The
  // bound keeps the cast well inside the 64-bit range; larger values and fractions stay doubles.
  if (std::floor(value) == value && std::fabs(value) < 1e15) return static_cast<std::int64_t>(value);
  return value;
}

// Malformed text yields null instead of throwing, so callers test for the kind they expect and
// need no error path.
json::value ParseClassificationJSON(std::string_view text) {
  boost::system::error_code ec;
  json::value v = json::parse(TrimUTF8(std::string(text)), ec);
  return ec ? json::value() : v;
}

// The class columns of an annex entry or a dossier, one item per class.
struct TClassColumns {
  // These are references: the annex or dossier must outlive the struct, which is therefore built
  // only as a call argument.
  const std::vector<std::string>& classes;
  const std::vector<std::int32_t>& m;
  const std::vector<bool>& scl;
  const std::vector<double>& low;
  const std::vector<double>& high;
  const std::vector<std::string>& h;
};

// One row per class; the limits hold only where the class has a specific limit.
std::vector<TClassLimitRow> ClassRowsOfColumns(const TClassColumns& c) {
  std::vector<TClassLimitRow> rows;
  // The class column sets the number of rows. The other columns may be shorter, and a missing
  // entry takes its default: M 0, range 0 to 100, no statement.
  for (std::size_t i = 0; i < c.classes.size(); ++i) {
    TClassLimitRow row;
    row.Class = c.classes[i];
    row.M = i < c.m.size() ? c.m[i] : 0;
    // With the flag off, numbers in the limit columns are ignored: a low of 5 still gives the row
    // 0 to 100.
    const bool scl = i < c.scl.size() && c.scl[i];
    row.Low = scl && i < c.low.size() ? c.low[i] : 0;
    row.High = scl && i < c.high.size() ? c.high[i] : 100;
    row.H = i < c.h.size() ? c.h[i] : "";
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

// Gives each class, in order, the first remaining statement that is among its own codes. The
// result has one entry per class at the same index, empty where nothing fits. h is taken by value
// because it is used up along the way.
std::vector<std::string> PairClassStatements(TAllData& registry, const std::vector<std::string>& classes,
                                             std::vector<std::string> h, const std::string& language) {
  std::vector<std::string> paired;
  for (const std::string& cl : classes) {
    THGHSInfo list;
    LoadHGHSInfo(registry, list, cl, language, THazardTexts::Skip);
    const std::vector<std::string> own = HGHSVisibleHCodes(list);
    const auto given = std::find_if(h.begin(), h.end(), [&](const std::string& code) {
      return std::find(own.begin(), own.end(), code) != own.end();
    });
    paired.emplace_back(given == h.end() ? std::string() : *given);
    // A used statement is removed, so one H302 shared by two classes goes to the first and the
    // second stays empty. If it is given twice, both get one.
    if (given != h.end()) h.erase(given);
  }
  return paired;
}

std::string ClassesWithStatementsText(TAllData& registry, std::string_view classValue,
                                      const std::vector<std::string>& hCodes, const std::string& language) {
  const std::vector<std::string> classes = JSONArrayToTexts(classValue);
  const std::vector<std::string> paired = PairClassStatements(registry, classes, hCodes, language);
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < classes.size(); ++i) {
    // The resolver expects a list, so the single identifier is wrapped in brackets; an unresolved
    // class shows its identifier.
    std::string name = ResolveIdListText(registry, "[" + classes[i] + "]", "class", ldClass, language);
    if (name.empty()) name = classes[i];
    parts.push_back(paired[i].empty() ? name : name + " (" + paired[i] + ")");
  }
  return JoinTexts(parts, ", ");
}

// Reads rows of the form [class, M, low, high], where everything after the class may be left out:
// [["12"]] gives class 12 with M 0 and the range 0 to 100. Entries that are not arrays or have no
// class are skipped. Text that is not a JSON array gives no rows.
std::vector<TClassLimitRow> BuildClassLimitRows(TAllData& registry, std::string_view classesJSON,
                                                std::string_view hJSON, const std::string& language) {
  std::vector<TClassLimitRow> rows;
  const json::value classes = ParseClassificationJSON(classesJSON);
  if (!classes.is_array()) return rows;
  std::vector<std::string> h;
  const json::value hs = ParseClassificationJSON(hJSON);
  // Statements may also be stored as a plain list, which is split when the text is not a JSON
  // array.
  if (hs.is_array())
    for (const json::value& v : hs.as_array()) h.push_back(ClassificationValueText(v));
  else
    h = SplitDossierList(hJSON);
  for (const json::value& row : classes.as_array()) {
    if (!row.is_array() || row.as_array().empty()) continue;
    const json::array& r = row.as_array();
    TClassLimitRow out;
    out.Class = ClassificationValueText(r[0]);
    if (out.Class.empty()) continue;
    out.M = r.size() > 1 ? static_cast<int>(ClassificationNumber(r[1], 0)) : 0;
    out.Low = r.size() > 2 ? ClassificationNumber(r[2], 0) : 0;
    out.High = r.size() > 3 ? ClassificationNumber(r[3], 100) : 100;
    rows.push_back(std::move(out));
  }
  // Identifiers are collected from the accepted rows, not from the input, so that the paired
  // statements line up with rows by index.
  std::vector<std::string> classIds;
  for (const TClassLimitRow& row : rows) classIds.push_back(row.Class);
  const std::vector<std::string> paired = PairClassStatements(registry, classIds, std::move(h), language);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].H = paired[i];
  return rows;
}

void FillClassRows(TAllData& registry, const std::vector<TClassLimitRow>& rows) {
  TBasicData* table = registry.GetObject(ldClassI);
  if (!table) return;
  // Emptied before the check for no rows, so an unclassified substance does not show the previous
  // one's classes.
  table->EmptyTable();
  if (rows.empty()) return;
  // The class is the table's index field: the store answers it from the row's
  // index column, so the row carries it there too (else the list shows no class).
  json::array values;
  // The list is flat: the seven column names first, then seven values per row in this same order.
  // Two rows make 21 entries, while rowCount is 2. Adding a column means changing the names, the
  // pushes below and fieldCount together.
  for (const char* name : {"id", "data", "lang", "lastmodifieddate", "state", "indexchar", "indexint"})
    values.emplace_back(name);
  std::int64_t number = 0;
  for (const TClassLimitRow& row : rows) {
    json::array h;
    if (!row.H.empty()) h.emplace_back(row.H);
    // Stored as a one-element list; TakeClassRows strips the brackets again.
    const std::string cl = "[" + row.Class + "]";
    values.emplace_back(++number);
    values.push_back(json::object{{"cl", cl},
                                  {"m", row.M},
                                  {"sllow", ClassificationLimit(row.Low)},
                                  {"slhigh", ClassificationLimit(row.High)},
                                  {"h", json::serialize(h)}});
    values.emplace_back("A");
    values.emplace_back(0);
    values.emplace_back(1);
    values.emplace_back(cl);
    values.emplace_back(0);
  }
  json::object form{{"fieldCount", 7}, {"values", std::move(values)},
                    {"rowCount", static_cast<std::int64_t>(rows.size())}};
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  table->MergeRows(json::serialize(form), stamp, actions, TMergeMode::Insert);
}

// The counterpart of FillClassRows: reads the table back, including rows changed or added since.
// Rows without a readable document or a class are left out.
std::vector<TClassLimitRow> TakeClassRows(TAllData& registry) {
  std::vector<TClassLimitRow> rows;
  TBasicData* table = registry.GetObject(ldClassI);
  if (!table) return rows;
  // Read from the rows' documents: a row added in the list need not carry
  // its class in the index column.
  auto result = table->Select({}, {}, {"data"}, 0, "");
  if (!result) return rows;
  // Gives strings without their quotes, other values as JSON text and a missing member as an empty
  // text.
  const auto member = [](const json::object& doc, const char* name) {
    const json::value* v = doc.if_contains(name);
    return v ? (v->is_string() ? std::string(v->as_string()) : json::serialize(*v)) : std::string();
  };
  for (int r = 1; r <= result->RowCount(); ++r) {
    const json::value parsed = ParseClassificationJSON(result->GetU(r, 0));
    if (!parsed.is_object()) continue;
    const json::object& doc = parsed.as_object();
    TClassLimitRow row;
    row.Class = ClassificationBare(member(doc, "cl"));
    if (row.Class.empty()) continue;
    // Takes a number directly or reads one from text; otherwise the default applies, so a row
    // without limits spans 0 to 100.
    const auto number = [&doc, &member](const char* name, double otherwise) {
      const json::value* v = doc.if_contains(name);
      if (v && v->is_number()) return v->to_number<double>();
      double n = 0;
      return TryUTF8ToFloatAny(member(doc, name), n) ? n : otherwise;
    };
    row.M = static_cast<int>(number("m", 0));
    row.Low = number("sllow", 0);
    row.High = number("slhigh", 100);
    const std::string hText = member(doc, "h");
    const json::value h = ParseClassificationJSON(hText);
    // The member may be JSON or a bare code. H302 does not parse, so its text is used as it is;
    // ["H302"] gives its first element.
    row.H = h.is_null() ? ClassificationBare(hText) : ClassificationValueText(h);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Writes the form BuildClassLimitRows reads, with all four values present: class 12 without limits
// gives [[12,0,0,100]].
std::string ClassLimitRowsJSON(const std::vector<TClassLimitRow>& rows) {
  json::array out;
  for (const TClassLimitRow& row : rows)
    out.push_back(json::array{ClassificationId(row.Class), row.M, ClassificationLimit(row.Low),
                              ClassificationLimit(row.High)});
  return json::serialize(out);
}

// Rows without a statement are left out, so positions here do not match those of
// ClassLimitRowsJSON; reading back relies on the pairing by class.
std::string ClassLimitHJSON(const std::vector<TClassLimitRow>& rows) {
  json::array out;
  for (const TClassLimitRow& row : rows)
    if (!row.H.empty()) out.emplace_back(row.H);
  return json::serialize(out);
}

std::string ClassLimitRowsText(TAllData& registry, const std::vector<TClassLimitRow>& rows) {
  std::vector<TClassRowText> texts;
  // The range 0 to 100 is how a row says it has no specific limit, so the limit flag is set only
  // for any other range.
  for (const TClassLimitRow& row : rows)
    texts.push_back({row.Class, row.M, !(row.Low == 0 && row.High == 100), row.Low, row.High, !row.H.empty(), row.H});
  return ClassRowsText(registry, texts, THCodes::Omit);
}

TImportedClassification ClassificationFromAnnex(const TAnnexInfo& annex) {
  TImportedClassification out;
  out.Rows = ClassRowsOfColumns({annex.classno, annex.m, annex.scl, annex.l_limit, annex.h_limit, annex.h});
  // Takes the statements from the rows, so an annex entry beyond the last class is not carried
  // over.
  for (const TClassLimitRow& row : out.Rows)
    if (!row.H.empty()) out.H.push_back(row.H);
  return out;
}

TImportedClassification ClassificationFromDossier(const TDossierInfo& dossier) {
  TImportedClassification out;
  out.Rows = ClassRowsOfColumns(
      {dossier.Classes, dossier.MFactors, dossier.Scl, dossier.SclLow, dossier.SclHigh, dossier.H});
  // Goes through the dossier's own column rather than the rows, so statements beyond the last
  // class are kept.
  for (const std::string& h : dossier.H)
    if (!TrimUTF8(h).empty()) out.H.push_back(TrimUTF8(h));
  out.Color = TrimUTF8(dossier.Color);
  out.RegNo = TrimUTF8(dossier.RegNo);
  out.PH = TrimUTF8(dossier.ph);
  // An empty dossier has no state to give.
  out.State = dossier.Classes.empty() && out.RegNo.empty() ? -1 : dossier.State;
  // The loops run to the size of the result's arrays, so the dossier's must be at least as long.
  for (std::size_t i = 0; i < out.Dnel.size(); ++i) out.Dnel[i] = TrimUTF8(dossier.Dnel[i]);
  for (std::size_t i = 0; i < out.Pnec.size(); ++i) out.Pnec[i] = TrimUTF8(dossier.Pnec[i]);
  return out;
}

// Splits the given texts at blanks into distinct codes, then looks up each code's note. Pairs come
// back in order of first appearance; a code without a row or with a blank text is left out.
std::vector<std::pair<std::string, std::string>> ClassNotes(TAllData& registry,
                                                            const std::vector<std::string>& noteCodes) {
  std::vector<std::string> codes;
  for (const std::string& text : noteCodes)
    for (std::size_t at = 0; at < text.size();) {
      // Without a further blank, find gives npos and min cuts it to the text's end; at then passes
      // the end and the loop stops. "A B" yields A and B, and doubled blanks yield empty pieces
      // that are dropped.
      const std::size_t end = std::min(text.find(' ', at), text.size());
      const std::string code = TrimUTF8(text.substr(at, end - at));
      at = end + 1;
      if (!code.empty() && std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
  std::vector<std::pair<std::string, std::string>> notes;
  TBasicData* table = registry.GetObject(ldDossierNote);
  if (!table || codes.empty()) return notes;
  for (const std::string& code : codes) {
    // A one-character code is keyed with the prefix, "A" as "Note A"; longer ones are looked up
    // unchanged. The returned pair keeps the code as it was given.
    const std::string key = code.size() == 1 ? "Note " + code : code;
    auto row = table->Select({"note"}, {key}, {"t"}, 0, "");
    if (row && row->HasData() && !TrimUTF8(std::string(row->GetU(1, 0))).empty())
      notes.emplace_back(code, std::string(row->GetU(1, 0)));
  }
  return notes;
}
