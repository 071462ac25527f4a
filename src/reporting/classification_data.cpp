/*
 * Turns a finished classification, the wizard's answers and the product's fields into the JSON
 * objects that the printed documents are filled from. The class protocol is the base: it sorts the
 * offered classes into accepted and rejected ones and derives statements, signal word, pictograms
 * and card category from the accepted ones alone. The safety data sheet starts from that object
 * and adds transport, exposure limits, dossier values and studies, so a change to the protocol
 * reaches the sheet too. Answers arrive as loosely written JSON, which small helpers read without
 * failing: unreadable input becomes an empty value or a default.
 */
#include "reporting/classification_data.h"

#include <QDate>
#include <algorithm>
#include <boost/json.hpp>
#include <charconv>
#include <cmath>
#include <optional>

#include "foundation/dates_locale.h"
#include "foundation/sql_lists.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/units_texts.h"
#include "records/adr_info.h"
#include "records/cell_texts.h"
#include "records/dossier_document.h"
#include "records/dossier_info.h"
#include "records/hghs_info.h"
#include "records/product_label_elements.h"
#include "records/pel_npk.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "records/item_info.h"
#include "records/loose_json.h"
#include "reporting/safety_card.h"
#include "store/query_builder.h"
#include "store/result_table.h"

namespace json = boost::json;

namespace {

// The flag byte's bit of statements left off the protocol's list.
constexpr std::uint8_t kProtocolHidden = 0x10;

// An answer may be JSON itself or a text that holds JSON; both come back parsed. The result need
// not be an object, so the helpers that use it check again.
json::value ProtocolAnswerObject(const TWizardResults& answers, const std::string& name) {
  json::value v = WizardResultValue(GetWizardResult(answers, name));
  if (v.is_string()) v = ParseLooseOrNull(v.as_string());
  return v;
}

// A producer (or supplier) answer is the register's identifier list as the sheet editor stores it ("[1]"),
// or a name where the product passes one. The register's one identifier is looked up as a number (the
// bracketed text matched no row); a name is printed as given and never looked up.
std::optional<std::vector<std::int64_t>> ProtocolIdList(const std::string& text) {
  std::vector<std::int64_t> ids;
  const std::string inner = TrimUTF8(StripBrackets(text));
  // No identifiers is an empty list, which differs from nullopt: nullopt tells SetProtocolParty
  // that the text is a name.
  if (inner.empty() || inner == "{}") return ids;
  std::string piece;
  // The added comma closes the last piece, so it needs no handling after the loop.
  for (char c : inner + ",") {
    if (c != ',') {
      piece += c;
      continue;
    }
    std::int64_t id = 0;
    std::string trimmed = TrimUTF8(piece);
    if (trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"') trimmed = trimmed.substr(1, trimmed.size() - 2);
    // One piece that isn't a number makes the whole text a name, even if other pieces are numbers;
    // a name with a comma in it therefore stays in one piece.
    if (!TryTextToInt64(trimmed, id)) return std::nullopt;
    ids.push_back(id);
    piece.clear();
  }
  return ids;
}

// Sets both fields on every path, so a document finds either an identifier or a name. "[1]" gives
// the number 1 and an empty name; a name gives the text "0" and the trimmed name; "[0]" gives "0"
// and an empty name.
void SetProtocolParty(json::object& d, const char* idField, const char* nameField, const std::string& answer) {
  const auto ids = ProtocolIdList(answer);
  d[nameField] = ids ? std::string() : TrimUTF8(answer);
  if (ids && !ids->empty() && ids->front() > 0) d[idField] = ids->front();
  else d[idField] = "0";
}

// Accepted means "valid" is the number 1 or the text "1". A missing answer, a missing member and
// the JSON value true all count as not accepted.
bool ProtocolAccepted(const json::value& answer) {
  const json::object* o = answer.if_object();
  const json::value* valid = o ? o->if_contains("valid") : nullptr;
  if (!valid) return false;
  if (valid->is_number()) return valid->to_number<double>() == 1;
  return valid->is_string() && valid->as_string() == "1";
}

std::vector<std::string> ProtocolCodes(const json::value& answer, const char* key) {
  std::vector<std::string> out;
  const json::object* o = answer.if_object();
  const json::value* v = o ? o->if_contains(key) : nullptr;
  if (v && v->is_array())
    for (const auto& x : v->as_array())
      if (x.is_string()) out.emplace_back(x.as_string());
  return out;
}

// Keeps the order of first appearance, which is the order the documents print.
void ProtocolAddOnce(std::vector<std::string>& list, const std::string& text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

json::array ProtocolArray(const std::vector<std::string>& texts) {
  json::array a;
  for (const auto& t : texts) a.emplace_back(t);
  return a;
}

// Writes the shortest text that reads back as the same number, with a point in any locale: 25
// gives "25", 0.1 gives "0.1".
std::string ProtocolNumberText(double v) {
  char buf[64];
  const auto [end, err] = std::to_chars(buf, buf + sizeof buf, v);
  return err == std::errc() ? std::string(buf, end) : std::string("0");
}

int ProtocolIndex(const json::value& v) {
  // An index out of any list's range reads as none.
  const auto fits = [](double d) { return std::isfinite(d) && d > -2147483648.0 && d < 2147483648.0; };
  double d = -1;
  if (v.is_int64()) d = static_cast<double>(v.as_int64());
  else if (v.is_uint64()) d = static_cast<double>(v.as_uint64());
  else if (v.is_double()) d = v.as_double();
  else if (std::int64_t n = 0; v.is_string() && TryTextToInt64(std::string(v.as_string()), n)) d = static_cast<double>(n);
  return fits(d) ? static_cast<int>(d) : -1;
}

// The H codes of the safety-card categories (rows filterkhs0..2 of the card table).
std::array<std::vector<std::string>, 3> ProtocolCardLists(TAllData& registry, const std::string& language) {
  // The five columns are selected in the order of a card row's fields, so both lists have to
  // change together. Without the card table the filter lists are built from no rows.
  reporting::TCardRows rows;
  if (TBasicData* card = registry.GetObject(ldCard))
    if (auto result = card->SelectLang({"n"}, {SQLQuotedList({"filterkhs0", "filterkhs1", "filterkhs2"}, TSQLNumbers::Quoted)},
                                       {"n", "o", "ghs", "t", "v"}, SelectOption::In, std::string(), language))
      for (int r = 1; r <= result->RowCount(); ++r)
        rows.push_back({std::string(result->GetU(r, 0)), std::string(result->GetU(r, 1)),
                        std::string(result->GetU(r, 2)), std::string(result->GetU(r, 3)),
                        std::string(result->GetU(r, 4))});
  return reporting::SafetyCardFilterLists(rows);
}

}  // namespace

// With an empty member name the text itself is returned, provided it can be parsed. A string
// member loses its quotes and any other is written as JSON: "v" of {"v":[1,2]} gives "[1,2]".
std::string JSONMemberText(std::string_view text, std::string_view member) {
  const json::value v = ParseLooseOrNull(text);
  if (v.is_null()) return {};
  if (member.empty()) return std::string(text);
  const json::object* o = v.if_object();
  const json::value* m = o ? o->if_contains(member) : nullptr;
  if (!m || m->is_null()) return {};
  return m->is_string() ? std::string(m->as_string()) : json::serialize(*m);
}

// The default stands in only when the page has no answer of that name. An answer that exists but
// lacks the member gives an empty text instead. The first matching answer wins.
std::string FindAnswerValue(const TWizardResults& answers, int page, std::string_view name, const std::string& def,
                            std::string_view member) {
  for (const auto& a : answers) {
    if (a.Page != page || a.Name != name) continue;
    const std::string value = WizardAnswerText(a);
    if (member.empty()) return value;
    return JSONMemberText(value, member);
  }
  return def;
}

// Returns the level of the question and the index of the choice made there, -1 for none. Normally
// the last entry counts and its position is the level: [2] gives level 0, choice 2, and [0,1,3]
// gives level 2, choice 3. For "qatox" the first entry names the level: [1,4,2] gives level 1,
// choice 4.
std::pair<int, int> AnswerLevel(std::string_view name, std::string_view value) {
  const json::value v = ParseLooseOrNull(value);
  const json::array* a = v.if_array();
  if (!a || a->empty()) return {0, -1};
  int level = name == "qatox" ? ProtocolIndex(a->front()) : static_cast<int>(a->size()) - 1;
  if (level < 1) return {0, ProtocolIndex(a->front())};
  // Only "qatox" can get here, as its level is read from the answer; for the others the level is
  // the array's last position.
  if (static_cast<std::size_t>(level) >= a->size()) return {level, -1};
  return {level, ProtocolIndex((*a)[static_cast<std::size_t>(level)])};
}

// Builds one member of a JSON object as text, "name":["question","choice"], which
// BuildClassProtocolData joins with others. The level picks the row's fields: level 0 reads "t"
// and "v", level 2 reads "t2" and "v2".
std::string WizardAnswerPair(std::string_view rowText, std::string_view value) {
  const json::value v = ParseLooseOrNull(rowText);
  const json::object* row = v.if_object();
  if (!row) return {};
  const std::string name = JSONMemberText(rowText, "n");
  const auto [level, chosen] = AnswerLevel(name, value);
  const std::string suffix = level == 0 ? std::string() : std::to_string(level);
  const std::string question = JSONMemberText(rowText, "t" + suffix);
  std::string choice;
  const json::value* list = row->if_contains("v" + suffix);
  json::value parsed;
  // A list stored as text is parsed into a variable declared outside this line, because the
  // pointer to it is used below.
  if (list && list->is_string()) parsed = ParseLooseOrNull(list->as_string()), list = &parsed;
  // An index outside the list leaves the choice empty; the question is still printed.
  if (list && list->is_array() && chosen >= 0 && static_cast<std::size_t>(chosen) < list->as_array().size()) {
    const json::value& c = list->as_array()[static_cast<std::size_t>(chosen)];
    choice = c.is_string() ? std::string(c.as_string()) : json::serialize(c);
  }
  // Serialising each text escapes its quotes, so the joined object can be parsed again.
  return json::serialize(json::string(name)) + ":" + json::serialize(json::array{json::string(question), json::string(choice)});
}

// The order matters in one respect: the loop over the classes collects the accepted class codes
// and H codes, and everything after it (hazards, signal word, pictograms, card category) is worked
// out from those two lists.
json::object BuildClassProtocolData(TAllData& registry, const TClassificationRecord& job, const TWizardResults& answers,
                                    const json::object& product, bool withCounts, const std::string& language,
                                    const std::vector<std::string>& wizardRows) {
  json::object d;
  d["params"] = product;
  d["k_viskozita"] = StripBrackets(FindAnswerValue(answers, 3, "qasptox", "2"));
  d["datumvytvoreni"] = FormatDateLang(language, QDate::currentDate());
  SetProtocolParty(d, "producer_id", "producer_name", FindAnswerValue(answers, 8, "msdsproducer", "0"));
  d["haswizard"] = job.NoWizard ? 0 : 1;

  std::string names;
  json::array items;
  std::vector<std::string> notes;
  for (const auto& item : job.Items) {
    AddSeparated(names, item.text, ", ");
    std::string ids;
    for (const std::string* id : {&item.cas, &item.einec, &item.index}) AddSeparated(ids, *id, "<br>");
    if (!item.regno.empty()) AddSeparated(ids, item.regno, "<br>");
    // Breaks at either end are removed, so the cell doesn't start or end with an empty line.
    TrimSubstrInPlace(ids, "<br>", tmBoth);
    items.push_back(json::array{json::string(item.text), json::string(item.hmotnostdisplay), json::string(ids),
                                json::string(item.classdisplay), json::string(item.hdisplay)});
    for (const auto& note : item.note) {
      // A note may be a quoted JSON string or plain text; the quotes are removed in the first case
      // and the text is used as it is in the second. A note shared by several components is listed
      // once.
      const json::value n = ParseLooseOrNull(note);
      ProtocolAddOnce(notes, n.is_string() ? std::string(n.as_string()) : note);
    }
  }
  d["slozeni"] = names;
  d["items_list"] = std::move(items);
  d["itemnote_list"] = ProtocolArray(notes);

  // Only statements the service offered: the answer is the user's, the list is the service's.
  std::vector<std::string> euh;
  const json::value euhAnswer = WizardResultValue(GetWizardResult(answers, "euh"));
  const json::value euhCodes = euhAnswer.is_string() ? ParseLooseOrNull(euhAnswer.as_string()) : euhAnswer;
  if (euhCodes.is_array())
    for (const auto& code : euhCodes.as_array())
      for (const auto& s : job.EUH)
        if (code.is_string() && s.n == code.as_string()) ProtocolAddOnce(euh, s.n + " " + s.t);
  d["euh_list"] = ProtocolArray(euh);
  d["other_list"] = ProtocolArray(job.Label.other);
  json::array removed;
  for (const auto& r : job.Label.removed) removed.push_back(ProtocolArray(r));
  d["removed_list"] = std::move(removed);

  json::array classes, rejected;
  std::vector<std::string> acceptedClasses, acceptedH, pdur, pdop, post;
  for (const auto& c : job.Classifications) {
    // The wizard stores the decision on a class under the class code as its name.
    const json::value answer = ProtocolAnswerObject(answers, std::to_string(c.code));
    const bool accepted = ProtocolAccepted(answer);
    std::string text = c.ctext;
    // Only the first H statement goes into the class line; all of them are collected below if the
    // class is accepted.
    if (!c.h.empty()) text += ", " + c.h.front().n + " " + c.h.front().t;
    (accepted ? classes : rejected)
        .push_back(json::array{json::string(text), json::string(c.ec), json::string(c.ed),
                               json::string(accepted ? c.cltyp : std::string()), json::string(c.et)});
    // Nothing of a rejected class reaches the statements, signal word or pictograms; it appears in
    // the rejected list only, with an empty fourth cell.
    if (!accepted) continue;
    ProtocolAddOnce(acceptedClasses, std::to_string(c.code));
    for (const auto& h : c.h) ProtocolAddOnce(acceptedH, h.n);
    // Ties each answer member to the statements the service offered and to the list it fills. The
    // tuples hold pointers, so the additions land in the outer lists. A statement is printed only
    // if it was both offered and ticked.
    for (auto [key, list, out] : {std::tuple{"pdur", &c.pdur, &pdur}, std::tuple{"pdop", &c.pdop, &pdop},
                                  std::tuple{"post", &c.post, &post}}) {
      const auto checked = ProtocolCodes(answer, key);
      for (const auto& s : *list)
        if (std::find(checked.begin(), checked.end(), s.n) != checked.end()) ProtocolAddOnce(*out, s.n + " " + s.t);
    }
  }
  // "Not classified" is a result the documents state, not an empty section.
  if (classes.empty()) {
    std::string text = TranslationIn(registry, "wizard_not_classified", language);
    if (text.empty()) text = "The mixture is not classified as hazardous.";
    classes.push_back(json::array{json::string(text), "", "", "", ""});
  }
  d["class_list"] = std::move(classes);
  d["rclass_list"] = std::move(rejected);
  d["pdur_list"] = ProtocolArray(pdur);
  d["pdop_list"] = ProtocolArray(pdop);
  d["post_list"] = ProtocolArray(post);

  THGHSInfo hazards;
  // With no accepted H code the hazards stay empty, and so does the printed list of H statements.
  if (!acceptedH.empty()) {
    LoadHGHSInfo(registry, hazards, json::serialize(ProtocolArray(acceptedH)), language, THazardTexts::Load);
    AddItemLimitsToHGHS(registry, hazards, job.Components);
  }
  std::vector<std::string> codes = HGHSHCodes(registry, hazards, 0);
  // Accepted codes joined by a slash are added in case the list above doesn't hold them; the loop
  // below only looks at codes in this list.
  for (const auto& h : acceptedH)
    if (h.find('/') != std::string::npos) ProtocolAddOnce(codes, h);
  // A statement the precedence rules drop (H319 beside H318) is not printed.
  const TLabelElements printed = ProductLabelElements(hazards, acceptedH, {});
  const auto dropped = [&](const std::string& code) {
    return std::any_of(printed.removed.begin(), printed.removed.end(), [&](const auto& r) { return r.first == code; });
  };
  std::vector<std::string> hList;
  for (const auto& code : codes) {
    const auto record = std::find_if(hazards.begin(), hazards.end(), [&](const THGHSInfoRecord& r) { return r.h == code; });
    // Codes without a record, with the hidden flag or dropped by precedence are passed over, even
    // if the user accepted them.
    if (record == hazards.end() || (record->Flags & kProtocolHidden) || dropped(code)) continue;
    const bool listed = std::find(acceptedH.begin(), acceptedH.end(), code) != acceptedH.end();
    // A code that wasn't accepted itself is still printed if its record is marked as combined.
    if (listed || (record->Flags & hfCombined)) ProtocolAddOnce(hList, code + " " + HGHSText(*record));
  }
  d["h_list"] = ProtocolArray(hList);
  // A second set of records, loaded by class instead of by H code: the signal word and the
  // pictograms come from the classes, the statements above from the H codes.
  THGHSInfo classRecords;
  if (!acceptedClasses.empty()) {
    json::array ids;  // class identifiers as numbers: texts would read as H codes
    for (const auto& id : acceptedClasses) ids.emplace_back(std::stoll(id));
    LoadHGHSInfo(registry, classRecords, json::serialize(ids), language, THazardTexts::Load);
  }
  // Upper case is made by QString because the word may hold letters outside ASCII.
  d["signalword"] = QString::fromStdString(HGHSSignalWord(classRecords)).toUpper().toStdString();
  // The pictograms after the precedence rules (the skull takes the exclamation mark).
  d["ghsimage"] = ProtocolArray(CodesKept(HGHSPictograms(registry, classRecords),
                                          ProductLabelElements(classRecords, acceptedH, {}).pictograms));
  d["msdstyp"] = reporting::GetSafetyCardCategory(0, acceptedH, ProtocolCardLists(registry, language));

  if (withCounts) {
    int counts[3] = {0, 0, 0};
    std::vector<std::string> members;
    for (const auto& a : answers) {
      // Pages 2, 3 and 4 go to counts 0, 1 and 2, stored below as "fcount", "zcount" and "ecount".
      if (a.Page < 2 || a.Page > 4) continue;
      // "qozon" on page 4 isn't counted, but its question and choice still go into the "wizard"
      // object.
      if (!(a.Page == 4 && a.Name == "qozon")) ++counts[a.Page - 2];
      for (const auto& row : wizardRows)
        if (JSONMemberText(row, "n") == a.Name) {
          const std::string pair = WizardAnswerPair(row, WizardAnswerText(a));
          if (!pair.empty()) members.push_back(pair);
          break;
        }
    }
    // Without a single pair the "wizard" member isn't set at all.
    if (!members.empty()) {
      std::string joined;
      for (const auto& m : members) AddSeparated(joined, m, ",");
      d["wizard"] = ParseLooseOrNull("{" + joined + "}");
    }
    d["fcount"] = counts[0];
    d["zcount"] = counts[1];
    d["ecount"] = counts[2];
  }
  return d;
}

// A smaller object than the protocol and independent of it: the components with their INCI names,
// spread over four lists by concentration.
json::object BuildDataSheetData(TAllData& registry, const TClassificationRecord& job, const TWizardResults& answers,
                                const std::string& language) {
  json::object d;
  d["nazev_prod"] = FindAnswerValue(answers, 8, "msdsname", "");
  json::array lists[4];
  for (const auto& item : job.Components) {
    const QString concentration = ItemConcentrationText(registry, item, TConcentrationForm::Range, -1);
    // The upper end of the range decides the list, and a component without a concentration counts
    // as 0.
    const double upper = concentration.trimmed().isEmpty() ? 0 : RangeEndValue(concentration, TRangeEnd::Upper, 0);
    // The limits belong to the lower list: a range of 5 to 10 has the upper end 10 and goes to the
    // second list, exactly 0.1 goes to the fourth.
    const std::size_t bucket = upper > 10 ? 0 : upper > 1 ? 1 : upper > 0.1 ? 2 : 3;
    lists[bucket].push_back(json::array{json::string(ItemName(item).toStdString()), json::string(item.CAS),
                                        json::string(item.INCI), json::string(ProtocolNumberText(upper))});
  }
  d["items_list1"] = std::move(lists[0]);
  d["items_list2"] = std::move(lists[1]);
  d["items_list3"] = std::move(lists[2]);
  d["items_list4"] = std::move(lists[3]);
  SetProtocolParty(d, "producer_id", "producer_name", FindAnswerValue(answers, 8, "msdsproducer", "0"));
  d["date"] = FormatDateLang(language, QDate::currentDate());
  return d;
}

// The position of the first 2 decides. ["1","2"] gives 1 because it stands among the first two
// entries, ["1","3","2"] gives 0, and a list without a 2 gives 1. An empty or unreadable list
// gives 0. Numbers and texts are both accepted.
int MsdsLzvFlag(const json::value& lzv) {
  json::value list = lzv;
  if (list.is_string()) list = ParseLooseOrNull(list.as_string());
  const json::array* a = list.if_array();
  if (!a || a->empty()) return 0;
  for (std::size_t i = 0; i < a->size(); ++i) {
    const json::value& x = (*a)[i];
    const bool two = (x.is_string() && x.as_string() == "2") || (x.is_number() && x.to_number<double>() == 2);
    if (two) return i < 2 ? 1 : 0;
  }
  return 1;
}

// Maps the card category found by the protocol to the sheet's value; 0, 4 and any unknown category
// give 4.
int MsdsDef41(int msdstyp) {
  switch (msdstyp) {
    case 1: return 1;
    case 2: return 2;
    case 3: case 5: case 6: return 3;
    default: return 4;
  }
}

namespace {

// The "t" (or another field) of a row of a table by identifier; empty when there is none.
std::string MsdsRowField(TAllData& registry, LoadData table, std::int64_t id, const std::string& field) {
  TBasicData* t = registry.GetObject(table);
  if (!t) return {};
  auto rows = t->SelectByID({field}, 0, id);
  return rows && rows->HasData() ? std::string(rows->GetU(1, 0)) : std::string();
}

// Identifiers of an answer: numbers only, whatever else the text holds is dropped.
std::vector<std::int64_t> MsdsIdentifiers(const std::string& answer) {
  std::vector<std::int64_t> ids;
  std::string piece;
  for (char c : StripBrackets(answer) + ",") {
    if (c != ',') {
      piece += c;
      continue;
    }
    std::int64_t id = 0;
    const std::string trimmed = TrimUTF8(StripBrackets(TrimUTF8(piece)));
    // A piece that isn't a positive number is skipped, where ProtocolIdList would give up on the
    // whole text: "[3, x, 0]" gives just 3.
    if (TryTextToInt64(trimmed, id) && id > 0) ids.push_back(id);
    piece.clear();
  }
  return ids;
}

// Returns either the units or the bare values of the same texts, so two calls give arrays that
// match by position. The caller has to pass at least count texts.
json::array MsdsValues(const std::string* values, std::size_t count, bool units) {
  json::array a;
  for (std::size_t i = 0; i < count; ++i) a.emplace_back(units ? FindUnitInText(values[i]) : StripUnits(values[i]));
  return a;
}

}  // namespace

json::object BuildMsdsData(TAllData& registry, const TClassificationRecord& job, const TWizardResults& answers,
                           const json::object& product, const std::string& language,
                           const std::vector<std::string>& wizardRows) {
  // The protocol is built without counts, so "wizard" and the three counts are absent from the
  // sheet. It has to come first, as "msdstyp" is read from it further down.
  json::object d = BuildClassProtocolData(registry, job, answers, product, false, language, wizardRows);
  SetProtocolParty(d, "supplier_id", "supplier_name", FindAnswerValue(answers, 8, "msdssupplier", "0"));
  d["msdsrev"] = FindAnswerValue(answers, 8, "msdsrev", "0");
  d["msdsname"] = FindAnswerValue(answers, 8, "msdsname", "");
  std::string msdsclass;
  // The brackets are removed and put back so that "2" and "[2]" both reach AnswerLevel as an
  // array. Only the chosen index is used.
  const auto [level, chosen] = AnswerLevel("", "[" + StripBrackets(FindAnswerValue(answers, 8, "msdsclass", "0")) + "]");
  (void)level;
  // The index is turned into its text through the "v" list of the question's row; if it doesn't
  // fit the list, the class stays empty.
  for (const auto& row : wizardRows)
    if (JSONMemberText(row, "n") == "msdsclass") {
      const json::value v = ParseLooseOrNull(JSONMemberText(row, "v"));
      if (v.is_array() && chosen >= 0 && static_cast<std::size_t>(chosen) < v.as_array().size() &&
          v.as_array()[static_cast<std::size_t>(chosen)].is_string())
        msdsclass = std::string(v.as_array()[static_cast<std::size_t>(chosen)].as_string());
      break;
    }
  d["msdsclass"] = msdsclass;
  TADRInfo adr;
  ADRInfoFromJSON(adr, job.AdrResult);
  d["adr"] = ParseLooseOrNull(ADRInfoToJSON(adr));
  d["adrimage"] = ProtocolArray(ADRLabelList(adr, TFishMark::Without));  // the mark only where the transport data set it
  const json::value* lzv = product.if_contains("lzv");
  // The sheet gets both the flag worked out from the product's list and, as "lzvdata", the list
  // itself.
  d["lzv"] = lzv ? MsdsLzvFlag(*lzv) : 0;
  d["lzvdata"] = lzv ? *lzv : json::value("");
  std::vector<std::string> h16;
  // Statements of all components, each once, whether or not the mixture's own classes were
  // accepted.
  for (const auto& item : job.Items)
    for (const auto& h : item.h) ProtocolAddOnce(h16, h);
  d["h16_list"] = ProtocolArray(h16);
  const json::value* msdstyp = d.if_contains("msdstyp");
  // A missing category reads as 0, which gives 4.
  d["def41"] = MsdsDef41(msdstyp && msdstyp->is_number() ? static_cast<int>(msdstyp->to_number<double>()) : 0);

  json::value substance = json::object();
  const json::value* kind = product.if_contains("substance");
  const int substanceKind = kind && kind->is_number() ? static_cast<int>(kind->to_number<double>()) : 0;
  if (substanceKind == 1) {
    // For a single substance the identifiers come from the item with the greatest mass; between
    // equal ones the earlier stays. With no items the three texts are empty.
    const TClassificationItem* main = job.Items.empty() ? nullptr : &job.Items.front();
    for (const auto& item : job.Items)
      if (item.hmotnost > (main ? main->hmotnost : 0)) main = &item;
    substance = json::object{{"typ", substanceKind}, {"e", main ? main->einec : ""}, {"c", main ? main->cas : ""},
                             {"r", main ? main->regno : ""}};
  }
  d["substance"] = std::move(substance);

  // The sheet's dates come as the screen shows them; the document writes them in its own language.
  const json::value dates = ParseLooseOrNull(FindAnswerValue(answers, 8, "msdsdate", ""));
  // The first entry is "msdsdate", the second "issuedate". An entry that can't be read as a date
  // gives an empty text; with no array neither member is set.
  if (dates.is_array() && !dates.as_array().empty()) {
    const char* names[] = {"msdsdate", "issuedate"};
    for (std::size_t i = 0; i < 2 && i < dates.as_array().size(); ++i) {
      const json::value& text = dates.as_array()[i];
      const auto date = text.is_string() ? TextToDate(std::string(text.as_string()), ProcessFormatSettings())
                                         : std::optional<QDate>();
      d[names[i]] = date ? FormatDateLang(language, *date) : std::string();
    }
  }

  // The poison centres and the template row: identifiers only reach the tables.
  json::array tis;
  // Centres without a row or with an empty text are left out, and the others keep the order of the
  // answer.
  for (const std::int64_t id : MsdsIdentifiers(FindAnswerValue(answers, 8, "msdstis", "")))
    if (const std::string t = MsdsRowField(registry, ldTIS, id, "t"); !t.empty()) tis.emplace_back(t);
  d["tis_list"] = std::move(tis);
  json::value templateValue = json::object();
  // Only the first identifier is used, and its stored value has to be a JSON object; otherwise the
  // document gets an empty one.
  if (const auto ids = MsdsIdentifiers(FindAnswerValue(answers, 8, "msdstemplate", "")); !ids.empty())
    if (const json::value v = ParseLooseOrNull(MsdsRowField(registry, ldMSDSTemplateData, ids.front(), "value"));
        v.is_object())
      templateValue = v;
  d["template"] = std::move(templateValue);

  // The pairs come as list contents without brackets, which are added here to make each text an
  // array.
  const auto pairs = PelNPKPairs(job.PelNPK);
  d["npk_list"] = ParseLooseOrNull("[" + pairs[0] + "]");
  d["npkeu_list"] = ParseLooseOrNull("[" + pairs[1] + "]");

  // Each component's own numbers: nothing is paired with the answer's items by position.
  json::array pnec, dnel;
  // Turns false as soon as one component lacks PNEC or DNEL values, and is reported as "dpstatus"
  // at the end.
  bool complete = true;
  for (const auto& c : job.Components) {
    // A component of kind 2 takes its values from the service's dossier, others from the local
    // one. Kind 0 changes to the service's dossier too, but only if that holds a DNEL or PNEC
    // value.
    const TDossierInfo* dossier = c.ClassKind == 2 ? &c.ServiceDossier : &c.LocalDossier;
    if (c.ClassKind == 0 && (HasDnelValues(c.ServiceDossier, 0, 17) || HasPnecValues(c.ServiceDossier, 0, 8)))
      dossier = &c.ServiceDossier;
    const std::string id = SubstanceIdText(c.CAS, c.EC, c.IndexNo);
    const std::string name = ItemName(c).toStdString();
    // Positions 0 to 8 are checked and the same nine values written, first the numbers and then
    // their units. The DNEL row below has 18 values and no units.
    if (HasPnecValues(*dossier, 0, 8))
      pnec.push_back(json::array{json::string(id), json::string(name), MsdsValues(dossier->Pnec.data(), 9, false),
                                 MsdsValues(dossier->Pnec.data(), 9, true)});
    else
      complete = false;
    if (HasDnelValues(*dossier, 0, 17))
      dnel.push_back(json::array{json::string(id), json::string(name), MsdsValues(dossier->Dnel.data(), 18, false)});
    else
      complete = false;
  }
  // The counts are taken before the lists are moved into the object, because a moved array can't
  // be relied on to keep its size.
  d["pneccount"] = static_cast<std::int64_t>(pnec.size());
  d["dnelcount"] = static_cast<std::int64_t>(dnel.size());
  d["pnec_list"] = std::move(pnec);
  d["dnel_list"] = std::move(dnel);
  json::array study11, study12;
  for (const auto& c : job.Components) {
    // Chosen by kind alone: the change to the service's dossier made above for kind 0 doesn't
    // apply to the studies.
    const TDossierInfo& stored = c.ClassKind == 2 ? c.ServiceDossier : c.LocalDossier;
    if (!DossierHasClasses(stored)) continue;
    std::array<std::string, 18> first{}, second{};
    // Kinds 0 to 5 and 9 keep their number as their place in the first row; kinds 10 to 12 take
    // places 0 to 2 of the second. Kinds 6 to 8 depend on the route and are filled separately.
    for (int kind = 0; kind <= 12; ++kind) {
      if (kind >= 6 && kind <= 8) continue;
      const std::string row = BestStudyRow(registry, stored, kind, "", language);
      if (kind <= 5 || kind == 9) first[static_cast<std::size_t>(kind)] = row;
      else second[static_cast<std::size_t>(kind - 10)] = row;
    }
    // Each of these kinds takes three places, one per route: oral 6 to 8, inhalation 10 to 12,
    // dermal 13 to 15. Together with the loop above that fills places 0 to 15; the last two are
    // for the name and the identifier.
    for (int kind = 6; kind <= 8; ++kind) {
      const auto at = static_cast<std::size_t>(kind);
      first[at] = BestStudyRow(registry, stored, kind, "oral", language);
      first[at + 4] = BestStudyRow(registry, stored, kind, "inhal", language);
      first[at + 7] = BestStudyRow(registry, stored, kind, "dermal", language);
    }
    const std::string name = ItemName(c).toStdString();
    const std::string id = SubstanceIdText(c.CAS, c.EC, c.IndexNo);
    for (auto [places, out] : {std::pair{&first, &study11}, std::pair{&second, &study12}}) {
      // Checked before the name and identifier are written, so a component without any study gives
      // no row.
      if (std::all_of(places->begin(), places->begin() + 16, [](const std::string& t) { return t.empty(); }))
        continue;
      (*places)[16] = name;
      (*places)[17] = id;
      json::array row;
      for (const auto& t : *places) row.emplace_back(t);
      out->push_back(std::move(row));
    }
  }
  d["study11_list"] = std::move(study11);
  d["study12_list"] = std::move(study12);
  // Empty when every component had both kinds of values, "1" when at least one was missing.
  d["dpstatus"] = complete ? "" : "1";
  return d;
}

// The scenario document is filled from the same data as the sheet, so a member added there is
// available here as well.
json::object BuildMsdsScenarioData(TAllData& registry, const TClassificationRecord& job, const TWizardResults& answers,
                                   const json::object& product, const std::string& language,
                                   const std::vector<std::string>& wizardRows) {
  return BuildMsdsData(registry, job, answers, product, language, wizardRows);
}
