/*
 * Turns a classification record and the wizard's answers into the JSON body for the classification
 * service, and reads the service's answer back into the same record. Going out, ItemOf gathers a
 * component's data from its annex or dossier, ItemJSON writes it, and BuildClassificationRequest
 * adds the mixture's own values. Coming back, ParseClassificationResponse refills the classes and
 * items. Items hold their class rows and notes as JSON texts in both directions. Building a
 * request also changes the record: its items are rebuilt and an empty language is filled in.
 */
#include "records/classification_request.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>

#include "foundation/text_arrays.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/units_texts.h"
#include "records/annex_info.h"
#include "records/dossier_info.h"
#include "records/hazard_texts.h"
#include "records/loose_json.h"
#include "store/all_data.h"
#include "store/app_state.h"

namespace json = boost::json;

namespace {
// A class identifier as stored: a number when it reads as one.
json::value ClassValue(const std::string& classID) {
  std::int64_t n = 0;
  if (TryTextToInt64(classID, n)) return n;
  return json::value(classID);
}

json::value ParsedOrString(const std::string& text) {
  // Null comes back both for unreadable text and for the literal null, so the text itself decides:
  // null stays null, and an unreadable text is sent as a plain string.
  json::value v = ParseLooseOrNull(text);
  return v.is_null() && text != "null" ? json::value(text) : v;
}

json::object ItemJSON(const TClassificationItem& item) {
  json::object o;
  o["id"] = item.id;
  o["textindex"] = item.textindex;
  o["text"] = item.text;
  o["einec"] = item.einec;
  o["cas"] = item.cas;
  o["index"] = item.index;
  o["regno"] = item.regno;
  json::array ld;
  for (double v : item.ld) ld.push_back(JsonNumber(v));
  o["ld"] = std::move(ld);
  o["unknown"] = item.unknown;
  o["state"] = item.state;
  o["ph"] = JsonNumber(item.ph);
  o["hmotnost"] = JsonNumber(item.hmotnost);
  o["cltyp"] = item.cltyp;
  // Rows and notes are held as JSON texts and must be parsed first. Pushed as they are, a row
  // would arrive as one quoted string and not as an array.
  auto rows = [](const std::vector<std::string>& texts) {
    json::array a;
    for (const auto& t : texts) a.push_back(ParsedOrString(t));
    return a;
  };
  o["classification"] = rows(item.classification);
  o["note"] = rows(item.note);
  json::array h;
  for (const auto& code : item.h) h.emplace_back(code);
  o["h"] = std::move(h);
  o["classforcalculation"] = rows(item.classforcalculation);
  o["hmotnostdisplay"] = item.hmotnostdisplay;
  o["classdisplay"] = item.classdisplay;
  o["hdisplay"] = item.hdisplay;
  return o;
}

// The first occurrence keeps its place: B, A, B gives B, A.
std::vector<std::string> Distinct(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const auto& t : texts)
    if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  return out;
}

// A combined acute-toxicity code such as H301/311 stands for its single codes.
bool IsCombinedAcuteCode(const std::string& h) {
  // The list holds digits without the letter, so the first character of each piece is dropped
  // before the lookup. One piece outside the list, such as H315, is enough to make the whole code
  // not count as combined.
  static const std::vector<std::string> kAcute = {"300", "310", "330", "311", "331", "301", "302", "312", "332"};
  if (h.find('/') == std::string::npos) return false;
  for (const auto& piece : SplitHPCodes(h)) {
    const std::string digits = piece.size() > 1 ? piece.substr(1) : "";
    if (std::find(kAcute.begin(), kAcute.end(), digits) == kAcute.end()) return false;
  }
  return true;
}

TClassificationItem ItemOf(TAllData& registry, const TItemInfoRecord& component) {
  TClassificationItem item;
  item.id = component.ID;
  item.textindex = component.NameKind;
  item.hmotnost = component.Upper;
  item.cltyp = component.ClassKind;
  item.hmotnostdisplay = StrToUTF8(ItemConcentrationText(registry, component, TConcentrationForm::Range, -1));
  TItemInfoRecord c = component;  // the record's component stays as it is
  // Kind -1 gets its classes loaded here, into the copy, and goes on as kind 1. item.cltyp was
  // already set from the component, so it is changed too; otherwise the request would still say
  // -1.
  if (c.ClassKind == -1) {
    c.ClassKind = 1;
    item.cltyp = 1;
    LoadEccsClasses(registry, c.Annex, c.ID);
  }
  if (c.ClassKind == 1) {
    const TAnnexInfo& a = c.Annex;
    item.state = 0;
    item.ph = -1000;
    item.unknown = 0;
    item.note = QuoteWords(Distinct(a.note));
    for (std::size_t i = 0; i < a.classno.size(); ++i) {
      // A row without an estimate (-1000) keeps what an earlier row gave.
      for (std::size_t k = 0; k < 5; ++k)
        if (a.ATE[i][k] > 0) item.ld[k] = a.ATE[i][k];
      const std::string row = BuildClassRow(registry, a.classno[i], a.h[i], a.m[i], a.l_limit[i], a.h_limit[i],
                                            a.scl[i], a.o[i]);
      // Annex rows go into both lists unchanged. Splitting combined codes and leaving classes out
      // of the calculation happen only for dossiers, below.
      item.classification.push_back(row);
      item.classforcalculation.push_back(row);
    }
    return item;
  }
  // Other kinds are sent with just the identifier, name kind, concentration and class kind set
  // above, and without classes.
  if (c.ClassKind != 0 && c.ClassKind != 2) return item;
  // A full copy, so nothing done to d below reaches the component in the record.
  TDossierInfo d = c.ClassKind == 0 ? c.LocalDossier : c.ServiceDossier;
  item.state = MapStateType(d.State);
  double ph = -1000;
  // -1000 marks a pH that is missing or unreadable, as in the annex branch. Zero could not serve,
  // being a possible pH.
  item.ph = TryUTF8ToFloatAny(TrimUTF8(d.ph), ph) ? ph : -1000;
  item.unknown = d.AtoxUnknown ? 1 : 0;
  // ld has no names, only positions, so this order matters. A zero leaves the item's default in
  // place.
  const double atox[5] = {d.Orl, d.Derm, d.Gas, d.Steam, d.Dust};
  for (std::size_t k = 0; k < 5; ++k)
    if (atox[k] != 0) item.ld[k] = atox[k];
  item.note = QuoteWords(Distinct(d.Notes));
  // Supplemental statements belong to no class: they travel as the component's own codes.
  for (const auto& h : d.H)
    for (const auto& code : SplitDossierList(h))
      if (code.starts_with("EUH") && std::find(item.h.begin(), item.h.end(), code) == item.h.end()) item.h.push_back(code);
  AssignDossierHCodes(registry, d);
  for (std::size_t i = 0; i < d.Classes.size(); ++i) {
    if (d.Classes[i].empty()) continue;
    const std::string h = i < d.H.size() ? d.H[i] : std::string();
    // The lists run parallel to Classes but may be shorter. With three classes and two M factors,
    // the third class gets the fallback 0.
    const auto get = [&](const auto& v, auto fallback) { return i < v.size() ? v[i] : fallback; };
    const std::string row = BuildClassRow(registry, d.Classes[i], h, get(d.MFactors, 0), get(d.SclLow, 0.0),
                                          get(d.SclHigh, 0.0), get(d.Scl, false), "");
    item.classification.push_back(row);
    // A class also found in RClass stays in classification but is kept out of classforcalculation.
    if (std::find(d.RClass.begin(), d.RClass.end(), d.Classes[i]) != d.RClass.end()) continue;
    if (!IsCombinedAcuteCode(h)) {
      item.classforcalculation.push_back(row);
      continue;
    }
    // H301/311 thus has one row in classification and two in classforcalculation, for H301 and
    // H311, both with the same class, factor and limits.
    for (const auto& single : SplitHPCodes(h))
      item.classforcalculation.push_back(BuildClassRow(registry, d.Classes[i], single, get(d.MFactors, 0),
                                                       get(d.SclLow, 0.0), get(d.SclHigh, 0.0), get(d.Scl, false),
                                                       ""));
  }
  return item;
}

// A missing value or one that is not an array gives an empty list. Elements that are not strings
// are kept as JSON text, 12 as "12", so none is dropped and positions still match a parallel list.
std::vector<std::string> Texts(const json::value* v) {
  std::vector<std::string> out;
  if (!v || !v->is_array()) return out;
  for (const auto& x : v->as_array()) out.push_back(x.is_string() ? std::string(x.as_string()) : json::serialize(x));
  return out;
}

std::string TextOf(const json::object& o, const char* key) {
  const json::value* v = o.if_contains(key);
  if (!v || v->is_null()) return {};
  return v->is_string() ? std::string(v->as_string()) : json::serialize(*v);
}

// A number sent in quotes is not a JSON number and gives the fallback.
double DoubleOf(const json::object& o, const char* key, double fallback) {
  const json::value* v = o.if_contains(key);
  if (!v || !v->is_number()) return fallback;
  return v->to_number<double>();
}

THPSentences BuildHPSentences(const json::object& o, const char* codesKey, const char* textsKey) {
  const auto codes = Texts(o.if_contains(codesKey));
  const auto texts = Texts(o.if_contains(textsKey));
  THPSentences out;
  // The codes set the length: a code without a text gets an empty one, and surplus texts are
  // ignored.
  for (std::size_t i = 0; i < codes.size(); ++i) out.push_back({0, codes[i], i < texts.size() ? texts[i] : "", true, false});
  return out;
}

TClassificationItem ItemFromJSON(const json::object& o) {
  TClassificationItem item;
  item.id = static_cast<std::int64_t>(DoubleOf(o, "id", 0));
  item.textindex = static_cast<std::int32_t>(DoubleOf(o, "textindex", 0));
  item.text = TextOf(o, "text");
  item.einec = TextOf(o, "einec");
  item.cas = TextOf(o, "cas");
  item.index = TextOf(o, "index");
  item.regno = TextOf(o, "regno");
  // At most five values are taken. A short array or an entry that is not a number leaves the
  // item's default at that position.
  if (const json::value* ld = o.if_contains("ld"); ld && ld->is_array())
    for (std::size_t k = 0; k < 5 && k < ld->as_array().size(); ++k)
      if (ld->as_array()[k].is_number()) item.ld[k] = ld->as_array()[k].to_number<double>();
  item.unknown = static_cast<std::int32_t>(DoubleOf(o, "unknown", 0));
  item.state = static_cast<std::int32_t>(DoubleOf(o, "state", 0));
  item.ph = DoubleOf(o, "ph", -1000);
  item.hmotnost = DoubleOf(o, "hmotnost", 0);
  item.cltyp = static_cast<std::int32_t>(DoubleOf(o, "cltyp", 0));
  // Elements go back to JSON text, the form ItemJSON parses again, so a note A is held with its
  // quotes. The h codes are held plain and therefore go through Texts.
  auto rows = [&](const char* key) {
    std::vector<std::string> out;
    if (const json::value* v = o.if_contains(key); v && v->is_array())
      for (const auto& x : v->as_array()) out.push_back(json::serialize(x));
    return out;
  };
  item.classification = rows("classification");
  item.note = rows("note");
  item.h = Texts(o.if_contains("h"));
  item.classforcalculation = rows("classforcalculation");
  item.hmotnostdisplay = TextOf(o, "hmotnostdisplay");
  item.classdisplay = TextOf(o, "classdisplay");
  item.hdisplay = TextOf(o, "hdisplay");
  return item;
}
}  // namespace

// States 3 and 5 are sent as 2, and 4 and -1 as 0; another value, such as 1, passes unchanged.
std::int32_t MapStateType(std::int32_t state) {
  switch (state) {
    case 3: case 5: return 2;
    case 4: case -1: return 0;
    default: return state;
  }
}

std::string BuildClassRow(const TAllData& registry, const std::string& classID, const std::string& h,
                          std::int32_t m, double low, double high, bool scl, const std::string& note) {
  // The row has no keys, so its order is the format: class, H code, M factor, low limit, high
  // limit, scl flag, concentration text, note. Without scl an empty string holds the text's place.
  json::array row{ClassValue(StripBrackets(TrimUTF8(classID))), json::string(h), m, JsonNumber(low), JsonNumber(high),
                  scl ? 1 : 0, json::string(scl ? ConcentrationText(registry, high, low) : std::string()),
                  json::string(note)};
  return json::serialize(row);
}

std::vector<std::string> QuoteWords(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  if (texts.size() == 1 && texts.front().empty()) return out;
  // Each word becomes its own JSON string, so "A 1" gives two entries. The quotes keep the 1 a
  // string when ParsedOrString reads it for the request.
  for (const auto& t : texts)
    for (const auto& word : SplitToTexts(t, " "))
      if (!word.empty()) out.push_back(json::serialize(json::value(json::string(word))));
  return out;
}

std::string ClassificationItemIdentifier(const TClassificationItem& item) {
  return SubstanceIdText(item.cas, item.einec, item.index);
}

std::string BuildClassificationRequest(TAllData& registry, TClassificationRecord& record,
                                       const TWizardResults& answers) {
  if (record.Lang.empty()) record.Lang = "CZ";
  // The n texts are cleared in the record itself, before PelNPK is written into the request below.
  for (auto* list : {&record.PelNPK.pel, &record.PelNPK.npk, &record.PelNPK.oel, &record.PelNPK.stel})
    for (auto& r : *list) r.n.clear();
  record.Items.clear();
  // Components without a positive ID are left out, so Items can be shorter than Components and
  // positions in the two need not match.
  for (const auto& component : record.Components)
    if (component.ID > 0) record.Items.push_back(ItemOf(registry, component));

  json::object o;
  o["lic"] = registry.State().CustomerCode;
  o["lang"] = record.Lang;
  json::array items;
  for (const auto& item : record.Items) items.push_back(ItemJSON(item));
  o["items"] = std::move(items);
  json::object wizard;
  for (const auto& a : answers) {
    if (a.Page < 2 || a.Page > 4) continue;
    // Objects and arrays keep their structure, and other values are sent as strings: 5 as "5",
    // true as "true", null as an empty string. If a name occurs twice, the later answer wins.
    const json::value result = WizardResultValue(a);
    if (result.is_object() || result.is_array()) wizard[a.Name] = result;
    else if (result.is_string()) wizard[a.Name] = result.as_string();
    else wizard[a.Name] = result.is_null() ? std::string() : json::serialize(result);
  }
  o["wizard"] = std::move(wizard);
  // json::parse throws on malformed text, so PelNPKInfoToJSON has to return valid JSON.
  o["npk"] = json::parse(PelNPKInfoToJSON(record.PelNPK));
  o["bvaru"] = JsonNumber(record.bvaru);
  o["adr"] = record.Adr;
  o["bvzplanuti"] = JsonNumber(record.bvzplanuti);
  o["ph"] = JsonNumber(record.ph);
  o["state"] = record.State;
  o["aerosol"] = record.Aerosol ? 1 : 0;
  o["haswizard"] = record.NoWizard ? 0 : 1;
  return json::serialize(o);
}

void ParseClassificationResponse(TClassificationRecord& record, std::string_view answer) {
  // Both lists are emptied before the answer is looked at, so each early return below leaves no
  // classes and HasClassifications is false. The label, EUH, PelNPK and AdrResult keep their
  // earlier values then.
  record.Classifications.clear();
  record.Items.clear();
  const std::string text = TrimUTF8(answer);
  if (text.empty() || text == "{}" || text == "[]") return;
  const json::value v = ParseLooseOrNull(text);
  if (!v.is_object()) return;
  const auto& o = v.as_object();
  // The comparison is exact; a missing status or another spelling ends the reading here.
  if (TextOf(o, "status") != "Ok") return;
  if (const json::value* cls = o.if_contains("class"); cls && cls->is_array())
    for (const auto& c : cls->as_array()) {
      if (!c.is_object()) continue;
      const auto& co = c.as_object();
      TClassification k;
      k.code = static_cast<std::int32_t>(DoubleOf(co, "code", 0));
      // A missing or non-numeric code reads as 0, so this drops that entry while the others are
      // still taken.
      if (k.code <= 0) continue;
      k.ctext = TextOf(co, "ctext");
      k.typ = static_cast<std::int32_t>(DoubleOf(co, "typ", 0));
      k.cltyp = TextOf(co, "cltyp");
      k.ec = TextOf(co, "ec");
      k.et = TextOf(co, "et");
      k.ed = TextOf(co, "ed");
      k.h = BuildHPSentences(co, "h", "htext");
      k.pdur = BuildHPSentences(co, "pdur", "pdurtext");
      k.post = BuildHPSentences(co, "post", "posttext");
      k.pdop = BuildHPSentences(co, "pdop", "pdoptext");
      record.Classifications.push_back(std::move(k));
    }
  // A missing or empty label keeps the earlier one. One with content replaces all three lists, and
  // a list it lacks becomes empty.
  if (const json::value* label = o.if_contains("label"); label && label->is_object() && !label->as_object().empty()) {
    const auto& lo = label->as_object();
    record.Label.euh = Texts(lo.if_contains("euh"));
    record.Label.other = Texts(lo.if_contains("other"));
    record.Label.removed.clear();
    if (const json::value* removed = lo.if_contains("removed"); removed && removed->is_array())
      for (const auto& r : removed->as_array()) record.Label.removed.push_back(Texts(&r));
  }
  // An empty array clears the earlier statements, while a missing key keeps them.
  if (const json::value* euh = o.if_contains("euh"); euh && euh->is_array()) {
    record.EUH.clear();
    for (const auto& e : euh->as_array())
      if (e.is_object()) record.EUH.push_back({0, TextOf(e.as_object(), "veta"), TextOf(e.as_object(), "t"), true, false});
  }
  if (const json::value* items = o.if_contains("items"); items && items->is_array())
    for (const auto& i : items->as_array())
      if (i.is_object()) record.Items.push_back(ItemFromJSON(i.as_object()));
  if (const json::value* npk = o.if_contains("npk"); npk && npk->is_object())
    PelNPKInfoFromJSON(record.PelNPK, json::serialize(*npk));
  // Kept as JSON text, so a plain string value keeps its quotes.
  if (const json::value* adr = o.if_contains("adr")) record.AdrResult = json::serialize(*adr);
}

bool HasClassifications(const TClassificationRecord& record) { return !record.Classifications.empty(); }
