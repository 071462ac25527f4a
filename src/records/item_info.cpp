/*
 * Builds lists of substance records from a stored composition, a JSON array of IDs or of [id,
 * concentration, name kind] rows, and turns such lists into captions, HTML, plain text and JSON
 * again. LoadItemInfoRecords parses the text first and then adds data by level: 0 keeps IDs and
 * name kinds, 1 adds names, 2 adds limits and substance fields, 3 adds the classification. The
 * steps build on each other: the extra substance info has to be in place before the name kind is
 * settled, and the classification relies on marks gathered from both tables.
 */
#include "records/item_info.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>

#include "foundation/text_arrays.h"
#include "foundation/json_arrays.h"
#include "foundation/json_list_texts.h"
#include "foundation/format_settings.h"
#include "foundation/sql_lists.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/tolerant_json.h"
#include "foundation/units_texts.h"
#include "records/hghs_info.h"
#include "records/loose_json.h"
#include "records/lookup_texts.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/table_catalogue.h"

namespace json = boost::json;
namespace so = SelectOption;

namespace {
const std::vector<std::string> kNameFields = {"id", "t", "t2", "t3"};
const std::vector<std::string> kSubstanceFields = {"id", "t", "t2", "t3", "e", "c", "i", "r", "d", "url", "inci"};

std::string IdsList(const std::vector<std::int64_t>& ids) {
  std::vector<std::string> texts;
  for (auto id : ids) texts.push_back(std::to_string(id));
  return SQLQuotedList(texts, TSQLNumbers::Bare);
}

// Kind 3 selects the name from the extra info table; other values are clamped to 0..2, so a stray
// stored kind such as 7 reads Names[2] and does not run past the array.
const std::string& NameOf(const TItemInfoRecord& item, int kind) {
  return kind == 3 ? item.InfoName : item.Names[static_cast<std::size_t>(std::clamp(kind, 0, 2))];
}

// A column the query did not return reads as empty, which lets the same code serve rows with
// different field lists.
std::string Cell(const TSQLTolvaTableDB& rows, int r, std::string_view name) {
  const int c = rows.FieldIndex(name);
  return c < 0 ? std::string() : std::string(rows.GetU(r, c));
}

// Fills the substance fields of a component from its row.
void TakeSubstanceRow(TItemInfoRecord& item, const TSQLTolvaTableDB& rows, int r, bool currentLanguage, int level,
                      bool adjustNameKind) {
  item.Names = {Cell(rows, r, "t"), Cell(rows, r, "t2"), Cell(rows, r, "t3")};
  // Falls back to the first name when the chosen one is blank. For kind 3 this tests InfoName, so
  // ReadSubstanceInfo must have run before.
  if (adjustNameKind && NameOf(item, item.NameKind).empty()) item.NameKind = 0;
  // Outside the current language the record takes over the "rowid" value as its ID, so steps that
  // match by the composition's ID have to come earlier.
  const std::string id = currentLanguage ? Cell(rows, r, "id") : Cell(rows, r, "rowid");
  if (!id.empty()) item.ID = UTF8ToInt64Def(id, static_cast<std::int32_t>(item.ID));
  // Level 1 queries fetch just the ID and names, so the remaining fields are left alone.
  if (level < 2) return;
  item.EC = Cell(rows, r, "e");
  item.CAS = Cell(rows, r, "c");
  item.IndexNo = Cell(rows, r, "i");
  item.RegNo = Cell(rows, r, "r");
  item.Marks = JSONArrayToTexts(Cell(rows, r, "d"));
  item.URL = Cell(rows, r, "url");
  item.INCI = Cell(rows, r, "inci");
}

// Returns the first row whose language-dependent ID column or plain "id" column matches. Data rows
// count from 1, and -1 means not found, also for a null result, which callers pass when a query
// was not made.
int FindRow(const TSQLTolvaTableDB* rows, std::int64_t id, bool currentLanguage) {
  if (!rows) return -1;
  const int c = rows->FieldIndex(currentLanguage ? "id" : "rowid");
  const int alt = rows->FieldIndex("id");
  for (int r = 1; r <= rows->RowCount(); ++r) {
    if (c >= 0 && UTF8ToInt64Def(rows->GetU(r, c), 0) == id) return r;
    if (alt >= 0 && UTF8ToInt64Def(rows->GetU(r, alt), 0) == id) return r;
  }
  return -1;
}

void ReadSubstanceInfo(TAllData& registry, TItemInfoRecords& list, const std::vector<std::int64_t>& ids,
                       const std::string& language, bool currentLanguage) {
  TBasicData* info = registry.GetObject(ldECCSInfo);
  if (!info || ids.empty()) return;
  auto rows = info->Select({"eccsid"}, {IdsList(ids)}, {"eccsid", "t4", "du", "cltyp"}, so::In, "");
  // In another language the translated query runs only when the base query found rows, and its
  // result then replaces the base one.
  if (!currentLanguage && rows && rows->HasData())
    rows = info->SelectLang({"eccsid"}, {IdsList(ids)}, {"eccsid", "t4", "du", "cltyp"}, so::In, "", language);
  for (int r = 1; rows && r <= rows->RowCount(); ++r) {
    const auto id = UTF8ToInt64Def(rows->GetU(r, 0), 0);
    // The search does not stop at the first match, because a list loaded with duplicates kept can
    // hold the same ID several times and each record needs the info.
    for (auto& item : list)
      if (item.ID == id) {
        item.InfoName = std::string(rows->GetU(r, 1));
        item.InfoMarks = JSONArrayToTexts(rows->GetU(r, 2));
        // An empty "cltyp" leaves ClassKind as it is; the -1 set by the loader then makes
        // LoadClassification work the kind out from the marks.
        if (!rows->GetU(r, 3).empty()) item.ClassKind = static_cast<std::int32_t>(UTF8ToInt64Def(rows->GetU(r, 3), -1));
      }
  }
}

// Loads the data that belongs to ClassKind: 0 the local dossier, 1 the annex classes, other kinds
// nothing. A kind of -1 is undecided and is settled here, so it needs Marks and InfoMarks to be
// filled already.
void LoadClassification(TAllData& registry, TItemInfoRecord& item) {
  switch (item.ClassKind) {
    case -1: {
      item.ClassKind = 1;
      LoadEccsClasses(registry, item.Annex, item.ID);
      std::vector<std::string> marks = item.Marks;
      marks.insert(marks.end(), item.InfoMarks.begin(), item.InfoMarks.end());
      auto has = [&](char c) {
        return std::any_of(marks.begin(), marks.end(), [c](const std::string& m) { return !m.empty() && m[0] == c; });
      };
      // A mark starting with C wins over one starting with D: "C2" with "D1" gives 1, "D1" alone
      // gives 2, and no marks at all give 1.
      item.ClassKind = has('C') ? 1 : has('D') ? 2 : 1;
      break;
    }
    case 0: LoadDossierInfo(registry, item.LocalDossier, item.ID, -1); break;
    case 1: LoadEccsClasses(registry, item.Annex, item.ID); break;
    default: break;
  }
}

QString LocalNumber(const TAllData& registry, std::string text) {
  std::replace(text.begin(), text.end(), '.', registry.State().DisplayFormat.decimalSeparator);
  return UTF8ToStr(text);
}

// "0.####"-style: at most `decimals` decimals, trailing zeros dropped.
std::string Pattern(double x, int decimals) {
  std::string s = FixedToUTF8(x, decimals);
  // Zeros are dropped only behind a point, otherwise "100" would shrink to "1". With four decimals
  // "12.5000" becomes "12.5" and "3.0000" becomes "3"; a tiny negative number ends as "-0" and is
  // returned as "0".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s == "-0" ? "0" : s;
}

// A range "0.####" - "0.####" (blanks dropped beyond 15 characters) or one
// value "0.######", with the display separator; empty for no concentration.
QString RangeConcentrationText(const TItemInfoRecord& item, char separator) {
  if (item.Upper == 0) return {};
  std::string text = item.Lower != item.Upper ? Pattern(item.Lower, 4) + " - " + Pattern(item.Upper, 4)
                                              : Pattern(item.Upper, 6);
  // "0.1234 - 12.3456" has 16 characters and becomes "0.1234-12.3456", while "10 - 25" keeps its
  // blanks.
  if (text.size() > 15) std::erase(text, ' ');
  std::replace(text.begin(), text.end(), '.', separator);
  return UTF8ToStr(text);
}
}  // namespace

// Splits a text such as "10-25" into 10 and 25; a single "5" sets both limits to 5. A half that
// cannot be read counts as 0, and empty text gives 0 for both.
void ParseConcentration(std::string_view text, double& lower, double& upper) {
  std::string t = TrimUTF8(text);
  if (t.empty()) t = "0";
  // The search starts at the second character so that a leading minus is read as a sign and not as
  // the range dash.
  const auto dash = t.find('-', 1);
  double a = 0;
  if (!TryUTF8ToFloatAny(TrimUTF8(t.substr(0, dash)), a)) a = 0;
  lower = a;
  upper = a;
  if (dash != std::string::npos) {
    double b = 0;
    upper = TryUTF8ToFloatAny(TrimUTF8(t.substr(dash + 1)), b) ? b : 0;
  }
}

void LoadItemInfoRecords(TAllData& registry, TItemInfoRecords& list, std::string_view composition, int level,
                         TDuplicates duplicates, const std::string& language) {
  // Clearing comes first, so each early return for unusable text leaves an empty list and no old
  // records.
  list.clear();
  const std::string text = TrimUTF8(composition);
  if (!IsJSONArrayText(text)) return;
  const json::value parsed = ParseLooseOrNull(text);
  if (!parsed.is_array()) return;
  std::vector<json::array> entries;
  if (!text.starts_with("[[")) {
    // A flat list like [12,15] is brought into the row form [12,"0","0"], so one loop handles both
    // notations.
    for (const auto& id : parsed.as_array()) entries.push_back(json::array{id, "0", "0"});
  } else {
    // Entries that are not arrays become empty rows, which the loop below skips.
    for (const auto& e : parsed.as_array()) entries.push_back(e.is_array() ? e.as_array() : json::array{});
    if (entries.empty() || entries.front().empty()) return;
  }
  const bool currentLanguage = language.empty() || language == registry.State().GetLanguage();
  auto asText = [](const json::value& v) { return v.is_string() ? std::string(v.as_string()) : json::serialize(v); };
  std::vector<std::int64_t> ids, ownIds;
  for (const auto& e : entries) {
    if (e.empty()) continue;
    const std::int64_t id = UTF8ToInt64Def(asText(e[0]), 0);
    // With Skip the first occurrence wins; the concentration and name kind of later ones are
    // ignored.
    if (duplicates == TDuplicates::Skip && IndexOfItemInfo(list, id) >= 0) continue;
    TItemInfoRecord item;
    item.ID = id;
    item.ClassKind = -1;
    item.NameKind = e.size() >= 3 ? static_cast<std::int32_t>(UTF8ToInt64Def(asText(e[2]), 0)) : 0;
    // Records with an ID of 0 or below stay in the list but are not queried. In another language,
    // IDs from kOwnIdBound upwards are also gathered for a second query.
    if (level > 0 && id > 0) {
      ids.push_back(id);
      if (!currentLanguage && id >= kOwnIdBound) ownIds.push_back(id);
    }
    if (level > 1 && e.size() > 1) ParseConcentration(asText(e[1]), item.Lower, item.Upper);
    list.push_back(std::move(item));
  }
  if (level == 0 || ids.empty()) return;
  TBasicData* eccs = registry.GetObject(ldEccs);
  if (!eccs) return;
  const auto& fields = level == 1 ? kNameFields : kSubstanceFields;
  auto main = eccs->SelectLang({"id"}, {IdsList(ids)}, fields, so::In, "", language);
  std::unique_ptr<TSQLTolvaTableDB> own;
  // This second query reads the schema given by GetSchema(1) and serves as the fallback for own
  // IDs that the main result lacks.
  if (!currentLanguage && !ownIds.empty())
    own = eccs->SelectLang({"id"}, {IdsList(ownIds)}, fields, so::In, "", language, eccs->GetSchema(1));
  // Level 1 normally needs only the main table, but a record with name kind 3 shows InfoName,
  // which comes from the info table.
  const bool needInfo = level >= 2 || std::any_of(list.begin(), list.end(), [](const auto& i) { return i.NameKind == 3; });
  // This has to run before the rows are taken over: it matches by the composition's IDs, which
  // TakeSubstanceRow may replace, and it supplies the InfoName that the name kind check reads.
  if (needInfo) ReadSubstanceInfo(registry, list, ids, language, currentLanguage);
  for (auto& item : list) {
    int r = FindRow(main.get(), item.ID, currentLanguage);
    const TSQLTolvaTableDB* rows = main.get();
    if (r < 0) {
      r = FindRow(own.get(), item.ID, currentLanguage);
      rows = own.get();
    }
    // A substance found in neither result keeps its ID and limits, without names.
    if (r < 0) continue;
    TakeSubstanceRow(item, *rows, r, currentLanguage, level, true);
  }
  // Classification comes last because it uses the final ID, the marks of both tables and any
  // ClassKind read from the info table.
  if (level >= 3)
    for (auto& item : list) LoadClassification(registry, item);
}

// Leaves list untouched when the table or row is missing or the stored text is "[]", so a caller
// that wants only this row's items has to pass an empty list.
void LoadItemsOfRow(TAllData& registry, TItemInfoRecords& list, LoadData table, int level, TDuplicates duplicates,
                    const std::string& language, std::int64_t rowID) {
  TBasicData* t = registry.GetObject(table);
  if (!t) return;
  auto rows = t->SelectByID({"items"}, 0, rowID);
  if (rows && rows->HasData() && TrimUTF8(rows->GetU(1, 0)) != "[]")
    LoadItemInfoRecords(registry, list, rows->GetU(1, 0), level, duplicates, language);
}

// Puts substance substanceID into the record found by key, or into position newIndex when key is
// not in the list. Returns the index used, or -1 when the key is unknown and newIndex is negative.
// For a known record a nameKind of -1 keeps its present kind.
int LoadItemInfoRecord(TAllData& registry, TItemInfoRecords& list, std::string_view key,
                       std::string_view substanceID, const std::string& language, int newIndex, int nameKind,
                       std::string_view concentration) {
  const std::int64_t keyId = UTF8ToInt64Def(StripBrackets(TrimUTF8(key)), 0);
  const std::int64_t id = UTF8ToInt64Def(StripBrackets(TrimUTF8(substanceID)), 0);
  int at = IndexOfItemInfo(list, keyId);
  const bool known = at >= 0;
  if (known) {
    if (nameKind != -1) list[static_cast<std::size_t>(at)].NameKind = nameKind;
  } else {
    if (newIndex < 0) return -1;
    // The list only grows: with 2 records and newIndex 4 it is resized to 5, leaving default
    // records at 2 and 3. A newIndex inside the list reuses the record already there.
    if (static_cast<int>(list.size()) < newIndex + 1) list.resize(static_cast<std::size_t>(newIndex) + 1);
    at = newIndex;
    list[static_cast<std::size_t>(at)].NameKind = 0;
    list[static_cast<std::size_t>(at)].ClassKind = -1;
  }
  auto& item = list[static_cast<std::size_t>(at)];
  ParseConcentration(concentration, item.Lower, item.Upper);
  ParseAnnexInfo(registry, item.Annex, "");
  LoadEccsClasses(registry, item.Annex, id);
  const bool currentLanguage = language.empty() || language == registry.State().GetLanguage();
  // A temporary one-record list lets ReadSubstanceInfo match by the new ID while item may still
  // carry the old one.
  TItemInfoRecords one(1);
  one[0].ID = id;
  ReadSubstanceInfo(registry, one, {id}, language, currentLanguage);
  item.InfoMarks = one[0].InfoMarks;
  item.InfoName = one[0].InfoName;
  if (one[0].ClassKind != -1) item.ClassKind = one[0].ClassKind;
  if (TBasicData* eccs = registry.GetObject(ldEccs)) {
    auto rows = eccs->SelectLang({"id"}, {std::to_string(id)}, kSubstanceFields, SelectOption::Typed, "", language);
    if (rows && rows->HasData()) {
      item.ID = id;
      // The name kind fallback applies only to a record that was already known; a new one starts
      // with kind 0 anyway.
      TakeSubstanceRow(item, *rows, 1, currentLanguage, 2, known);
    } else {
      item.Names = {};
    }
  }
  LoadClassification(registry, item);
  return at;
}

QString ItemCaption(const TItemInfoRecords& list, int index, TConcentration concentration, TItemName name) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return {};
  const auto& item = list[static_cast<std::size_t>(index)];
  // A record with ID -1 gets no caption, not even its concentration.
  if (item.ID == -1) return {};
  std::string text;
  if (name == TItemName::Shown) {
    // The first identifier present is shown, in the order index number, EC number, CAS number; the
    // first name is used when all three are empty.
    if (!item.IndexNo.empty()) text = "Index: " + item.IndexNo;
    else if (!item.EC.empty()) text = "ES: " + item.EC;
    else if (!item.CAS.empty()) text = "CAS: " + item.CAS;
    else text = item.Names[0];
    text = item.Prefix + text;
  }
  QString caption = UTF8ToStr(text);
  if (concentration == TConcentration::With) {
    const QString c = RangeConcentrationText(item, ProcessFormatSettings().decimalSeparator);
    if (!c.isEmpty()) caption += " " + c + "%";
  }
  return caption;
}

// Collects the distinct class texts and then the marks of one record. Kind 0 takes classes from
// the local dossier, other kinds from the annex data. The result is empty, without even the row
// number, when there are neither classes nor marks.
QString ItemHazardHTML(TAllData& registry, const TItemInfoRecords& list, int row, TRowNumber numbering) {
  if (row < 0 || static_cast<std::size_t>(row) >= list.size()) return {};
  const auto& item = list[static_cast<std::size_t>(row)];
  std::vector<std::string> classes;
  if (item.ClassKind == 0) {
    for (const auto& code : item.LocalDossier.Classes) {
      std::string text = ResolveIdListText(registry, "[" + code + "]", "class", ldClass, "EN");
      THGHSInfo list2;
      LoadHGHSInfo(registry, list2, "[" + code + "]", "", THazardTexts::Skip);
      // The class gets just the first dossier H code that is also among the visible codes of this
      // class; the dossier's order decides which one.
      const auto visible = HGHSVisibleHCodes(list2);
      for (const auto& h : item.LocalDossier.H)
        if (std::find(visible.begin(), visible.end(), h) != visible.end()) {
          text += " " + h;
          break;
        }
      if (std::find(classes.begin(), classes.end(), text) == classes.end()) classes.push_back(text);
    }
  } else if (AnnexHasClasses(item.Annex)) {
    for (std::size_t i = 0; i < item.Annex.classno.size(); ++i) {
      std::string text = ResolveIdListText(registry, "[" + item.Annex.classno[i] + "]", "class", ldClass, "EN");
      // classno and h are matched by position, and h may be shorter, so the index is checked
      // before it is read.
      if (i < item.Annex.h.size() && !item.Annex.h[i].empty()) text += " " + item.Annex.h[i];
      if (std::find(classes.begin(), classes.end(), text) == classes.end()) classes.push_back(text);
    }
  }
  std::vector<std::string> marks;
  // Mark IDs are put in quotes to form a JSON list of strings, unlike the class IDs above, which
  // go in bare.
  for (const auto* list2 : {&item.Marks, &item.InfoMarks})
    for (const auto& m : *list2) marks.push_back(ResolveIdListText(registry, "[\"" + m + "\"]", "d", ldSVHC, ""));
  if (classes.empty() && marks.empty()) return {};
  auto title = [&](LoadData ld) {
    TBasicData* t = registry.GetObject(ld);
    const auto cols = t ? t->ColumnsInfo() : TColumnsInfo{};
    return cols.empty() ? std::string() : cols.front().Title;
  };
  std::string classPart = "<b> " + title(ldClass) + ": </b>" + JoinTexts(classes, ", ");
  std::string markPart = marks.empty() ? std::string() : "<b> " + title(ldSVHC) + ": </b>" + JoinTexts(marks, ", ");
  if (classes.empty()) classPart.clear();
  if (numbering == TRowNumber::With) return UTF8ToStr("<b>" + std::to_string(row + 1) + ":</b>" + classPart + markPart);
  return UTF8ToStr(classPart + markPart);
}

// Classes give "DNGA" and marks give "DNGO"; a record with both gives "DNGADNGO", and one with
// neither gives an empty text.
std::string ItemDataMarks(const TItemInfoRecords& list, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return {};
  const auto& item = list[static_cast<std::size_t>(index)];
  std::string text = AnnexHasClasses(item.Annex) ? "DNGA" : "";
  if (!item.Marks.empty() || !item.InfoMarks.empty()) text += "DNGO";
  return text;
}

// An index outside the list counts as having no ID, so callers need no range check of their own.
bool ItemHasNoID(const TItemInfoRecords& list, int index) {
  return index < 0 || static_cast<std::size_t>(index) >= list.size() || list[static_cast<std::size_t>(index)].ID < 1;
}

// Returns the first match; in a list that keeps duplicates, later records with the same ID are not
// reached through this function.
int IndexOfItemInfo(const TItemInfoRecords& list, std::int64_t id) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].ID == id) return static_cast<int>(i);
  return -1;
}

bool DeleteItemInfo(TItemInfoRecords& list, std::int64_t id) {
  // IDs of 0 or below do not name a substance and may belong to several records, so they are
  // refused.
  if (id <= 0) return false;
  const int at = IndexOfItemInfo(list, id);
  if (at < 0) return false;
  list.erase(list.begin() + at);
  return true;
}

// Writes the row form LoadItemInfoRecords reads, such as [[5,"10-25"],[7,"3",2]]. A name kind of 0
// is left out because the loader assumes 0 for a missing third entry, and an empty concentration
// is read back as 0.
std::string ItemInfosToJSON(const TItemInfoRecords& list) {
  json::array a;
  for (const auto& item : list) {
    if (item.ID <= 0) continue;
    const std::string c = item.Upper == 0 ? std::string()
                          : item.Lower != item.Upper ? FloatToUTF8(item.Lower) + "-" + FloatToUTF8(item.Upper)
                                                     : FloatToUTF8(item.Upper);
    json::array row{item.ID, c};
    if (item.NameKind != 0) row.emplace_back(item.NameKind);
    a.emplace_back(std::move(row));
  }
  return json::serialize(a);
}

QString ItemInfosToText(const TItemInfoRecords& list, TConcentration concentration) {
  return ItemInfosToText(list, concentration, ProcessFormatSettings().decimalSeparator);
}

// Each entry is written with a trailing comma and blank, and the loop at the end strips those of
// the last one. With a comma as separator, limits of 1.5 and 3 print as "1,50-3,00 %".
QString ItemInfosToText(const TItemInfoRecords& list, TConcentration concentration, char decimalSeparator) {
  QString text;
  for (const auto& item : list) {
    if (concentration == TConcentration::With) {
      // A range prints as a range: its top alone reads as an exact share.
      std::string number = FixedToUTF8(item.Upper, 2);
      if (item.Lower > 0 && item.Lower < item.Upper) number = FixedToUTF8(item.Lower, 2) + "-" + number;
      std::replace(number.begin(), number.end(), '.', decimalSeparator);
      text += ItemName(item) + " (" + UTF8ToStr(number) + " %), ";
    } else {
      text += ItemName(item) + ", ";
    }
  }
  while (text.endsWith(',') || text.endsWith(' ')) text.chop(1);
  return text;
}

// Only limits change: records stay in the list even when they reach 0, and substances missing from
// list are ignored.
void SubtractItemInfos(TItemInfoRecords& list, const TItemInfoRecords& other) {
  for (const auto& o : other) {
    const int at = IndexOfItemInfo(list, o.ID);
    if (at < 0) continue;
    list[static_cast<std::size_t>(at)].Lower -= o.Lower;
    list[static_cast<std::size_t>(at)].Upper -= o.Upper;
  }
}

void AddItemInfos(TItemInfoRecords& list, const TItemInfoRecords& other) {
  for (const auto& o : other) {
    const int at = IndexOfItemInfo(list, o.ID);
    if (at < 0) {
      // A new substance is copied with all its fields; for a known one only the limits are added,
      // and the names and marks in list stay.
      list.push_back(o);
      continue;
    }
    list[static_cast<std::size_t>(at)].Lower += o.Lower;
    list[static_cast<std::size_t>(at)].Upper += o.Upper;
  }
}

void SortItemInfos(TItemInfoRecords& list) {
  // The stable sort keeps records with equal upper limits in their previous order.
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.Upper > b.Upper; });
}

// Infinite and NaN values give an empty text. Negative decimals choose the general number format;
// others are limited to 15.
QString FloatText(const TAllData& registry, int decimals, double x) {
  if (!std::isfinite(x)) return {};
  if (decimals < 0) return LocalNumber(registry, FloatToUTF8(x));
  return LocalNumber(registry, FixedToUTF8(x, std::clamp(decimals, 0, 15)));
}

QString ItemConcentrationText(const TAllData& registry, const TItemInfoRecord& item, TConcentrationForm form, int decimals) {
  if (item.Upper == 0) return {};
  if (form == TConcentrationForm::Range) return RangeConcentrationText(item, registry.State().DisplayFormat.decimalSeparator);
  // Here decimals applies to both ends of a range; a single value is printed in the general number
  // format instead.
  if (item.Lower != item.Upper)
    return FloatText(registry, decimals, item.Lower) + "-" + FloatText(registry, decimals, item.Upper);
  return LocalNumber(registry, FloatToUTF8(item.Upper));
}

std::string ItemIdentifierText(const TItemInfoRecord& item) { return SubstanceIdText(item.CAS, item.EC, item.IndexNo); }

QString ItemName(const TItemInfoRecord& item) { return UTF8ToStr(NameOf(item, item.NameKind)); }

// Gathers the marks of the substance table and the info table and looks for one that starts with
// prefix. Either table may be missing, in which case the other decides alone.
bool SubstanceHasMark(TAllData& registry, std::string_view prefix, std::int64_t substanceID) {
  if (substanceID <= 0) return false;
  std::vector<std::string> marks;
  if (TBasicData* eccs = registry.GetObject(ldEccs)) {
    auto rows = eccs->SelectByID({"d"}, 0, substanceID);
    if (rows && rows->HasData()) marks = JSONArrayToTexts(rows->GetU(1, 0));
  }
  if (TBasicData* info = registry.GetObject(ldECCSInfo)) {
    auto rows = info->Select({"eccsid"}, {std::to_string(substanceID)}, {"du"}, SelectOption::Typed, "");
    if (rows && rows->HasData())
      for (auto& m : JSONArrayToTexts(rows->GetU(1, 0))) marks.push_back(m);
  }
  return std::any_of(marks.begin(), marks.end(), [&](const std::string& m) { return m.starts_with(prefix); });
}
