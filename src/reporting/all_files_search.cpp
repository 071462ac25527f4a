// The search over all data files: criteria, values, the call and the header.
#include "reporting/all_files_search.h"

#include <algorithm>
#include <boost/json.hpp>
#include <tuple>

#include "foundation/json_arrays.h"
#include "foundation/json_list_texts.h"
#include "foundation/text_editing.h"
#include "records/hghs_info.h"
#include "records/lookup_texts.h"
#include "reporting/preview.h"
#include "reporting/report_choices.h"
#include "reporting/report_rows.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/result_table.h"
#include "store/user_rights.h"

namespace reporting {

namespace {

namespace json = boost::json;

// Position in the table links a row to its criterion number, so rows can't be reordered or
// inserted without shifting every later criterion. A column may occur twice: criteria 1 and 13
// both search "h". A kind of ldNone marks a typed value.
struct TAllFilesCriterionRow {
  const char* column;
  const char* captionKey;
  LoadData kind;
};

// In the order of the "rallfiles" list: the criterion number is the position + 1.
constexpr TAllFilesCriterionRow kAllFilesCriterionRows[kAllFilesCriteria] = {
    {"h", "popup_h", ldGHSHP},
    {"p", "popup_p", ldGHSHP},
    {"class", "popup_class", ldClass},
    {"producer_id", "edt_producer_id", ldProducer},
    {"bkneed", "chck_bkneed", ldTemp},
    {"supplier", "edt_supplier", ldProducer},
    {"bl", "btn_msds", ldMSDS},
    {"items", "substance", ldEccs},
    {"adr", "btn_adr", ldAdr},
    {"nazev_prod", "edt_nazev_prod", ldNone},
    {"skupenstvi", "cmb_skupenstvi", ldState},
    {"lzv", "edt_lzv", ldLZV},
    {"h", "cmb_ghstyp", ldTemp},
    {"stav_pouzivani", "edt_stav_pouzivani", ldStatus},
    {"zpusob_skladovani", "edt_zpusob_skladovani", ldStorage},
    {"skl_trida", "edt_skl_trida", ldStorageClass},
    {"statusl", "edt_statusl", ldStatusL},
    {"trida_horlavosti", "edt_trida_horlavosti", ldNone},
    {"prod_id", "edt_prod_id", ldNone}};

// The range check behind the public lookups below; SearchAllFiles uses it too, to refuse an
// unknown criterion before anything is sent. The pointer leads into the constant table, so nobody
// frees it.
const TAllFilesCriterionRow* AllFilesRow(int criterion) {
  if (criterion < 1 || criterion > kAllFilesCriteria) return nullptr;
  return &kAllFilesCriterionRows[criterion - 1];
}

// The pictogram keys ("ghs02") of a selection as the codes of the hazard table ("GHS02").
std::vector<std::string> AllFilesPictograms(const std::string& selection) {
  std::vector<std::string> codes;
  for (const std::string& key : JSONArrayToTexts(selection)) {
    std::string digits;
    for (char c : key)
      if (c >= '0' && c <= '9') digits += c;
    // A key without a digit is skipped here because std::stoi throws on an empty text.
    if (digits.empty()) continue;
    // Two digits at most reach std::stoi, which also drops the leading zero: "ghs02" gives "02",
    // then 2, then "GHS02".
    codes.push_back("GHS0" + std::to_string(std::stoi(digits.substr(0, 2))));
  }
  return codes;
}

// Length in characters: UTF-8 continuation bytes have the form 10xxxxxx and are passed over, so a
// two-byte letter counts as one.
std::size_t AllFilesLength(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The first n characters (not bytes) of a UTF-8 text.
std::string AllFilesFirstCharacters(const std::string& text, std::size_t n) {
  std::size_t count = 0, at = 0;
  // Stops at the first byte of character n + 1, so the cut never splits a multi-byte character. A
  // text of n characters or fewer runs to its end and comes back whole.
  for (; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (count == n) break;
    ++count;
  }
  return text.substr(0, at);
}

}  // namespace

LoadData AllFilesCriterionKind(int criterion) {
  const TAllFilesCriterionRow* row = AllFilesRow(criterion);
  return row ? row->kind : ldNone;
}

std::string AllFilesColumn(int criterion) {
  const TAllFilesCriterionRow* row = AllFilesRow(criterion);
  return row ? row->column : std::string();
}

std::string AllFilesCaptionKey(int criterion) {
  const TAllFilesCriterionRow* row = AllFilesRow(criterion);
  return row ? row->captionKey : std::string();
}

// These are the numbers whose rows in the table have kind ldNone; a new typed criterion has to be
// entered in both places.
bool AllFilesTyped(int criterion) { return criterion == 10 || criterion == 18 || criterion == 19; }

// Criteria 5 and 13 have fixed lists built here, typed criteria get an empty list, and the others
// read their lookup table. The keys carry their quotes because they are put into the JSON array of
// a selection as they stand.
std::vector<std::pair<std::string, std::string>> AllFilesValueChoices(TAllData& registry, int criterion) {
  if (criterion == 5)
    return {{"\"yes\"", YesNoText(registry, true)}, {"\"no\"", YesNoText(registry, false)}};
  if (criterion == 13) {
    std::vector<std::pair<std::string, std::string>> out;
    for (int n = 1; n <= 9; ++n)
      out.emplace_back("\"ghs0" + std::to_string(n) + "\"", "GHS 0" + std::to_string(n));
    return out;
  }
  const LoadData kind = AllFilesCriterionKind(criterion);
  if (kind == ldNone) return {};
  // Criteria 1 and 2 share the ldGHSHP table, so the letter passed here is what tells their lists
  // apart.
  auto choices = LookupChoices(registry, kind, criterion == 1 ? "H" : criterion == 2 ? "P" : "");
  // A statement is picked by its code: it leads the text.
  if (kind == ldGHSHP)
    for (auto& [key, name] : choices) name = JSONArrayToTexts("[" + key + "]").front() + " " + name;
  return choices;
}

std::string NormaliseFlammabilityClass(const std::string& text) {
  std::string out = TrimUTF8(text);
  if (out.find('I') == std::string::npos) return out;
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out + ".";
}

// Turns what the user picked or typed into the text the search receives. Only criteria 10 and 19
// ask for a partial match; picked values without a case of their own are sent as the JSON array
// they already are.
TAllFilesValue AllFilesSearchValue(TAllData& registry, int criterion, const std::string& selection,
                                   const std::string& fieldText, const std::string& language) {
  switch (criterion) {
    case 5: {
      // The pick may come as ["yes"], "yes" or 1, so brackets, quotes and blanks are removed
      // before comparing. ["yes"] becomes yes and is sent as "1"; anything else, an empty pick
      // included, is sent as "0".
      std::string bare = selection;
      std::erase_if(bare, [](char c) { return c == '[' || c == ']' || c == '"' || c == ' '; });
      return {bare == "1" || bare == "yes" ? "1" : "0", false};
    }
    case 10:
    case 19:
      return {TrimUTF8(fieldText), true};
    case 13: {
      // Criterion 13 searches the column "h", so the pictograms are translated into H codes first:
      // keys to hazard table codes, those to hazard records, and the visible H codes of the
      // records into the array that is sent.
      const std::vector<std::string> pictograms = AllFilesPictograms(selection);
      // Without a usable pictogram the hazard table isn't asked and an empty array is the value.
      if (pictograms.empty()) return {"[]", false};
      json::array codes;
      for (const auto& p : pictograms) codes.emplace_back(p);
      THGHSInfo list;
      LoadHGHSInfo(registry, list, json::serialize(codes), language, THazardTexts::Skip);
      json::array hCodes;
      for (const std::string& h : HGHSVisibleHCodes(list)) hCodes.emplace_back(h);
      return {json::serialize(hCodes), false};
    }
    case 18:
      return {NormaliseFlammabilityClass(fieldText), false};
    default:
      return {selection, false};
  }
}

std::vector<std::string> AllFilesForbiddenFiles(TAllData& registry, const TUser& user) {
  std::vector<std::string> out;
  TBasicData* files = registry.GetObject(ldFiles);
  // An empty company list means the user is not limited to companies, so no file is held back.
  if (user.Company.empty() || !files) return out;
  // A file belongs to the company named in its row's "company".
  const auto rows = files->Select({}, {}, {"filename", "company"}, SelectOption::OrderBy, "order by id");
  // Result rows count from 1 and columns from 0; a null result skips the loop.
  for (int r = 1; rows && r <= rows->RowCount(); ++r) {
    const std::string name(rows->GetU(r, 0));
    // Rows without a file name are left out, as there would be nothing to exclude by. A company
    // cell that isn't a number reads as 0.
    if (!name.empty() && !UserHasCompany(user, rows->GetString(r, 1).toLongLong())) out.push_back(name);
  }
  return out;
}

// Works in three reported stages: build the value, let the callback fill ldTemp, then read the
// documents from it, sort them and number them. An unknown criterion, a missing callback, an
// unanswered search or an answer without usable documents gives an empty table, not a null
// pointer.
std::unique_ptr<TSQLTolvaTableDB> SearchAllFiles(TAllData& registry, const TUser& user, int criterion,
                                                 const std::string& selection, const std::string& fieldText,
                                                 const std::string& language, const TFileSearch& search,
                                                 const std::function<void(int, int)>& progress) {
  // The callback is optional, and calling an empty std::function would throw.
  const auto report = [&](int state, int step) {
    if (progress) progress(state, step);
  };
  report(0, 10);
  auto empty = TSQLTolvaTableDB::CreateEmpty();
  if (!AllFilesRow(criterion) || !search) return empty;
  const TAllFilesValue value = AllFilesSearchValue(registry, criterion, selection, fieldText, language);
  report(1, 30);
  // The scratch table has to exist before the call, since the callback puts the answer into it.
  if (!registry.GetObject(ldTemp)) registry.AddTable(ldTemp);
  const bool answered = search(AllFilesColumn(criterion), value.value, AllFilesForbiddenFiles(registry, user),
                            value.partial ? 1 : 0);
  report(2, 30);
  // Fetched after the callback has run, so that no table pointer from before the call is used.
  TBasicData* temp = registry.GetObject(ldTemp);
  if (!answered || !temp) return empty;
  // The stored documents are read, not typed columns: the scratch table may
  // still carry the column definitions of an earlier pick list.
  struct TFound {
    std::string n, name, prodId, product;
  };
  std::vector<TFound> found;
  const auto documents =
      TSQLTolvaTableDB::CreateForStatement(temp->Store(), "select data from " + temp->SqlName() + " order by id");
  for (int r = 1; documents && r <= documents->RowCount(); ++r) {
    boost::system::error_code ec;
    // The error code form doesn't throw; a row that isn't a JSON object is skipped and the others
    // are still listed.
    const json::value doc = json::parse(documents->GetU(r, 0), ec);
    if (ec || !doc.is_object()) continue;
    // Gives each member as text whatever its JSON type: a missing or null one is empty, a string
    // comes without quotes, and the number 12 becomes "12".
    const auto member = [&](const char* key) {
      const json::value* v = doc.as_object().if_contains(key);
      if (!v || v->is_null()) return std::string();
      return v->is_string() ? std::string(v->as_string()) : json::serialize(*v);
    };
    found.push_back({member("n"), member("name"), member("prod_id"), member("nazev_prod")});
  }
  // The comparison is by text, so "10" comes before "9". prod_id takes no part in it; rows equal
  // in the other three keep the order of their ids in the scratch table because the sort is
  // stable.
  std::stable_sort(found.begin(), found.end(), [](const TFound& a, const TFound& b) {
    return std::tie(a.n, a.name, a.product) < std::tie(b.n, b.name, b.product);
  });
  // IDs are given after the sort, so they run from 1 in the order the rows are shown.
  json::array objects;
  for (std::size_t i = 0; i < found.size(); ++i)
    objects.push_back(json::object{{"ID", i + 1},
                                   {"n", found[i].n},
                                   {"name", found[i].name},
                                   {"prod_id", found[i].prodId},
                                   {"nazev_prod", found[i].product}});
  if (objects.empty()) return empty;
  return ReportRowsTable(objects, {"n", "name", "prod_id", "nazev_prod"});
}

// The order has to match the columns SearchAllFiles returns: n, name, prod_id, nazev_prod. A
// column without a caption in the language shows its field name.
std::vector<std::string> AllFilesColumnCaptions(TAllData& registry, const std::string& language) {
  const TColumnsInfo columns = registry.LoadColumns("table", language);
  std::string product = GetColumnCaption(columns, "prod_id"), name = GetColumnCaption(columns, "nazev_prod");
  return {ReportText(registry, "btn_company", language), ReportText(registry, "btn_file", language),
          product.empty() ? "prod_id" : product, name.empty() ? "nazev_prod" : name};
}

std::string AllFilesValueText(TAllData& registry, int criterion, const std::string& selection,
                              const std::string& fieldText, const std::string& language) {
  if (criterion == 5) {
    // Asks the same function that builds the sent value, so the subtitle can't say "yes" while "0"
    // was searched.
    const bool yes = AllFilesSearchValue(registry, criterion, selection, fieldText, language).value == "1";
    return ReportText(registry, yes ? "yes" : "no", language);
  }
  const LoadData kind = AllFilesCriterionKind(criterion);
  // For these criteria the picked ids are resolved again in the document's language. The rest
  // print the text of the field, as does criterion 3 when EnClass is set.
  const bool names = (criterion == 3 && !registry.State().AppSetting.EnClass) || criterion == 8 || criterion == 9 ||
                     criterion == 11 || (criterion >= 12 && criterion <= 17 && criterion != 13);
  if (!names || kind == ldNone) return fieldText;
  const std::string text = ResolveIdListText(registry, selection, AllFilesColumn(criterion), kind, language);
  // Ids that resolve to nothing fall back to the field's text, so the value isn't lost from the
  // subtitle.
  return text.empty() ? fieldText : text;
}

std::string AllFilesSubtitle(const std::string& caption, const std::string& value) {
  std::string subtitle = caption + ": " + value;
  // Counted in characters, not bytes, so accented letters don't shorten the line. 126 characters
  // and the four of " ..." make 130: a text of 130 stays whole, one of 131 is cut. Wrapping comes
  // last, so its breaks don't count.
  if (AllFilesLength(subtitle) > 130) subtitle = AllFilesFirstCharacters(subtitle, 126) + " ...";
  return WrapReportText(subtitle, 68, ",");
}

void AllFilesHeader(TPreview& preview, TAllData& registry, int criterion, const std::string& selection,
                    const std::string& language, const std::string& fieldText) {
  preview.Title = ReportText(registry, "btn_reportallfiles", language);
  preview.Subtitle = AllFilesSubtitle(ReportText(registry, AllFilesCaptionKey(criterion), language),
                                      AllFilesValueText(registry, criterion, selection, fieldText, language));
  // One entry for each of the four columns of SearchAllFiles; the widths add up to 100.
  preview.WidthPercents = {24, 24, 12, 40};
  preview.ColumnAlignments = {0, 0, 0, 0};
}

}  // namespace reporting
