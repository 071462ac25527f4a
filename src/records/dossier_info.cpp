/*
 * Fills a TDossierInfo from class rows, a row of the substance-info table or the service's answer,
 * and makes class texts, JSON, pictograms and flags from it. Classes, MFactors, SclLow, SclHigh
 * and Scl are parallel lists in which one index means one class. The service reader therefore
 * takes the classes first, lays factors and limits over them, and hands out the H codes last,
 * because a limit may still add a class. StudyKinds follows the order of kStudyKinds, which the
 * study group queries rely on.
 */
#include "records/dossier_info.h"

#include <algorithm>
#include <cmath>
#include <boost/json.hpp>

#include "foundation/text_arrays.h"
#include "foundation/json_list_texts.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/tolerant_json.h"
#include "records/annex_info.h"
#include "records/hazard_texts.h"
#include "records/hghs_info.h"
#include "records/loose_json.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace json = boost::json;

namespace {
// A string comes back without quotes and any other type as its JSON text, so SplitDossierList can
// be fed from here whether the member is a list text or an array.
std::string Text(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  if (!v || v->is_null()) return {};
  return v->is_string() ? std::string(v->as_string()) : json::serialize(*v);
}
// Numbers may be stored as text. Null, a missing member and unreadable text all give 0, so callers
// cannot tell them from a stored 0.
double Number(const json::value* v) {
  if (!v || v->is_null()) return 0;
  if (v->is_number()) return v->to_number<double>();
  double d = 0;
  return v->is_string() && TryUTF8ToFloatAny(v->as_string(), d) ? d : 0;
}
std::int32_t Integer(const json::value* v) { return static_cast<std::int32_t>(Number(v)); }

json::value ParseOrNull(std::string_view text) {
  json::error_code ec;
  json::value v = json::parse(text, ec);
  return ec ? json::value(nullptr) : v;
}

// A missing key leaves its slot as it was, while a key present with null clears it. Slot i belongs
// to key i of the table.
void ReadValueKeys(TDossierInfo& d, const json::object& o) {
  for (std::size_t i = 0; i < kPnecKeys.size(); ++i)
    if (o.contains(kPnecKeys[i])) d.Pnec[i] = Text(o, kPnecKeys[i]);
  for (std::size_t i = 0; i < kDnelKeys.size(); ++i)
    if (o.contains(kDnelKeys[i])) d.Dnel[i] = Text(o, kDnelKeys[i]);
}

// Grows the per-class lists together so that their indexes stay in step. The code lands in the
// class's own slot only while H is as long as Classes. Notes is not touched.
void AppendClass(TDossierInfo& d, const std::string& cls, const std::string& h) {
  d.Classes.push_back(cls);
  d.H.push_back(h);
  d.MFactors.push_back(0);
  d.SclLow.push_back(0);
  d.SclHigh.push_back(0);
  d.Scl.push_back(false);
}

int ClassIndex(const TDossierInfo& d, std::string_view cls) {
  for (std::size_t i = 0; i < d.Classes.size(); ++i)
    if (d.Classes[i] == cls) return static_cast<int>(i);
  return -1;
}

std::string Row4(const std::string& cls, std::int32_t m, double low, double high) {
  return "[" + cls + "," + std::to_string(m) + "," + ShortNumber(low) + "," + ShortNumber(high) + "]";
}

std::string StringsJSON(const std::vector<std::string>& values) {
  json::array a;
  for (const auto& v : values) a.emplace_back(v);
  return json::serialize(a);
}

// Relies on the environmental kinds being entries 10 to 12 of kStudyKinds; a kind inserted before
// them has to move these indexes too.
bool IsEnvironmentalKind(std::string_view kind) {
  return kind == kStudyKinds[10] || kind == kStudyKinds[11] || kind == kStudyKinds[12];
}
}  // namespace

// In the separated form spaces inside an entry go too, and empty pieces are dropped: "H302 + H312;
// H330,," gives "H302+H312" and "H330". Arrays are split off first, before separators are
// replaced.
std::vector<std::string> SplitDossierList(std::string_view text) {
  const std::string t = TrimUTF8(text);
  if (t.empty()) return {};
  if (t.front() == '[') return JSONArrayToTexts(t);
  std::string s = ReplaceAllUTF8(t, ";", ",");
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  std::vector<std::string> out;
  for (auto& piece : SplitToTexts(s, ","))
    if (!piece.empty()) out.push_back(piece);
  return out;
}

void DossierInfoFromArray(TDossierInfo& d, std::string_view cl) {
  // Resets the whole record, not just the class lists, and does so even when cl is no array.
  // Fields from other sources must be set after this call.
  d = TDossierInfo{};
  const json::value v = ParseLooseOrNull(TrimUTF8(cl));
  if (!v.is_array()) return;
  for (const auto& row : v.as_array()) {
    if (!row.is_array() || row.as_array().empty()) continue;
    const auto& r = row.as_array();
    const json::value& c = r[0];
    // The new entries start as zeros and are overwritten below: row [12, 10, 5, 25] gives M factor
    // 10 and the range 5 to 25, with Scl set. The H slot stays empty for the caller.
    AppendClass(d, StripBrackets(c.is_string() ? std::string(c.as_string()) : json::serialize(c)), "");
    d.MFactors.back() = r.size() > 1 ? Integer(&r[1]) : 0;
    d.SclLow.back() = r.size() > 2 ? Number(&r[2]) : 0;
    d.SclHigh.back() = r.size() > 3 ? Number(&r[3]) : 0;
    // Any range other than the whole 0 to 100 is a specific limit.
    d.Scl.back() = !(d.SclLow.back() == 0 && d.SclHigh.back() == 100);
    d.Notes.emplace_back();
  }
}

std::optional<TSubstanceInfoRow> SubstanceInfoRowOf(TAllData& registry, std::int64_t eccsID) {
  TBasicData* info = registry.GetObject(ldECCSInfo);
  if (!info) return std::nullopt;
  const auto rows = info->Select({"eccsid"}, {std::to_string(eccsID)}, {"id", "du"}, SelectOption::Typed, "");
  if (!rows || !rows->HasData()) return std::nullopt;
  TSubstanceInfoRow row;
  TryTextToInt64(rows->GetU(1, 0), row.id);
  row.kinds = std::string(rows->GetU(1, 1));
  return row;
}

// eccsID wins when both identifiers are given. Every early return, be it for a missing table, a
// missing row or data that is no JSON object, leaves the dossier as it was.
void LoadDossierInfo(TAllData& registry, TDossierInfo& d, std::int64_t eccsID, std::int64_t rowID) {
  if (eccsID == -1 && rowID == -1) return;
  TBasicData* info = registry.GetObject(ldECCSInfo);
  if (!info) return;
  auto rows = eccsID != -1 ? info->Select({"eccsid"}, {std::to_string(eccsID)}, {"data"}, SelectOption::Typed, "")
                           : info->SelectByID({"data"}, 0, rowID);
  if (!rows || !rows->HasData()) return;
  const json::value v = ParseOrNull(rows->GetU(1, 0));
  if (!v.is_object()) return;
  const auto& o = v.as_object();
  // Has to come before the other fields, since DossierInfoFromArray resets the record. Without CL
  // an empty text is passed, and the reset happens all the same.
  DossierInfoFromArray(d, o.contains("CL") ? json::serialize(o.at("CL")) : std::string());
  d.Orl = Number(o.if_contains("orl"));
  d.Derm = Number(o.if_contains("derm"));
  d.Gas = Number(o.if_contains("gas"));
  d.Steam = Number(o.if_contains("steam"));
  d.Dust = Number(o.if_contains("dust"));
  // Codes go to classes by position alone, without a look at the hazard rows. Codes beyond the
  // last class stay at the end, so H may be longer than Classes.
  const auto h = SplitDossierList(Text(o, "h"));
  for (std::size_t i = 0; i < h.size(); ++i) {
    if (i < d.H.size()) d.H[i] = h[i];
    else d.H.push_back(h[i]);
  }
  d.H.resize(std::max(d.H.size(), d.Classes.size()));
  d.RegNo = Text(o, "r");
  d.State = Integer(o.if_contains("State"));
  d.Color = Text(o, "color");
  d.ph = Text(o, "ph");
  d.Danger = Text(o, "du");
  d.T = Text(o, "t4");
  ReadValueKeys(d, o);
}

void DossierInfoFromJSON(TAllData& registry, TDossierInfo& d, std::string_view text, std::string_view studies,
                         std::int64_t id) {
  // An object wrapped in an array of one is accepted by cutting the outer brackets. Source and ID
  // are set before parsing, so they are filled even when the text is no usable object.
  std::string source = TrimUTF8(text);
  if (source.size() >= 2 && source.front() == '[' && source.back() == ']') source = source.substr(1, source.size() - 2);
  d.Source = source;
  d.ID = id;
  const json::value v = ParseOrNull(source);
  if (!v.is_object() || v.as_object().empty()) return;
  const auto& o = v.as_object();
  // 1. the study objects
  std::vector<json::object> studyObjects;
  const json::value sv = ParseOrNull(studies);
  if (sv.is_array()) {
    for (const auto& s : sv.as_array())
      if (s.is_object()) studyObjects.push_back(s.as_object());
  } else if (sv.is_object() && studies.size() > 4) {
    studyObjects.push_back(sv.as_object());
  }
  // 2. plain values
  const char* prefs[] = {"pref_oral", "pref_dermal", "pref_inhalation"};
  for (int i = 0; i < 3; ++i)
    if (o.contains(prefs[i])) d.Pref[static_cast<std::size_t>(i)] = Text(o, prefs[i]);
  d.ClassSelfCnt = Integer(o.if_contains("class_self_cnt"));
  d.ClassWarning = Integer(o.if_contains("class_warning"));
  d.ClassCnt = Integer(o.if_contains("class_cnt"));
  ReadValueKeys(d, o);
  d.Url = Text(o, "url");
  d.RegNo = Text(o, "registration");
  d.Color = Text(o, "color");
  d.ph = Text(o, "ph");
  d.P = SplitDossierList(Text(o, "p"));
  // Must be filled before the factor and limit steps, which size their lists by it. H is still the
  // plain list of codes here, unrelated to the class positions.
  d.Classes = SplitDossierList(Text(o, "classification_code"));
  d.H = SplitDossierList(Text(o, "h"));
  d.State = Integer(o.if_contains("State"));
  d.Date = Text(o, "Date");
  // 3. colour name
  if (!d.Color.empty()) {
    // The document holds the number of a colour row, to be replaced by the row's text. If it is no
    // number or the row is missing, Color ends up empty.
    std::string name;
    std::int64_t colorId = 0;
    if (TBasicData* colors = registry.GetObject(ldColors); colors && TryTextToInt64(d.Color, colorId)) {
      auto rows = colors->SelectByID({"t"}, 0, colorId);
      if (rows && rows->HasData()) name = std::string(rows->GetU(1, 0));
    }
    d.Color = name;
  }
  // 4. M factors
  d.MFactors.assign(d.Classes.size(), 0);
  const json::value* mf = o.if_contains("classification_mfactor");
  // The factors may be JSON text inside a string. They are applied within this block because
  // parsed ends with it, and mf is set to null so that the array branch below is skipped.
  if (mf && mf->is_string()) {
    const json::value parsed = ParseOrNull(mf->as_string());
    mf = nullptr;
    if (parsed.is_array())
      for (const auto& row : parsed.as_array())
        if (row.is_array() && row.as_array().size() >= 2) {
          const auto& r = row.as_array();
          const int at = ClassIndex(d, r[0].is_string() ? std::string(r[0].as_string()) : json::serialize(r[0]));
          if (at >= 0) d.MFactors[static_cast<std::size_t>(at)] = Integer(&r[1]);
        }
  }
  if (mf && mf->is_array())
    for (const auto& row : mf->as_array())
      if (row.is_array() && row.as_array().size() >= 2) {
        const auto& r = row.as_array();
        const int at = ClassIndex(d, r[0].is_string() ? std::string(r[0].as_string()) : json::serialize(r[0]));
        if (at >= 0) d.MFactors[static_cast<std::size_t>(at)] = Integer(&r[1]);
      }
  // 5. specific concentration limits
  d.SclLow.assign(d.Classes.size(), 0);
  d.SclHigh.assign(d.Classes.size(), 0);
  d.Scl.assign(d.Classes.size(), false);
  json::value spl = o.contains("spl") ? o.at("spl") : json::value(nullptr);
  if (spl.is_string()) spl = ParseOrNull(spl.as_string());
  if (spl.is_array())
    for (const auto& row : spl.as_array()) {
      if (!row.is_array() || row.as_array().empty()) continue;
      const auto& r = row.as_array();
      const std::string cls = r[0].is_string() ? std::string(r[0].as_string()) : json::serialize(r[0]);
      // A limit for an unlisted class adds that class. AppendClass grows the factor and limit
      // lists along with it, so the index is valid for the three writes below.
      int at = ClassIndex(d, cls);
      if (at < 0) {
        AppendClass(d, cls, "");
        d.H.pop_back();  // H codes are distributed below
        at = static_cast<int>(d.Classes.size()) - 1;
      }
      // These rows carry no M factor, so the limits are elements 1 and 2, not 2 and 3 as in
      // DossierInfoFromArray: [12, 5, 25] gives the range 5 to 25.
      d.SclLow[static_cast<std::size_t>(at)] = r.size() > 1 ? Number(&r[1]) : 0;
      d.SclHigh[static_cast<std::size_t>(at)] = r.size() > 2 ? Number(&r[2]) : 0;
      d.Scl[static_cast<std::size_t>(at)] = true;
    }
  // 6. notes
  d.Notes = SplitDossierList(Text(o, "note"));
  // 7. studies
  std::vector<std::string> kinds;
  for (const auto& s : studyObjects) {
    TDossierStudy st;
    st.name = Text(s, "name");
    st.typ = Text(s, "typ");
    st.reliability = Integer(s.if_contains("reliability"));
    st.organism = Text(s, "organism");
    st.url = Text(s, "url");
    st.appl_cl = Text(s, "appl_cl");
    st.oecd = Integer(s.if_contains("oecd"));
    st.purposeflag = Text(s, "purposeflag");
    st.studyresulttype = Text(s, "studyresulttype");
    st.reference_year = Integer(s.if_contains("reference_year"));
    st.route = Text(s, "route");
    st.sex = Text(s, "sex");
    if (const json::value* result = s.if_contains("result"); result && result->is_array())
      for (const auto& row : result->as_array())
        if (row.is_array() && row.as_array().size() >= 2) {
          const auto& r = row.as_array();
          st.Results.push_back({r[0].is_string() ? std::string(r[0].as_string()) : json::serialize(r[0]),
                                r[1].is_string() ? std::string(r[1].as_string()) : json::serialize(r[1])});
        }
    // The kind must be noted before the study is moved on the next line, which may leave st.typ
    // empty.
    if (std::find(kinds.begin(), kinds.end(), st.typ) == kinds.end()) kinds.push_back(st.typ);
    d.Studies.push_back(std::move(st));
  }
  OrderStudyKinds(d, kinds);
  // 8. H codes per class
  AssignDossierHCodes(registry, d);
  d.Scl.resize(d.Classes.size(), false);
  d.MFactors.resize(d.Classes.size(), 0);
}

// Walking kStudyKinds instead of the input sorts the kinds and drops those not in the table:
// algae, oral becomes oral, algae. An empty input leaves StudyKinds unchanged.
void OrderStudyKinds(TDossierInfo& d, const std::vector<std::string>& kinds) {
  if (kinds.empty()) return;
  d.StudyKinds.clear();
  for (const char* k : kStudyKinds)
    if (std::find(kinds.begin(), kinds.end(), k) != kinds.end()) d.StudyKinds.emplace_back(k);
}

void AssignDossierHCodes(TAllData& registry, TDossierInfo& d) {
  // The codes are copied out before H is cleared to one empty slot per class. An entry "H302,H312"
  // counts as two codes.
  std::vector<std::string> codes;
  for (const auto& h : d.H)
    for (const auto& piece : SplitDossierList(h)) codes.push_back(piece);
  d.H.assign(d.Classes.size(), std::string());
  THGHSInfo list;
  LoadHGHSInfoFromArray(registry, list, d.Classes, "");
  auto slotOf = [&](std::int32_t classID) { return ClassIndex(d, std::to_string(classID)); };
  std::vector<bool> used(codes.size(), false);
  // (a) exact matches into empty slots
  for (std::size_t c = 0; c < codes.size(); ++c)
    for (const auto& rec : list) {
      // A code fills one slot at most. When two classes share a code, it goes to the first of
      // them, in the order of the hazard rows, whose slot is still empty.
      const int slot = slotOf(rec.ClassID);
      if (rec.h == codes[c] && slot >= 0 && d.H[static_cast<std::size_t>(slot)].empty()) {
        d.H[static_cast<std::size_t>(slot)] = codes[c];
        used[c] = true;
        break;
      }
    }
  // (b) further codes appended to their class's slot
  for (std::size_t c = 0; c < codes.size(); ++c) {
    // What is left belongs to a class whose slot is already taken, or to no listed class. In the
    // first case it is appended, so H300 and a further H310 give "H300,H310".
    if (used[c]) continue;
    for (const auto& rec : list) {
      if (rec.h != codes[c]) continue;
      const int slot = slotOf(rec.ClassID);
      if (slot < 0) continue;
      auto& s = d.H[static_cast<std::size_t>(slot)];
      s += (s.empty() ? "" : ",") + codes[c];
      used[c] = true;
      break;
    }
  }
  // (c) empty slots take the first H code of their class
  for (std::size_t i = 0; i < d.Classes.size(); ++i)
    if (d.H[i].empty())
      for (const auto& rec : list)
        if (std::to_string(rec.ClassID) == d.Classes[i]) {
          // The order of the hazard rows decides which code is taken when the class has several.
          d.H[i] = rec.h;
          break;
        }
  // (d) codes of classes the dossier lacks add those classes
  std::vector<std::string> left;
  // Only codes without a listed class get here, and their hazard rows are found by code. slotOf
  // searches the growing class list, so a class met twice is added once, with its first code.
  for (std::size_t c = 0; c < codes.size(); ++c)
    if (!used[c]) left.push_back(codes[c]);
  if (!left.empty()) {
    THGHSInfo extra;
    LoadHGHSInfoFromArray(registry, extra, left, "");
    for (const auto& rec : extra)
      if (slotOf(rec.ClassID) < 0) AppendClass(d, std::to_string(rec.ClassID), rec.h);
  }
  // A comma marks a slot that holds several codes. Combining them waits until now because the
  // steps above compare and append single codes.
  for (auto& slot : d.H)
    if (slot.find(',') != std::string::npos) slot = CombinedHStatement(registry, SplitToTexts(slot, ","));
}

// True for more than classes: an H or P code, one of the texts below, an acute toxicity value
// above 0, or a PNEC or DNEL value is enough. State, RClass and the studies do not count.
bool DossierHasClasses(const TDossierInfo& d) {
  if (!d.Classes.empty() || !d.H.empty() || !d.P.empty()) return true;
  for (const auto* s : {&d.T, &d.Color, &d.Danger, &d.RegNo, &d.ph})
    if (!s->empty()) return true;
  for (double v : {d.Orl, d.Derm, d.Gas, d.Steam, d.Dust})
    if (v > 0) return true;
  for (const auto& v : d.Pnec)
    if (!v.empty()) return true;
  for (const auto& v : d.Dnel)
    if (!v.empty()) return true;
  return false;
}

std::string DossierHListJSON(const TDossierInfo& d, TCodeList form) {
  return form == TCodeList::JSONArray ? StringsJSON(d.H) : JoinTexts(d.H, ", ");
}

// Writes the columns in the order DossierInfoFromArray reads them. Factor and limit lists may be
// shorter than Classes; what they lack is written as 0.
std::string DossierRowsToJSON(const TDossierInfo& d) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < d.Classes.size(); ++i)
    rows.push_back(Row4(d.Classes[i], i < d.MFactors.size() ? d.MFactors[i] : 0, i < d.SclLow.size() ? d.SclLow[i] : 0,
                        i < d.SclHigh.size() ? d.SclHigh[i] : 0));
  return "[" + JoinTexts(rows, ", ") + "]";
}

std::string DossierClassesToJSON(const TDossierInfo& d) { return DossierRowsToJSON(d); }

std::string DossierClassText(TAllData& registry, const TDossierInfo& d, THCodes hCodes) {
  std::vector<TClassRowText> rows;
  for (std::size_t i = 0; i < d.Classes.size(); ++i) {
    TClassRowText row;
    row.ClassID = d.Classes[i];
    if (i < d.MFactors.size()) row.M = d.MFactors[i];
    if (i < d.Scl.size() && d.Scl[i]) {
      row.Scl = true;
      row.Low = d.SclLow[i];
      row.High = d.SclHigh[i];
    }
    if (i < d.H.size()) {
      row.HasH = true;
      row.H = d.H[i];
    }
    rows.push_back(std::move(row));
  }
  return ClassRowsText(registry, rows, hCodes);
}

std::string DossierRClassText(TAllData& registry, const TDossierInfo& d) {
  std::vector<std::string> parts;
  for (const auto& c : d.RClass) parts.push_back(EnglishClassText(registry, c));
  return JoinTexts(parts, ", ");
}

std::vector<std::string> DossierPictograms(TAllData& registry, const TDossierInfo& d) {
  if (!DossierHasClasses(d)) return {};
  THGHSInfo list;
  LoadHGHSInfoFromArray(registry, list, d.Classes, "");
  return HGHSPictograms(registry, list);
}

std::string DossierToJSON(const TDossierInfo& d, TDnelOrder order) {
  json::object o;
  // Boost.JSON keeps members in insertion order, and assigning to an existing one does not move
  // it, so this line fixes the order of the first seven members.
  for (const char* k : {"atox", "pnec", "dnel", "class", "rclass", "H", "P"}) o[k] = "[]";
  o["T"] = d.T;
  o["atoxunknown"] = d.AtoxUnknown ? 1 : 0;
  o["danger"] = d.Danger;
  o["regno"] = d.RegNo;
  o["ph"] = d.ph;
  o["color"] = d.Color;
  o["state"] = d.State;
  json::array atox;
  for (double v : {d.Orl, d.Derm, d.Gas, d.Steam, d.Dust}) atox.push_back(JsonNumber(v));
  // The lists are stored as JSON text inside strings, not as nested arrays, so a reader has to
  // parse each of them again.
  o["atox"] = json::serialize(atox);
  o["pnec"] = StringsJSON({d.Pnec.begin(), d.Pnec.end()});
  const auto dnel = order == TDnelOrder::Display ? DnelInDisplayOrder(d) : d.Dnel;
  o["dnel"] = StringsJSON({dnel.begin(), dnel.end()});
  o["class"] = DossierRowsToJSON(d);
  o["H"] = StringsJSON(d.H);
  o["P"] = StringsJSON(d.P);
  o["rclass"] = StringsJSON(d.RClass);
  return json::serialize(o);
}

std::vector<std::string> DossierPGroups(const TDossierInfo& d) {
  std::array<std::vector<std::string>, 4> groups;
  for (const auto& code : d.P) {
    // The first four characters decide the group, so "P301+P310" counts as 301. The number thus
    // has at most four digits, which stoi can hold.
    const std::string head = code.substr(0, 4);
    std::string digits;
    for (char c : head)
      if (c >= '0' && c <= '9') digits += c;
    if (digits.empty()) continue;
    const int number = std::stoi(digits);
    // The group index is the hundreds digit less 2: 301 gives 1 and 599 gives 3. Other numbers
    // have no group and are left out.
    if (number >= 200 && number <= 599) groups[static_cast<std::size_t>(number / 100 - 2)].push_back(code);
  }
  std::vector<std::string> out;
  for (const auto& g : groups)
    if (!g.empty()) out.push_back(JoinTexts(g, ", "));
  return out;
}

std::vector<std::pair<std::string, std::string>> DossierCMRFlags(const TDossierInfo& d) {
  // The whole H entry is compared, so variants such as H350i need their own place in a list. No
  // code stands in two groups, so the search can stop at the first hit.
  static const std::tuple<const char*, const char*, std::vector<std::string>> kGroups[] = {
      {"PCC", "Carcinogenic", {"H350", "H350i"}},
      {"PCM", "Mutagenic", {"H340", "H341"}},
      {"PCR", "Toxic to reproduction",
       {"H361", "H360Df", "H360Fd", "H361d", "H361fd", "H360", "H360FD", "H360D", "H360F", "H361f"}},
      {"PCSS", "Skin sensitiser", {"H317"}},
      {"PCSR", "Respiratory sensitiser", {"H334"}},
      {"PCPBT", "Persistent, Bioaccumulative and toxic", {"XXX"}}};
  std::vector<std::pair<std::string, std::string>> flags;
  for (const auto& h : d.H)
    for (const auto& [flag, value, codes] : kGroups)
      if (std::find(codes.begin(), codes.end(), h) != codes.end()) {
        const std::string_view name = flag;  // clang 14 cannot capture a structured binding
        if (std::none_of(flags.begin(), flags.end(), [&](const auto& f) { return f.first == name; }))
          flags.emplace_back(flag, value);
        break;
      }
  return flags;
}

// Both ends are included and are slots in the order of kDnelKeys, not display rows; 0 to 7 are the
// keys beginning with dnw. Ends outside the array are cut to it, and an empty range gives false.
bool HasDnelValues(const TDossierInfo& d, int from, int to) {
  for (int i = std::max(from, 0); i <= to && i < static_cast<int>(d.Dnel.size()); ++i)
    if (!d.Dnel[static_cast<std::size_t>(i)].empty()) return true;
  return false;
}

bool HasPnecValues(const TDossierInfo& d, int from, int to) {
  for (int i = std::max(from, 0); i <= to && i < static_cast<int>(d.Pnec.size()); ++i)
    if (!d.Pnec[static_cast<std::size_t>(i)].empty()) return true;
  return false;
}

// Looking at one end of StudyKinds is enough because OrderStudyKinds puts human kinds before
// environmental ones. With oral and fish both groups are present, with fish alone only the
// environment.
bool DossierHasStudyGroup(const TDossierInfo& d, TStudyGroup group) {
  if (d.StudyKinds.empty()) return false;
  return group == TStudyGroup::Human ? !IsEnvironmentalKind(d.StudyKinds.front()) : IsEnvironmentalKind(d.StudyKinds.back());
}

// The kind need not be in StudyKinds, and one that is not environmental counts as human, even if
// unknown.
bool IsStudyKindOfGroup(const TDossierInfo& d, std::string_view kind, TStudyGroup group) {
  if (d.StudyKinds.empty()) return false;
  return (group == TStudyGroup::Human) != IsEnvironmentalKind(kind);
}

// Orders are matched by key text, so both tables must hold the same keys. The first display key,
// dnwisc, is stored in slot 1, so out[0] takes Dnel[1].
std::array<std::string, 18> DnelInDisplayOrder(const TDossierInfo& d) {
  std::array<std::string, 18> out;
  for (std::size_t i = 0; i < kDnelDisplayKeys.size(); ++i)
    for (std::size_t k = 0; k < kDnelKeys.size(); ++k)
      if (std::string_view(kDnelKeys[k]) == kDnelDisplayKeys[i]) out[i] = d.Dnel[k];
  return out;
}
