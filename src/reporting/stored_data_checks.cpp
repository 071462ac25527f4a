// The inspection report's checks and its finding table.
#include "reporting/stored_data_checks.h"

#include <algorithm>
#include <boost/json.hpp>

#include "foundation/json_list_texts.h"
#include "foundation/text_editing.h"
#include "records/hazard_texts.h"
#include "records/hghs_info.h"
#include "records/item_info.h"
#include "records/lookup_texts.h"
#include "reporting/data_file_rows.h"
#include "reporting/preview.h"
#include "reporting/report_choices.h"
#include "reporting/report_rows.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/result_table.h"

namespace reporting {

namespace {

namespace json = boost::json;

// Looks for contradictions between the fields of each stored product document and gives one table
// row per contradiction. BuildInspectionTable fetches the documents of a source as JSON texts,
// parses them and passes their members to the Check functions; an empty text from a check means
// agreement and adds no row. InspectionCaptions and SetInspectionLayout describe the same table,
// so their entries have to follow its columns, with one more in front for source 0.
std::string InspectMember(const json::object& doc, const char* key) {
  const json::value* v = doc.if_contains(key);
  if (!v || v->is_null()) return {};
  return v->is_string() ? std::string(v->as_string()) : json::serialize(*v);
}

// Accepts the flag as a boolean, a number or a text. Text is trimmed first, so " 0 " is false and
// "1" is true; a missing member, null, an array or an object counts as false.
bool InspectFlag(const json::object& doc, const char* key) {
  const json::value* v = doc.if_contains(key);
  if (!v) return false;
  if (v->is_bool()) return v->as_bool();
  if (v->is_int64()) return v->as_int64() != 0;
  if (v->is_double()) return v->as_double() != 0;
  if (v->is_string()) {
    const std::string s = TrimUTF8(v->as_string());
    return !s.empty() && s != "0" && s != "false";
  }
  return false;
}

// "%" placeholders filled in order; surplus placeholders stay empty.
std::string InspectFormat(const std::string& pattern, const std::vector<std::string>& values) {
  std::string out;
  std::size_t next = 0;
  for (char c : pattern) {
    if (c == '%') {
      if (next < values.size()) out += values[next];
      // Counts on past the last value, so "% at %" with the single value "2" gives "2 at ". Values
      // are appended whole, so a "%" inside one is not taken for a placeholder.
      ++next;
    } else {
      out += c;
    }
  }
  return out;
}

// The data documents of the source's rows.
std::vector<std::string> InspectionDocuments(TAllData& registry, int source, const std::string& fileId,
                                             const std::string& customer, const std::string& language) {
  std::vector<std::string> docs;
  const auto readAll = [&](TBasicData& table, const std::string& where) {
    const auto rows = TSQLTolvaTableDB::CreateForStatement(
        table.Store(), "select data from " + table.SqlName() + where + " order by id");
    // The result may be null, hence the test in the loop condition. Its rows count from 1, its
    // columns from 0. The texts are copied, so they can be used after the result is gone.
    for (int r = 1; rows && r <= rows->RowCount(); ++r) docs.emplace_back(rows->GetU(r, 0));
  };
  if (source == 1 || source == 2) {
    // One table holds both kinds of sheets, and the id tells them apart: 2000000 and above belong
    // to source 1, lower ids to source 2.
    if (TBasicData* sheets = registry.GetObject(ldMSDS))
      readAll(*sheets, source == 1 ? " where id >= 2000000" : " where id < 2000000");
    return docs;
  }
  if (source != 0 || fileId.empty()) return docs;
  ReadDataFileRows(registry, fileId, customer, language, [&](TBasicData& table) { readAll(table, ""); });
  return docs;
}

}  // namespace

bool SamePelList(const TPelRecords& a, const TPelRecords& b) {
  // One direction is not enough: with ids 1, 2 against 1, 2, 3 the first list is covered by the
  // second but not the reverse. An entry without a CAS number is not looked for, yet it can still
  // match an entry of the other list by its id.
  const auto covered = [](const TPelRecords& from, const TPelRecords& in) {
    for (const TPelRecord& entry : from) {
      if (TrimUTF8(entry.cas).empty()) continue;
      if (std::none_of(in.begin(), in.end(), [&](const TPelRecord& other) { return other.id == entry.id; }))
        return false;
    }
    return true;
  };
  return covered(a, b) && covered(b, a);
}

// Reports the first contradiction only. Statements are checked against the classes first; the
// classes are checked against the statements only when that found nothing.
std::string CheckClassificationFinding(TAllData& registry, const std::string& h, const std::string& classes,
                                       const std::string& label, const std::string& language) {
  const std::vector<std::string> statements = JSONArrayToTexts(h);
  const std::string classText = TrimUTF8(classes);
  THGHSInfo list;
  // Without classes the list stays empty, so the first statement that is neither blank nor EUH
  // becomes the finding.
  if (!classText.empty() && classText != "[]") LoadHGHSInfo(registry, list, classText, language, THazardTexts::Load);
  std::string message;
  for (const std::string& code : statements) {
    if (code.rfind("EUH", 0) == 0 || TrimUTF8(code).empty()) continue;
    if (IndexOfHCode(list, code) < 0) {
      message = "(" + code + ")";
      break;
    }
  }
  if (message.empty()) {
    // The list may hold several records of one class, one for each statement, so every class is
    // judged once, by all its records together. A class giving H300 and H301 is satisfied when the
    // product has either of them.
    std::vector<std::int32_t> seen;
    for (const THGHSInfoRecord& record : list) {
      if (std::find(seen.begin(), seen.end(), record.ClassID) != seen.end()) continue;
      seen.push_back(record.ClassID);
      std::vector<std::string> codes;
      bool held = false;
      for (const THGHSInfoRecord& other : list) {
        if (other.ClassID != record.ClassID) continue;
        if (std::find(codes.begin(), codes.end(), other.h) == codes.end()) codes.push_back(other.h);
        held = held || std::find(statements.begin(), statements.end(), other.h) != statements.end();
      }
      if (held) continue;
      std::string joined;
      // All codes of the class are named, without repeats, as in "H300, H301", because any of them
      // would have settled it.
      for (const std::string& code : codes) joined += (joined.empty() ? "" : ", ") + code;
      message = record.ClassShort + " (" + joined + ")";
      break;
    }
  }
  if (message.empty()) return {};
  return "<b>" + TrimUTF8(message) + "</b>: " + label;
}

// The finding shows the stored answer, not the computed one: "yes" means that the product is
// marked as needing a sheet while its statements do not ask for one.
std::string CheckSafetySheetNeedFinding(TAllData& registry, const std::string& h, bool storedNeed,
                                        const std::string& label, const std::string& yes, const std::string& no,
                                        int source, const std::string& language) {
  const std::string codes = TrimUTF8(h);
  if (source != 0 || codes.empty() || codes == "[]") return {};
  THGHSInfo list;
  // The need is decided from the list alone, so the hazard texts are not loaded.
  LoadHGHSInfo(registry, list, codes, language, THazardTexts::Skip);
  if (NeedsSafetyCard(registry, list) == storedNeed) return {};
  return "<b>" + (storedNeed ? yes : no) + "</b>: " + label;
}

// Gathers the limits of all components anew from their CAS numbers and compares them with the
// stored ones. Element 0 is the pel finding and element 1 the npk finding; the caller relies on
// that order. A text that is not a JSON object gives two empty findings.
std::array<std::string, 2> CheckExposureLimitFindings(TAllData& registry, const std::string& productJSON,
                                                      const std::string& label, const std::string& pelCaption,
                                                      const std::string& npkCaption, const std::string& language) {
  std::array<std::string, 2> out;
  json::error_code ec;
  const json::value doc = json::parse(productJSON, ec);
  if (ec || !doc.is_object()) return out;
  TPelNPKInfo fromItems;
  TItemInfoRecords items;
  LoadItemInfoRecords(registry, items, InspectMember(doc.as_object(), "items"), 2, TDuplicates::Skip, language);
  // Each call adds to the same lists, so after the loop they hold the limits of the whole mixture.
  for (const TItemInfoRecord& item : items) AddPelNPKForCAS(registry, fromItems, item.CAS);
  TPelNPKInfo stored;
  LoadPelNPKInfo(registry, stored, productJSON, language);
  if (!SamePelList(stored.pel, fromItems.pel)) out[0] = pelCaption + ": " + label;
  if (!SamePelList(stored.npk, fromItems.npk)) out[1] = npkCaption + ": " + label;
  return out;
}

std::string CheckFlammabilityFinding(const std::string& storedClass, const std::string& state,
                                     const std::string& flashPoint, const std::string& boilingPoint,
                                     const std::vector<std::string>& classNames, const std::string& findingTemplate) {
  std::string digits;
  for (char c : state)
    if (c >= '0' && c <= '9') digits += c;
  // Only the digits of the state are kept, so "[2]" reads as 2. More than three digits are
  // refused, which also keeps std::stoi from overflowing.
  if (digits.empty() || digits.size() > 3) return {};
  const int number = FlammabilityClass(std::stoi(digits), flashPoint, boilingPoint);
  // A class the list does not name is unknown: nothing to compare with.
  if (number < 0 || static_cast<std::size_t>(number) >= classNames.size()) return {};
  // The class number is an index into the names, and the stored class is compared as text, so it
  // has to be worded exactly like the list entry.
  if (classNames[static_cast<std::size_t>(number)] == storedClass) return {};
  return InspectFormat(findingTemplate, {storedClass, flashPoint, boilingPoint});
}

std::unique_ptr<TSQLTolvaTableDB> BuildInspectionTable(TAllData& registry, int source, const std::string& fileId,
                                                       const std::string& language, const std::string& customer,
                                                       const std::function<void(int, int)>& progress) {
  // These names must match the members set on each row below and the order of InspectionCaptions
  // and SetInspectionLayout.
  const std::vector<std::string> columns =
      source == 0 ? std::vector<std::string>{"prod_id", "nazev_prod", "c0", "c1"}
                  : std::vector<std::string>{"nazev_prod", "c0", "c1"};
  const std::vector<std::string> docs = InspectionDocuments(registry, source, fileId, customer, language);
  json::array rows;
  if (!docs.empty()) {
    std::vector<std::string> labels = ReportTextList(registry, "btn_repinspection", language);
    // Padded so that labels[0] to labels[3] exist even when the text list is shorter; a missing
    // label is then empty.
    labels.resize(std::max<std::size_t>(labels.size(), 100));
    const std::vector<std::string> classNames = ReportTextList(registry, "cmb_trida_horlavosti", language);
    const TColumnsInfo fields = registry.LoadColumns("table", language);
    // Fields the file's columns do not show (the exposure limits, the flammability class)
    // are named by their own texts or their editor captions.
    const auto caption = [&](const char* field) {
      const std::string text = GetColumnCaption(fields, field);
      if (!text.empty()) return text;
      for (const char* prefix : {"insp_", "edt_"}) {
        const std::string key = prefix + std::string(field);
        const std::string named = ReportText(registry, key, language);
        // A text equal to its key is taken as not found, and the next prefix is tried: for
        // "expozice" first "insp_expozice", then "edt_expozice", at last the bare field name.
        if (named != key) return named;
      }
      return std::string(field);
    };
    const std::string yes = YesNoText(registry, true), no = YesNoText(registry, false);
    if (progress) progress(0, 1);
    for (const std::string& text : docs) {
      json::error_code ec;
      const json::value parsed = json::parse(text, ec);
      // A document that cannot be parsed, is no object or has no members is passed over without a
      // row.
      if (ec || !parsed.is_object() || parsed.as_object().empty()) continue;
      const json::object& doc = parsed.as_object();
      const auto add = [&](const std::string& finding, const char* field) {
        if (finding.empty()) return;
        // Numbered from 1 across all documents, by the rows already added; findings without text
        // return above and leave no gap.
        json::object row{{"ID", rows.size() + 1}};
        if (source == 0) row["prod_id"] = InspectMember(doc, "prod_id");
        row["nazev_prod"] = InspectMember(doc, "nazev_prod");
        row["c0"] = finding;
        row["c1"] = caption(field);
        rows.push_back(std::move(row));
      };
      // A product can get several rows, in the order of these calls. The label positions are fixed
      // by the text list and do not follow that order: 1 here, then 0, 3 and 2.
      add(CheckClassificationFinding(registry, InspectMember(doc, "h"), InspectMember(doc, "class"), labels[1],
                                     language),
          "h");
      add(CheckSafetySheetNeedFinding(registry, InspectMember(doc, "h"), InspectFlag(doc, "bkneed"), labels[0], yes,
                                      no, source, language),
          "bkneed");
      // This check takes the whole text instead of single members, because it parses the document
      // itself and loads the stored limits from it.
      const auto limits =
          CheckExposureLimitFindings(registry, text, labels[3], caption("exp_limit"), caption("expozice"), language);
      add(limits[0], "exp_limit");
      add(limits[1], "expozice");
      add(CheckFlammabilityFinding(InspectMember(doc, "trida_horlavosti"), InspectMember(doc, "skupenstvi"),
                                   InspectMember(doc, "vzplanuti"), InspectMember(doc, "bVaru"), classNames,
                                   labels[2]),
          "trida_horlavosti");
    }
    if (progress) progress(2, 100);
  }
  if (rows.empty()) return TSQLTolvaTableDB::CreateEmpty();
  return ReportRowsTable(rows, columns);
}

std::vector<std::string> InspectionCaptions(TAllData& registry, const std::string& language, int source) {
  const TColumnsInfo fields = registry.LoadColumns("table", language);
  std::vector<std::string> out;
  // Present only when the table has its "prod_id" column; the captions after it stand for
  // "nazev_prod", "c0" and "c1".
  if (source == 0) out.push_back(GetColumnCaption(fields, "prod_id"));
  out.push_back(GetColumnCaption(fields, "nazev_prod"));
  out.push_back(ReportText(registry, "evalue", language));
  out.push_back(ReportText(registry, "typ", language));
  return out;
}

void SetInspectionLayout(TPreview& preview, TAllData& registry, const std::string& fileName,
                         const std::string& language, int source) {
  preview.Title = ReportText(registry, "btn_repinspection", language);
  preview.Subtitle = source == 0 ? fileName : ReportText(registry, "btn_msds", language);
  // One entry per column in both lists, four for source 0 and three otherwise; a column added to
  // the table needs an entry in each.
  preview.WidthPercents = source == 0 ? std::vector<int>{10, 20, 48, 12} : std::vector<int>{30, 56, 14};
  preview.ColumnAlignments = source == 0 ? std::vector<int>{0, 0, 0, 0} : std::vector<int>{0, 0, 0};
}

}  // namespace reporting
