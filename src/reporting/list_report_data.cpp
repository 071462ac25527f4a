// The list report's tables.
#include "reporting/list_report_data.h"

#include <algorithm>
#include <optional>

#include <boost/json.hpp>
#include <map>
#include <set>

#include "foundation/json_list_texts.h"
#include "records/lookup_texts.h"
#include "reporting/register_rows.h"
#include "store/msds_files.h"
#include "reporting/preview.h"
#include "reporting/report_rows.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/columns_loader.h"
#include "store/result_table.h"

namespace reporting {

namespace {

namespace json = boost::json;

// Turns a list request into the three parts of a report: a table of rows, the column headings and
// the page layout. The functions for these parts each branch on the kind and on the same
// sub-choices (per product, one producer), so columns have to be changed in all of them together.
// Simple kinds select straight from the register table; producers, regulated lists and safety
// sheets are collected in memory and passed to CreateForRows. IDs below this bound belong to
// shared rows, IDs from it upward to the customer's own.
constexpr std::int64_t kListOwnIdBound = 2000000;

// H, P, GHS and unknown numbers fall to ldNone, which the caption and layout functions test before
// they load column data.
LoadData ListKindTable(int kind) {
  switch (kind) {
    case lkClass: return ldClass;
    case lkProducer: return ldProducer;
    case lkRegulated: return ldEccs;
    case lkAdr: return ldAdr;
    case lkSafetySheets: return ldMSDS;
    case lkPel: return ldPelNpk;
    case lkPelEU: return ldPelNpkEU;
    default: return ldNone;
  }
}

std::unique_ptr<TSQLTolvaTableDB> ListSelect(TBasicData& table, const std::vector<std::string>& fields,
                                             const std::string& clause, const std::string& language) {
  const TSelectOptions options = clause.empty() ? TSelectOptions{0} : SelectOption::OrderBy;
  return table.SelectLang({}, {}, fields, options, clause, language);
}

struct TRegulatedList {
  std::int64_t id = 0;
  std::string mark, name;
};

// Compares the picked mark with the marks of the lists in memory and takes the first match. An
// empty mark, a missing list table or no match gives an empty result, which the callers have to
// test.
std::optional<TRegulatedList> FindRegulatedList(TAllData& registry, std::string mark, const std::string& language) {
  // Brackets come off before quotes, so a stored ["ab"] shrinks to "ab" and then to ab. The size
  // tests guard front() and back() against empty text and keep a single quote character from
  // counting as a pair.
  if (mark.size() >= 2 && mark.front() == '[' && mark.back() == ']') mark = mark.substr(1, mark.size() - 2);
  if (mark.size() >= 2 && mark.front() == '"' && mark.back() == '"') mark = mark.substr(1, mark.size() - 2);
  TBasicData* lists = registry.GetObject(ldSVHC);
  if (mark.empty() || !lists) return std::nullopt;
  const auto rows = lists->SelectLang({}, {}, {"id", "mark", "t"}, 0, {}, language);
  // Result rows count from 1 and columns from 0; a null result ends the loop at once.
  for (int r = 1; rows && r <= rows->RowCount(); ++r)
    if (rows->GetU(r, 1) == mark)
      return TRegulatedList{rows->GetString(r, 0).toLongLong(), mark, std::string(rows->GetU(r, 2))};
  return std::nullopt;
}

// A producer's row ID from a pick or a stored value ("5", "[5]"); empty when none.
std::string ListProducerId(const std::string& value) {
  // Digits are collected, brackets, spaces and quotes skipped; another character makes the whole
  // value invalid. "[5]" gives "5", while "[5,7]" gives an empty text because of the comma, so a
  // sheet stored with two producers matches no single pick.
  std::string digits;
  for (char c : value)
    if (c >= '0' && c <= '9') digits += c;
    else if (c != '[' && c != ']' && c != ' ' && c != '"') return {};
  return digits;
}

}  // namespace

std::string ListReportTemplate(int kind) {
  switch (kind) {
    case lkH: return "H_report.xlsx";
    case lkP: return "P_report.xlsx";
    case lkGHS: return "GHS_report.xlsx";
    default: return "report.xlsx";
  }
}

// Relies on the kind numbers running without a gap from lkH to lkPelEU. H, P and GHS count as
// built here although ListReportRows has no table for them.
bool ListReportKindBuilt(int kind) { return kind >= lkH && kind <= lkPelEU; }

// The caller owns the returned table and has to expect nullptr. Tables collected in memory get
// running row IDs from 1 instead of the register's IDs.
std::unique_ptr<TSQLTolvaTableDB> ListReportRows(TAllData& registry, const TListReportRequest& request) {
  TBasicData* table = registry.GetObject(ListKindTable(request.Kind));
  if (!table) return nullptr;
  const std::string& lang = request.Language;
  switch (request.Kind) {
    case lkClass:
      return ListSelect(*table, VisibleColumnNames(LoadColumnsInfoOf(registry, ldClass, lang)), "order by cl", lang);
    case lkAdr:
      return ListSelect(*table, VisibleColumnNames(LoadColumnsInfoOf(registry, ldAdr, lang)), "order by un", lang);
    case lkPel:
    case lkPelEU:
      return ListSelect(*table, VisibleColumnNames(LoadColumnsInfoOf(registry, ListKindTable(request.Kind), lang)),
                        {}, lang);
    case lkProducer: {
      const auto rows = ListSelect(*table, {"vyrobce", "id"}, "order by vyrobce", lang);
      if (!rows) return nullptr;
      // Each of the two origin texts is looked up once.
      const std::string global = table->GetOriginText(1), own = table->GetOriginText(kListOwnIdBound);
      std::vector<std::int64_t> ids;
      std::vector<std::vector<std::optional<std::string>>> cells;
      for (int r = 1; r <= rows->RowCount(); ++r) {
        const std::int64_t id = rows->GetString(r, 1).toLongLong();
        ids.push_back(r);
        cells.push_back({std::string(rows->GetU(r, 0)), id < kListOwnIdBound ? global : own});
      }
      return TSQLTolvaTableDB::CreateForRows({"vyrobce", "typ"}, ids, cells);
    }
    case lkRegulated: {
      const auto list = FindRegulatedList(registry, request.SubList, lang);
      if (list && request.PerProduct) {
        json::array objects;
        // Each component row arrives as the text of one JSON object; this parse overload throws on
        // malformed text.
        for (const std::string& text : BuildRegulatedComponentRows(registry, request.FileTable, {list->mark}, lang)) {
          json::object row = json::parse(text).as_object();
          row["ID"] = objects.size() + 1;
          objects.push_back(std::move(row));
        }
        if (objects.empty()) return nullptr;
        // Seven fields, in the order of the per-product captions and widths; "text" appears under
        // the caption of column "t".
        return ReportRowsTable(objects, {"prod_id", "nazev_prod", "i", "e", "c", "text", "hm"});
      }
      if (!list) return nullptr;
      // The customer's own lists mark its substance information ("du"), which
      // names the substances; the shared lists mark the substances themselves ("d").
      const bool own = list->id >= kListOwnIdBound;
      std::set<std::int64_t> ownSubstances;
      if (own) {
        TBasicData* infos = registry.GetObject(ldECCSInfo);
        const auto marked = infos ? infos->Select({}, {}, {"eccsid", "du"}, {}, std::string()) : nullptr;
        for (int r = 1; marked && r <= marked->RowCount(); ++r) {
          // A whole entry of the array has to equal the mark, so "ab" is not found in ["abc"].
          const auto marks = JSONArrayToTexts(marked->GetU(r, 1));
          if (std::find(marks.begin(), marks.end(), list->mark) != marks.end())
            ownSubstances.insert(marked->GetString(r, 0).toLongLong());
        }
        if (ownSubstances.empty()) return nullptr;
      }
      // d (column 4) and id (column 5) are fetched for the membership test alone, the first for
      // shared lists, the second for own ones. The output keeps the first four columns.
      const auto rows = ListSelect(*table, {"i", "e", "c", "t", "d", "id"}, "order by t", lang);
      std::vector<std::int64_t> ids;
      std::vector<std::vector<std::optional<std::string>>> cells;
      for (int r = 1; rows && r <= rows->RowCount(); ++r) {
        if (own) {
          if (!ownSubstances.contains(rows->GetString(r, 5).toLongLong())) continue;
        } else {
          const auto marks = JSONArrayToTexts(rows->GetU(r, 4));
          if (std::find(marks.begin(), marks.end(), list->mark) == marks.end()) continue;
        }
        // Numbered by the rows kept, not by r, because skipped rows would leave gaps.
        ids.push_back(static_cast<std::int64_t>(ids.size() + 1));
        cells.push_back({std::string(rows->GetU(r, 0)), std::string(rows->GetU(r, 1)), std::string(rows->GetU(r, 2)),
                         std::string(rows->GetU(r, 3))});
      }
      return TSQLTolvaTableDB::CreateForRows({"i", "e", "c", "t"}, ids, cells);
    }
    case lkSafetySheets: {
      const std::string producer = ListProducerId(request.SubList);
      const auto rows = ListSelect(*table, {"nazev_prod", "producer_id", "files", "id"}, "order by nazev_prod", lang);
      if (!rows) return nullptr;
      const std::string global = table->GetOriginText(1), own = table->GetOriginText(kListOwnIdBound);
      std::map<std::string, std::string> producerNames;
      std::vector<std::int64_t> ids;
      std::vector<std::vector<std::optional<std::string>>> cells;
      for (int r = 1; r <= rows->RowCount(); ++r) {
        const std::string producerValue(rows->GetU(r, 1));
        if (!producer.empty() && ListProducerId(producerValue) != producer) continue;
        TMSDSFiles files;
        ParseMSDSFiles(registry, files, rows->GetU(r, 2), TFilesTable::Skip);
        const std::string date = MSDSFileValue(files, rows->GetU(r, 2), 1).toStdString();
        const std::string origin = rows->GetString(r, 3).toLongLong() < kListOwnIdBound ? global : own;
        ids.push_back(static_cast<std::int64_t>(ids.size() + 1));
        // With one producer picked, its name stands in the subtitle, so the producer column and
        // the name lookup are left out.
        if (!producer.empty()) {
          cells.push_back({std::string(rows->GetU(r, 0)), date, origin});
          continue;
        }
        // Each distinct producer value is resolved once.
        auto known = producerNames.find(producerValue);
        // The key is the raw stored value, so "[5]" and "5" would be two entries that resolve
        // separately.
        if (known == producerNames.end())
          known = producerNames
                      .emplace(producerValue, ResolveIdListText(registry, producerValue, "producer_id", ldProducer, lang))
                      .first;
        cells.push_back({std::string(rows->GetU(r, 0)), known->second, date, origin});
      }
      // No matching sheet gives nullptr, not a table without rows.
      if (ids.empty()) return nullptr;
      if (!producer.empty()) return TSQLTolvaTableDB::CreateForRows({"nazev_prod", "files", "typ"}, ids, cells);
      return TSQLTolvaTableDB::CreateForRows({"nazev_prod", "producer_id", "files", "typ"}, ids, cells);
    }
    default:
      return nullptr;
  }
}

std::vector<std::string> ListReportCaptions(TAllData& registry, const TListReportRequest& request) {
  const std::string& lang = request.Language;
  const LoadData ld = ListKindTable(request.Kind);
  const TColumnsInfo cols = ld == ldNone ? TColumnsInfo{} : LoadColumnsInfoOf(registry, ld, lang);
  switch (request.Kind) {
    case lkProducer:
      return {GetColumnCaption(cols, "vyrobce"), GetColumnCaption(cols, "typ")};
    case lkRegulated:
      if (request.PerProduct) {
        // prod_id and nazev_prod belong to the data file, not to the substance table, so their
        // captions come from other column info.
        const TColumnsInfo fileCols = registry.LoadColumns("table", lang);
        const auto texts = registry.SelectTranslation({"edt_hm"}, 0, lang);
        // A missing or empty translation falls back to the key edt_hm itself, so the seventh
        // heading is not left blank.
        const std::string share = texts ? texts->LookupUTF8("edt_hm", "n", "t") : std::string();
        return {GetColumnCaption(fileCols, "prod_id"), GetColumnCaption(fileCols, "nazev_prod"),
                GetColumnCaption(cols, "i"), GetColumnCaption(cols, "e"), GetColumnCaption(cols, "c"),
                GetColumnCaption(cols, "t"), share.empty() ? std::string("edt_hm") : share};
      }
      return {GetColumnCaption(cols, "i"), GetColumnCaption(cols, "e"), GetColumnCaption(cols, "c"),
              GetColumnCaption(cols, "t")};
    case lkSafetySheets:
      if (!ListProducerId(request.SubList).empty())
        return {GetColumnCaption(cols, "nazev_prod"), GetColumnCaption(cols, "files"), GetColumnCaption(cols, "typ")};
      return {GetColumnCaption(cols, "nazev_prod"), GetColumnCaption(cols, "producer_id"),
              GetColumnCaption(cols, "files"), GetColumnCaption(cols, "typ")};
    default:
      return VisibleColumnCaptions(cols);
  }
}

void ListReportLayout(TPreview& preview, TAllData& registry, const TListReportRequest& request) {
  const std::string& lang = request.Language;
  const LoadData ld = ListKindTable(request.Kind);
  const TColumnsInfo cols = ld == ldNone ? TColumnsInfo{} : LoadColumnsInfoOf(registry, ld, lang);
  std::string title = GetColumnsTitle(cols);
  // Cleared first, because only two kinds set a subtitle and a preview used again would keep the
  // old one.
  preview.Subtitle.clear();
  switch (request.Kind) {
    case lkClass:
      title = GetColumnCaption(cols, "cl");
      // The width lists in this function each add up to 100, for example 74 + 10 + 16 for the
      // sheets of one producer. Keep that sum when a column is added or resized.
      preview.WidthPercents = {20, 80};
      preview.ColumnAlignments = {0, 0};
      break;
    case lkProducer:
      title = GetColumnCaption(cols, "vyrobce");
      preview.WidthPercents = {83, 17};
      preview.ColumnAlignments = {0, 0};
      break;
    case lkRegulated:
      if (const auto list = FindRegulatedList(registry, request.SubList, lang))
        preview.Subtitle = request.PerProduct ? request.FileName + ": " + list->name : list->name;
      if (request.PerProduct) {
        preview.WidthPercents = {10, 24, 12, 10, 10, 24, 10};
        preview.ColumnAlignments = {0, 0, 0, 0, 0, 0, 1};
      } else {
        preview.WidthPercents = {13, 10, 10, 67};
        preview.ColumnAlignments = {0, 0, 0, 0};
      }
      break;
    case lkSafetySheets:
      if (const std::string producer = ListProducerId(request.SubList); !producer.empty()) {
        const TColumnsInfo producerCols = LoadColumnsInfoOf(registry, ldProducer, lang);
        // The pick has been reduced to bare digits, so the brackets are put back to give the
        // resolver a list such as "[5]".
        preview.Subtitle = GetColumnCaption(producerCols, "vyrobce") + ": " +
                           ResolveIdListText(registry, "[" + producer + "]", "producer_id", ldProducer, lang);
        preview.WidthPercents = {74, 10, 16};
        preview.ColumnAlignments = {0, 2, 0};
      } else {
        preview.WidthPercents = {44, 30, 10, 16};
        preview.ColumnAlignments = {0, 0, 2, 0};
      }
      break;
    case lkAdr:
      title = "ADR";
      preview.WidthPercents = {4, 49, 8, 10, 8, 4, 4, 13};
      preview.ColumnAlignments = {2, 0, 0, 0, 0, 0, 0, 0};
      break;
    case lkPel:
    case lkPelEU:
      preview.WidthPercents = {10, 50, 14, 14, 12};
      preview.ColumnAlignments = {0, 0, 1, 1, 2};
      break;
    default:
      break;
  }
  preview.Title = WrapReportText(title, 40);
}

}  // namespace reporting
