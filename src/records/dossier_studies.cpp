/*
 * Turns the studies, DNEL and PNEC values of a dossier into grid rows and translates the dossier's
 * phrases. LoadDossierStudies picks a table and a row builder by grid number; the builder returns
 * JSON documents, which WriteAndRead puts into the table and reads back as the result. The table
 * is thus shared working space that holds the rows of the last call. What the index means depends
 * on the grid: a study kind, a single study, or just a sign that says whether to rebuild.
 */
#include "records/dossier_studies.h"

#include <boost/json.hpp>
#include <vector>

#include "foundation/json_list_texts.h"
#include "foundation/text_editing.h"
#include "foundation/units_texts.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/columns_info.h"
#include "store/result_table.h"
#include "store/table_catalogue.h"
#include "store/translator_lookup.h"

namespace json = boost::json;

namespace {
// Reliability, year and guideline are numbers only when set.
json::value NumberOrEmpty(std::int32_t n) { return n > 0 ? json::value(n) : json::value(""); }

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Columns without a field name are skipped. The result is padded with empty texts to exactly count
// entries, so callers can use fixed indexes even when the table has fewer columns.
std::vector<std::string> Captions(TBasicData& table, std::size_t count) {
  std::vector<std::string> captions;
  for (const auto& c : table.ColumnsInfo()) {
    if (captions.size() == count) break;
    if (!c.FieldName.empty()) captions.push_back(TrimRight(c.Caption));
  }
  captions.resize(count);
  return captions;
}

std::unique_ptr<TSQLTolvaTableDB> WriteAndRead(TBasicData& table, const json::array& documents,
                                               const std::vector<std::string>& fields) {
  // With no documents the table is emptied, so that the read does not return the rows of an
  // earlier dossier. The order of fields sets the column numbers of the result.
  if (documents.empty()) table.EmptyTable();
  else table.FillRows(documents, TFillStart::Empty, "A");
  return table.Select({}, {}, fields, 0, "");
}

json::array Studies(TAllData& registry, const TDossierInfo& d, int index) {
  json::array docs;
  if (index < 0 || static_cast<std::size_t>(index) >= d.StudyKinds.size()) return docs;
  // The index selects a kind in StudyKinds, but arow records the position in d.Studies. That
  // position is the index StudyResults expects, so it must not be counted within the kind.
  for (std::size_t i = 0; i < d.Studies.size(); ++i) {
    const auto& s = d.Studies[i];
    if (s.typ != d.StudyKinds[static_cast<std::size_t>(index)]) continue;
    docs.push_back(json::object{{"arow", static_cast<std::int64_t>(i)}, {"study", s.name},
                                {"r", NumberOrEmpty(s.reliability)}, {"year", NumberOrEmpty(s.reference_year)},
                                {"oecd", NumberOrEmpty(s.oecd)}, {"url", s.url}});
  }
  return docs;
}

// Only the value is translated; the name follows unchanged after a comma, as in "value, name". A
// blank translation falls back to the value itself.
std::string ResultText(TAllData& registry, const TDossierResult& r, const std::string& lang) {
  std::string text = TranslateDossier(registry, "L", r.value, lang);
  if (text.empty()) text = r.value;
  if (!TrimUTF8(r.name).empty()) text += ", " + r.name;
  return text;
}

json::array StudyResults(TAllData& registry, const TDossierInfo& d, int index, const std::string& lang) {
  json::array docs;
  if (index < 0 || static_cast<std::size_t>(index) >= d.Studies.size()) return docs;
  const auto& s = d.Studies[static_cast<std::size_t>(index)];
  // Type, route and organism belong to the study and are repeated in each result row. Guideline
  // 404 with a purpose reads "OECD 404, " and the purpose; without a guideline the purpose stands
  // alone.
  std::string type = s.oecd > 0 ? "OECD " + std::to_string(s.oecd) : std::string();
  const std::string purpose = TranslateDossier(registry, "S", s.purposeflag, lang);
  if (!purpose.empty()) type += (type.empty() ? "" : ", ") + purpose;
  const std::string route = TranslateDossier(registry, "R", s.route, lang);
  const std::string organism = TranslateDossier(registry, "A", s.organism, lang);
  for (const auto& r : s.Results)
    docs.push_back(
        json::object{{"typ", type}, {"result", ResultText(registry, r, lang)}, {"exp", route}, {"org", organism}});
  return docs;
}

json::array DnelRows(TAllData& registry, TBasicData& table, const TDossierInfo& d) {
  auto label = [&](int n) { return TranslateKey(registry, n, "dnelinfotxt", "v"); };
  auto group = [&](int n) { return TranslateKey(registry, n, "eccsinfotxt", "v"); };
  const auto values = DnelInDisplayOrder(d);
  const auto captions = Captions(table, 6);
  json::array docs;
  auto cell = [](std::string text) { return json::value(text.empty() ? std::string(" ") : text); };
  // The captions form the first row of the data, so the grid gets 19 rows: this one and the 18
  // values in display order.
  docs.push_back(json::object{{"es", cell(captions[0])}, {"ce", cell(captions[1])}, {"te", cell(captions[2])},
                              {"tu", cell(captions[3])}, {"u", cell(captions[4])}, {"v", cell(captions[5])}});
  for (int k = 1; k <= 18; ++k) {
    // Headings stand on a single row of their block: row 5 for the dnw keys of rows 1 to 8, row 14
    // for the dnu keys of rows 9 to 18. A change of kDnelDisplayKeys has to move these numbers
    // too.
    std::string es = k == 5 ? group(9) : k == 14 ? group(10) : "";
    std::string ce = (k == 2 || k == 10) ? label(0) : (k == 6 || k == 14) ? label(1) : k == 17 ? label(2) : "";
    std::string te;
    if (k == 17) te = label(5) + " " + label(6);
    else if (k == 18) te = label(3) + " " + label(4);
    else te = label(std::array<int, 4>{5, 6, 3, 4}[static_cast<std::size_t>((k - 1) % 4)]);
    std::string tu = (k % 2 == 1 || k == 18) ? label(7) : label(8);
    std::string u = " " + TranslateKey(registry, k - 1, "dnelinfotxt", "v2");
    std::string v = StripUnits(values[static_cast<std::size_t>(k - 1)]);
    docs.push_back(json::object{{"es", cell(es)}, {"ce", cell(ce)}, {"te", cell(te)}, {"tu", cell(tu)},
                                {"u", cell(u)}, {"v", cell(v)}});
  }
  return docs;
}

json::array PnecRows(TAllData& registry, TBasicData& table, const TDossierInfo& d) {
  const auto captions = Captions(table, 5);
  json::array docs;
  docs.push_back(json::object{{"sln", captions[0]}, {"s", captions[1]}, {"pnec", captions[2]}, {"u", captions[3]},
                              {"v", captions[4]}});
  const std::string group11 = TranslateKey(registry, 11, "eccsinfotxt", "v");
  // One translated text serves two rows: its first word goes to row 3 and the rest to row 4.
  // Without a space row 3 gets the whole text and row 4 stays empty.
  const auto blank = group11.find(' ');
  std::vector<std::string> infoCaptions;
  if (TBasicData* info = registry.GetObject(ldECCSInfo)) {
    // Captions are collected from the first column starting with "pn" onwards, and row k takes
    // number k - 1. The PNEC columns must therefore follow each other in the order of kPnecKeys.
    bool from = false;
    for (const auto& c : info->ColumnsInfo()) {
      if (c.FieldName.starts_with("pn")) from = true;
      if (from) infoCaptions.push_back(c.Caption);
    }
  }
  for (int k = 1; k <= 9; ++k) {
    std::string sln;
    if (k == 3) sln = group11.substr(0, blank);
    else if (k == 4 && blank != std::string::npos) sln = group11.substr(blank + 1);
    else if (k == 8) sln = TranslateKey(registry, 12, "eccsinfotxt", "v");
    const std::string s =
        static_cast<std::size_t>(k - 1) < infoCaptions.size() ? infoCaptions[static_cast<std::size_t>(k - 1)] : "";
    docs.push_back(json::object{{"sln", sln},
                                {"s", s},
                                {"pnec", TranslateKey(registry, k - 1, "pnecinfotxt", "v")},
                                {"u", TranslateKey(registry, k - 1, "pnecinfotxt", "v2")},
                                {"v", " " + StripUnits(d.Pnec[static_cast<std::size_t>(k - 1)])}});
  }
  return docs;
}

json::array AcuteStudies(TAllData& registry, const TDossierInfo& d, int index, const std::string& lang) {
  static constexpr const char* kRoutes[] = {"oral", "dermal", "inhalation"};
  json::array docs;
  if (index < 0 || static_cast<std::size_t>(index) >= d.StudyKinds.size()) return docs;
  for (const auto& s : d.Studies) {
    if (s.typ != d.StudyKinds[static_cast<std::size_t>(index)]) continue;
    std::string results;
    for (const auto& r : s.Results) {
      if (!results.empty()) results += "<br>";
      results += r.value + (r.name.empty() ? "" : ", " + r.name);
    }
    // The joined results are looked up as one text, so a phrase replaces them only when it matches
    // the whole, line breaks included.
    const std::string resultText = TranslateDossier(registry, "L", results, lang);
    if (!resultText.empty()) results = resultText;
    // Without a route the kind tells it (oral, dermal, inhalation studies).
    std::string routeCode = s.route;
    if (routeCode.empty())
      for (const char* route : kRoutes)
        if (s.typ == route) routeCode = route;
    const std::string purpose = TranslateDossier(registry, "S", s.purposeflag, lang);
    std::string line = s.oecd >= 1 ? "OECD " + std::to_string(s.oecd) : std::string();
    if (!purpose.empty()) line += (line.empty() ? "" : ", ") + purpose;
    // ro and po keep the untranslated codes beside the translated route and purpose, so rows can
    // be chosen by them in whatever language is shown.
    docs.push_back(json::object{{"study", s.name},
                                {"r", NumberOrEmpty(s.reliability)},
                                {"year", NumberOrEmpty(s.reference_year)},
                                {"oecd", NumberOrEmpty(s.oecd)},
                                {"result", results},
                                {"route", TranslateDossier(registry, "R", routeCode, lang)},
                                {"organism", TranslateDossier(registry, "A", s.organism, lang)},
                                {"purpose", purpose},
                                {"ucel", line},
                                {"ro", routeCode},
                                {"po", s.purposeflag}});
  }
  return docs;
}
}  // namespace

std::unique_ptr<TSQLTolvaTableDB> LoadDossierStudies(TAllData& registry, const TDossierInfo& dossier, int index,
                                                     int grid, const std::string& language) {
  // Apart from the acute studies, the grid number itself is the key of the table, so the two
  // enumerations must agree for these grids.
  const LoadData ld = grid == dgAcuteStudies ? ldDossierStudy : static_cast<LoadData>(grid);
  if (grid != dgStudies && grid != dgStudyResults && grid != dgDnel && grid != dgPnec && grid != dgAcuteStudies)
    return nullptr;
  TBasicData* table = registry.GetObject(ld);
  if (!table) return nullptr;
  switch (grid) {
    case dgStudies:
      return WriteAndRead(*table, Studies(registry, dossier, index), {"study", "r", "year", "oecd", "url", "arow"});
    case dgStudyResults:
      return WriteAndRead(*table, StudyResults(registry, dossier, index, language), {"typ", "result", "exp", "org"});
    case dgDnel: {
      const std::vector<std::string> fields{"es", "ce", "te", "tu", "u", "v"};
      // A negative index reads the table as it stands, without rebuilding it; the other values all
      // rebuild it alike.
      if (index < 0) return table->Select({}, {}, fields, 0, "");
      return WriteAndRead(*table, DnelRows(registry, *table, dossier), fields);
    }
    case dgPnec: {
      const std::vector<std::string> fields{"sln", "s", "pnec", "u", "v"};
      if (index < 0) return table->Select({}, {}, fields, 0, "");
      return WriteAndRead(*table, PnecRows(registry, *table, dossier), fields);
    }
    default:
      // SelectStudies reads these rows by column number (5 level, 6 year, 9 route, 10 kind), so
      // new fields belong at the end.
      return WriteAndRead(*table, AcuteStudies(registry, dossier, index, language),
                          {"study", "oecd", "result", "organism", "route", "r", "year", "purpose", "ucel", "ro", "po"});
  }
}

// The translated field is a JSON array of texts and n counts from 0. A missing field or a position
// outside the list gives an empty text.
std::string TranslateKey(TAllData& registry, int n, const std::string& row, const std::string& column) {
  const auto list = TranslatorField(registry, row, column);
  if (!list || n < 0) return {};
  const auto items = JSONArrayToTexts(*list);
  return static_cast<std::size_t>(n) < items.size() ? TrimUTF8(items[static_cast<std::size_t>(n)]) : std::string();
}

namespace {
// The phrase rows of a type: another language than the current one is fetched
// once into the external phrase table; when that fails the main table asks
// the service for the language.
std::unique_ptr<TSQLTolvaTableDB> PhraseRows(TAllData& registry, std::string_view type,
                                             const std::string& language) {
  const std::vector<std::string> fields{"dttyp"}, values{std::string(type)}, columns{"key", "t"};
  if (!language.empty() && language != registry.State().GetLanguage()) {
    // The external table is added on first use and fetched again afterwards. If loading the
    // language fails, control falls through to the main table below.
    if (!registry.GetObject(ldExtDossierTranslate)) registry.AddTable(ldExtDossierTranslate);
    TBasicData* ext = registry.GetObject(ldExtDossierTranslate);
    if (ext && registry.LoadLanguageTable(language, std::string(kMainSchema), ldExtDossierTranslate,
                                          "dossier_translate"))
      return ext->Select(fields, values, columns, 0, std::string());
  }
  TBasicData* table = registry.GetObject(ldDossierTranslate);
  return table ? table->SelectLang(fields, values, columns, 0, std::string(), language) : nullptr;
}
}  // namespace

std::string TranslateDossier(TAllData& registry, std::string_view type, std::string_view text,
                             const std::string& language) {
  if (TrimUTF8(text).empty()) return std::string(text);
  // Two keys are tried, both trimmed and in lower case: the full text, then the text without its
  // final full stops. "Oral." is looked up as "oral." and then "oral".
  std::vector<std::string> keys{LowerUTF8(TrimUTF8(text))};
  std::string bare = keys[0];
  while (!bare.empty() && bare.back() == '.') bare.pop_back();
  if (bare != keys[0]) keys.push_back(bare);
  const auto rows = PhraseRows(registry, type, language);
  if (!rows) return std::string(text);
  // The outer loop runs over the keys, so a match of the full text in a late row still beats an
  // earlier row matching the shortened one.
  for (const auto& key : keys)
    for (int r = 1; r <= rows->RowCount(); ++r)
      if (LowerUTF8(TrimUTF8(rows->GetU(r, 0))) == key) return std::string(rows->GetU(r, 1));
  return std::string(text);
}
