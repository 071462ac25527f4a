/*
 * Chooses the toxicity studies that represent a dossier and builds the JSON document describing
 * one substance. BuildDossierJSON starts from default values, then adds the substance's own
 * record, the harmonised classification, the service's dossier and the customer's dossier. That
 * order matters, because the customer's values are merged against what the document already holds.
 * Study rows come from BestStudyRow, which loads the studies of one endpoint and lets
 * SelectStudies narrow them to a single row. CollectSubstanceMarks stands apart: it gathers marks
 * and a link for a substance found by any of its identifiers.
 */
#include "records/dossier_document.h"

#include <algorithm>
#include <boost/json.hpp>
#include <ctime>

#include "foundation/json_list_texts.h"
#include "foundation/sql_lists.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "records/dossier_studies.h"
#include "records/lookup_texts.h"
#include "records/loose_json.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "store/result_table.h"

namespace json = boost::json;
namespace so = SelectOption;

namespace {
// Columns of the acute-toxicity study rows the choice reads.
constexpr int kLevelColumn = 5, kYearColumn = 6, kRouteColumn = 9, kKindColumn = 10;
// Studies older than this many years count less.
constexpr int kOldStudyYears = 30;

// row is the position in the study table, counted from 1, and is what the caller gets back. Level
// and year are 0 when the cell holds no number; route and kind are in lower case for comparing.
struct TCandidate {
  int row;
  int level, year;
  std::string route, kind;
};
using TCandidates = std::vector<TCandidate>;

int IntOf(std::string_view text) {
  std::int64_t n = 0;
  return TryTextToInt64(TrimUTF8(text), n) ? static_cast<int>(n) : 0;
}

// Keeps the order of the table, on which the final cut in SelectStudies relies.
TCandidates Keep(const TCandidates& from, const std::function<bool(const TCandidate&)>& keep) {
  TCandidates kept;
  std::copy_if(from.begin(), from.end(), std::back_inserter(kept), keep);
  return kept;
}

std::vector<int> RowsOf(const TCandidates& c) {
  std::vector<int> rows;
  for (const auto& x : c) rows.push_back(x.row);
  return rows;
}

// Sets a member, replacing one whose name differs only in case.
void SetMember(json::object& o, std::string_view name, json::value value) {
  // The document's defaults use names such as "study" where a dossier sets "Study"; without this
  // both spellings would stand side by side. After an erase the returned iterator already points
  // to the next member to test, so it is advanced only when nothing was removed.
  for (auto it = o.begin(); it != o.end();) {
    if (it->key() != name && SameTextASCII(it->key(), name)) it = o.erase(it);
    else ++it;
  }
  o[name] = std::move(value);
}

void SetMember(json::object& o, std::string_view name, const std::string& text) {
  SetMember(o, name, json::value(json::string_view(text)));
}

// Unlike SetMember this looks the name up by its exact case.
json::value Member(const json::object& o, std::string_view name, json::value fallback = nullptr) {
  const auto* v = o.if_contains(name);
  return v ? *v : fallback;
}

// Gives the array as text, so a document member set from it holds a string and not a nested array.
std::string ArrayText(const std::vector<std::string>& items) {
  json::array a;
  for (const auto& i : items) a.emplace_back(i);
  return json::serialize(a);
}

// A text that holds a JSON array read as that array.
json::value Unwrapped(const json::value& v) {
  // Text that starts with a bracket but does not parse to an array is returned unchanged, so
  // nothing is lost on malformed input.
  if (!v.is_string()) return v;
  const std::string_view text = v.as_string();
  if (!text.starts_with('[')) return v;
  const json::value parsed = ParseLooseOrNull(text);
  return parsed.is_array() ? parsed : v;
}

std::string MarkTexts(TAllData& registry, std::string_view marks, const std::string& language) {
  return ResolveIdListText(registry, marks, "d", ldSVHC, language);
}

// The members a dossier adds under a prefix ("D"/"d" or "U"/"u").
void AddDossier(TAllData& registry, json::object& doc, const TDossierInfo& d, bool service) {
  const std::string data = DossierToJSON(d, TDnelOrder::Display);
  const auto pictograms = DossierPictograms(registry, d);
  SetMember(doc, service ? "DossierData" : "UData", data);
  SetMember(doc, service ? "DClass" : "UClass", DossierClassText(registry, d, THCodes::Omit));
  SetMember(doc, service ? "DRClass" : "URClass", DossierRClassText(registry, d));
  SetMember(doc, service ? "dghsimage" : "ughsimage", ArrayText(pictograms));
  SetMember(doc, service ? "dghsimgcount" : "ughsimgcount", static_cast<std::int64_t>(pictograms.size()));
}

// Endpoints 0 to 5 and 10 to 12 give at most one row each, endpoints 6 to 9 one for each of the
// three routes, so there are at most 21 rows. Endpoints without a study leave no gap, so a row's
// place does not tell its endpoint; BestStudyRow writes that number into the last cell.
std::string StudiesText(TAllData& registry, const TDossierInfo& d, const std::string& language) {
  json::array studies;
  auto add = [&](const std::string& row) {
    if (!row.empty()) studies.push_back(ParseLooseOrNull(row));
  };
  for (int endpoint = 0; endpoint <= 12; ++endpoint)
    if (endpoint < 6 || endpoint > 9) add(BestStudyRow(registry, d, endpoint, "", language));
  for (int endpoint = 6; endpoint <= 9; ++endpoint)
    for (const char* route : {"oral", "inhal", "dermal"}) add(BestStudyRow(registry, d, endpoint, route, language));
  return json::serialize(studies);
}

// "SE" and "LE" removed from every DNEL text.
std::string CleanDnel(const json::value& dnel) {
  // The list may come as an array or as text holding one; anything else ends as an empty list.
  const json::value list = Unwrapped(dnel);
  std::vector<std::string> items;
  if (list.is_array())
    for (const auto& v : list.as_array()) {
      // Each search starts again from the front, so a mark formed by closing the gap goes too:
      // "SSEE" becomes "SE" and then an empty text.
      std::string text = v.is_string() ? std::string(v.as_string()) : json::serialize(v);
      for (const char* cut : {"SE", "LE"})
        for (auto at = text.find(cut); at != std::string::npos; at = text.find(cut)) text.erase(at, 2);
      items.push_back(std::move(text));
    }
  return ArrayText(items);
}
}  // namespace

// Returns at most limit row numbers, and fewer when fewer rows match the route or survive the age
// test. The route filter matches any part of the cell regardless of case, and an empty filter
// admits every row.
std::vector<int> SelectStudies(int limit, const TSQLTolvaTableDB& rows, std::string_view routeFilter,
                               int currentYear) {
  TCandidates all;
  const std::string filter = LowerUTF8(routeFilter);
  for (int r = 1; r <= rows.RowCount(); ++r) {
    TCandidate c{r, IntOf(rows.GetU(r, kLevelColumn)), IntOf(rows.GetU(r, kYearColumn)),
                 LowerUTF8(rows.GetU(r, kRouteColumn)), LowerUTF8(rows.GetU(r, kKindColumn))};
    if (!filter.empty() && c.route.find(filter) == std::string::npos) continue;
    all.push_back(std::move(c));
  }
  // A negative limit counts as 0. From here on the work stops as soon as no more than n candidates
  // are left.
  const auto n = static_cast<std::size_t>(std::max(limit, 0));
  if (all.size() <= n) return RowsOf(all);
  // Each narrowing applies only when enough candidates qualify for it.
  auto narrow = [&](const TCandidates& kept, bool needsEnough) {
    // Returning false leaves the list as it was, so a preference that too few studies meet is
    // ignored. Returning true means the choice is finished; an applied step that still leaves too
    // many also gives false, and the next one works on the shortened list.
    if (needsEnough && kept.size() < n) return false;
    all = kept;
    return all.size() <= n;
  };
  auto isKey = [](const TCandidate& c) { return c.kind == "key study"; };
  auto isWeight = [](const TCandidate& c) { return c.kind == "weight of evidence"; };
  if (narrow(Keep(all, [](const TCandidate& c) { return c.level == 2; }), true)) return RowsOf(all);
  if (narrow(Keep(all, isKey), true)) return RowsOf(all);
  if (narrow(Keep(all, isWeight), true)) return RowsOf(all);
  // Matters when neither kind suffices alone: with a limit of 3, two key studies and two of weight
  // of evidence fail separately but together give four.
  if (narrow(Keep(all, [&](const TCandidate& c) { return isKey(c) || isWeight(c); }), true)) return RowsOf(all);
  // Old studies are dropped only if the newest is under 30 years old, so at least that one
  // remains. A study exactly 30 years old stays, one of 31 goes, and one without a year stays. If
  // no year is known, newest is 0 and the step is skipped.
  int newest = 0;
  for (const auto& c : all) newest = std::max(newest, c.year);
  if (currentYear - newest < kOldStudyYears &&
      narrow(Keep(all, [&](const TCandidate& c) { return c.year == 0 || currentYear - c.year <= kOldStudyYears; }),
             false))
    return RowsOf(all);
  // Can only act if too few studies had level 2 above, since otherwise no candidate of level 1 is
  // left.
  if (narrow(Keep(all, [](const TCandidate& c) { return c.level == 1; }), true)) return RowsOf(all);
  // More than n candidates are equally good by now, so the first ones in table order win.
  all.resize(n);
  return RowsOf(all);
}

// An empty text means there is no row to show: the endpoint is out of range, the dossier lacks
// that kind of study, or nothing passed the route filter. StudiesText leaves such results out.
std::string BestStudyRow(TAllData& registry, const TDossierInfo& dossier, int endpoint, std::string_view routeFilter,
                         const std::string& language) {
  if (endpoint < 0 || static_cast<std::size_t>(endpoint) >= kStudyKinds.size()) return {};
  // Studies are loaded by the kind's position in this dossier's own list, which need not equal the
  // endpoint number.
  const auto kind = std::find(dossier.StudyKinds.begin(), dossier.StudyKinds.end(), kStudyKinds[endpoint]);
  if (kind == dossier.StudyKinds.end()) return {};
  auto rows = LoadDossierStudies(registry, dossier, static_cast<int>(kind - dossier.StudyKinds.begin()),
                                 dgAcuteStudies, language);
  if (!rows || !rows->HasData()) return {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const auto chosen = SelectStudies(1, *rows, routeFilter, local.tm_year + 1900);
  if (chosen.empty()) return {};
  json::array row;
  for (int c = 0; c < rows->FieldCount(); ++c) row.emplace_back(std::string(rows->GetU(chosen[0], c)));
  // Overwrites the last column with the endpoint number, so the row can be told apart once it is
  // in the common list.
  if (!row.empty()) row.back() = std::to_string(endpoint);
  return json::serialize(row);
}

// Merges one value into the document. A list replaces the current one if that is missing or empty,
// or if the new list has at least one element that is set. A single value is taken only while the
// document still holds the default, so a value set earlier wins.
void MergeDossierValue(const json::value& value, std::string_view name, const json::value& fallback,
                       json::object& document) {
  const json::value current = Unwrapped(Member(document, name));
  const json::value v = Unwrapped(value);
  if (v.is_array()) {
    const bool empty = !current.is_array() || current.as_array().empty();
    // An element of a list default counts as unset when it is empty.
    const json::value unset = fallback.is_array() ? json::value("") : fallback;
    // With the default 0, the list [0,0,0] leaves a filled list alone, while [0,5,0] replaces it
    // as a whole, zeros included; elements are not merged one by one.
    const bool differs = std::any_of(v.as_array().begin(), v.as_array().end(),
                                     [&](const json::value& e) { return e != unset && e != fallback; });
    if (empty || differs) SetMember(document, name, value);
    return;
  }
  if (current == fallback) SetMember(document, name, value);
}

// Adds to what marks already holds, so it can be called for several substances in turn. Marks is
// set to an empty object first, which leaves callers valid JSON even without a table, an
// identifier or a match.
void CollectSubstanceMarks(TAllData& registry, const std::string& ec, const std::string& cas,
                           const std::string& index, const std::string& regNo, TSubstanceMarks& marks) {
  TBasicData* eccs = registry.GetObject(ldEccs);
  if (marks.Marks.empty()) marks.Marks = "{}";
  if (!eccs) return;
  std::vector<std::string> fields, values;
  // Blank identifiers are left out, so they cannot match records whose own field is blank. fields
  // and values grow together, and each index is one query below.
  for (const auto& [field, value] : {std::pair{"e", &ec}, {"c", &cas}, {"i", &index}, {"r", &regNo}})
    if (!TrimUTF8(*value).empty()) {
      fields.emplace_back(field);
      values.push_back(SQLQuotedList({std::string_view(TrimUTF8(*value))}, TSQLNumbers::Quoted));
    }
  if (fields.empty()) return;
  json::array all;
  const json::value known = ParseLooseOrNull(marks.Marks);
  // Only an array is carried over; the empty object set above counts as no marks yet.
  if (known.is_array()) all = known.as_array();
  bool found = false;
  // One query per identifier: the rows matching any of them.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto rows = eccs->Select({fields[i]}, {values[i]}, {"d", "url"}, so::In, "");
    if (!rows) continue;
    for (int r = 1; r <= rows->RowCount(); ++r) {
      found = true;
      const std::string d(rows->GetU(r, 0));
      const json::value parsed = ParseLooseOrNull(d);
      if (parsed.is_array()) {
        for (const auto& m : parsed.as_array())
          if (std::find(all.begin(), all.end(), m) == all.end()) all.push_back(m);
      } else {
        // Text that is no array is read character by character: "AB" adds the marks "A" and "B",
        // leaving out those already collected.
        for (char ch : d)
          if (std::find(all.begin(), all.end(), json::value(std::string(1, ch))) == all.end())
            all.emplace_back(std::string(1, ch));
      }
      // The first link found is kept, including one from an earlier call.
      if (marks.Url.empty()) marks.Url = rows->GetU(r, 1);
    }
  }
  if (found && !all.empty()) marks.Marks = json::serialize(all);
}

// The annex and both dossiers may be null; one without classes is treated the same way. Either
// case writes the flag 0 for that section, so a reader can test the flag before using the rest.
std::unique_ptr<TJSONData> BuildDossierJSON(QObject* owner, TAllData& registry, const std::string& language,
                                            const TAnnexInfo* annex, const TDossierInfo* service,
                                            const TDossierInfo* customer, std::int64_t id) {
  json::object doc = json::parse(
                         R"({"i":"","c":"","e":"","r":"","t":"","list":"","atox":[0,0,0,0,0],"au":0,"skupenstvi":"",)"
                         R"("ph":"","color":"","dnel":[],"pnec":[],"study":[]})")
                         .as_object();
  // 1. the substance
  if (TBasicData* eccs = registry.GetObject(ldEccs)) {
    auto rows = eccs->SelectByID({"e", "i", "c", "r", "t", "d"}, 0, id);
    if (rows && rows->HasData()) {
      // Row 0 of the result holds the column names, which serve as the member names. The sixth
      // column holds the mark ids and becomes readable text under "list".
      for (int c = 0; c < 5; ++c) doc[std::string(rows->GetU(0, c))] = std::string(rows->GetU(1, c));
      doc["list"] = MarkTexts(registry, rows->GetU(1, 5), language);
    }
  }
  // 2. harmonised classification
  if (annex && AnnexHasClasses(*annex)) {
    const auto pictograms = AnnexPictograms(registry, *annex);
    doc["Annex"] = 1;
    doc["annexclass"] = AnnexClassText(registry, *annex, THCodes::Omit);
    doc["ghsimage"] = ArrayText(pictograms);
    doc["ghsimgcount"] = static_cast<std::int64_t>(pictograms.size());
  } else {
    doc["Annex"] = 0;
    doc["ghsimgcount"] = 0;
  }
  // 3. the service's dossier
  if (service && DossierHasClasses(*service)) {
    doc["dossier"] = 1;
    AddDossier(registry, doc, *service, true);
    SetMember(doc, "Study", StudiesText(registry, *service, language));
    // The same data that AddDossier stores whole as text is parsed again here to fill the single
    // members. "Study", "Pnec" and "Dnel" replace the lower-case defaults through SetMember.
    const json::object data = json::parse(DossierToJSON(*service, TDnelOrder::Display)).as_object();
    SetMember(doc, "Pnec", Member(data, "pnec"));
    SetMember(doc, "Dnel", Member(data, "dnel"));
    SetMember(doc, "atox", Member(data, "atox"));
    SetMember(doc, "skupenstvi", Member(data, "state"));
    SetMember(doc, "ph", Member(data, "ph"));
    SetMember(doc, "color", Member(data, "color"));
    SetMember(doc, "au", Member(data, "atoxunknown"));
  } else {
    doc["dossier"] = 0;
    doc["dghsimgcount"] = 0;
  }
  // 4. the customer's dossier
  if (customer && DossierHasClasses(*customer)) {
    doc["User"] = 1;
    AddDossier(registry, doc, *customer, false);
    std::string marks;
    // The customer's marks come from a table of their own, found by the substance's id, not from
    // the substance record read in step 1.
    if (TBasicData* info = registry.GetObject(ldECCSInfo)) {
      auto rows = info->Select({"eccsid"}, {std::to_string(id)}, {"du"}, 0, "");
      if (rows && rows->HasData()) marks = rows->GetU(1, 0);
    }
    doc["UList"] = MarkTexts(registry, marks, language);
    const json::object data = json::parse(DossierToJSON(*customer, TDnelOrder::Display)).as_object();
    MergeDossierValue(Member(data, "dnel"), "dnel", json::array(), doc);
    MergeDossierValue(Member(data, "pnec"), "pnec", json::array(), doc);
    MergeDossierValue(Member(data, "atox"), "atox", 0, doc);
    // As single values, the customer's colour and pH fill in only where the document still has an
    // empty text.
    MergeDossierValue(Member(data, "color"), "color", "", doc);
    MergeDossierValue(Member(data, "ph"), "ph", "", doc);
    MergeDossierValue(Member(data, "state"), "skupenstvi", 0, doc);
    MergeDossierValue(Member(data, "atoxunknown"), "au", 0, doc);
  } else {
    // Members that otherwise hold text are the number 0 here, so readers have to accept both.
    for (const char* k : {"User", "UClass", "URClass", "UList", "UData", "ughsimgcount"}) doc[k] = 0;
  }
  // 5. the DNEL texts without their "SE"/"LE" marks, as a JSON text
  for (auto& member : doc)
    if (SameTextASCII(member.key(), "dnel")) member.value() = CleanDnel(member.value());
  // By now the DNEL member may be spelled "dnel" or "Dnel", which is why the loop above compares
  // without regard to case before the document is serialized.
  return TJSONData::CreateFromJSON(owner, json::serialize(doc));
}
