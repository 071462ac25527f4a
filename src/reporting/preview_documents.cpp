// Register documents: the substance report and the statement lists.
#include <algorithm>
#include <set>
#include <cctype>
#include <charconv>

#include <boost/json.hpp>

#include "foundation/files_folders.h"
#include "foundation/json_list_texts.h"
#include "foundation/tolva_exception.h"
#include "reporting/preview.h"
#include "reporting/record_texts.h"
#include "workbook/template_data.h"

namespace reporting {
namespace json = boost::json;

namespace {

// Joins the parts with ", " and breaks the line at a comma before it grows past 30 characters.
std::string WrapAtCommas(const std::vector<std::string>& parts) {
  // The comma and the space count towards the 30 characters. "Index 006-002-00-8" has 18
  // characters and "ES 200-001-8" has 12, so 18 + 2 + 12 = 32 breaks the line; "CAS 50-00-0" then
  // fits behind the ES part, since 12 + 2 + 11 = 25.
  std::string text, line;
  for (const std::string& part : parts) {
    if (line.empty()) {
      line = part;
    } else if (line.size() + 2 + part.size() <= 30) {
      line += ", " + part;
    } else {
      // The closing comma is added after the measuring, so a full line can hold 31 characters
      // before the line break. A single part longer than the limit is not split.
      text += line + ",\r\n";
      line = part;
    }
  }
  return text + line;
}

// Codes such as "H300" and "H1000" in the order a reader expects: digit runs by value.
bool CodeLess(const std::string& a, const std::string& b) {
  // Both codes are walked in step, a digit run at a time where both have one, else a character at
  // a time. For "H300" and "H1000" the H matches, then 300 and 1000 are compared as runs, and the
  // shorter run wins.
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      const std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
      // Leading zeros go, so that length can stand for size. For a run of zeros alone
      // find_first_not_of gives npos; std::min turns that into the run's length and leaves an
      // empty text, which sorts below every other number.
      const std::string ta = na.substr(std::min(na.find_first_not_of('0'), na.size()));
      const std::string tb = nb.substr(std::min(nb.find_first_not_of('0'), nb.size()));
      // Comparing length first and then text orders the numbers without converting them, so a long
      // digit run cannot overflow.
      if (ta.size() != tb.size()) return ta.size() < tb.size();
      if (ta != tb) return ta < tb;
      // Equal values may differ in length ("01" and "1"), so each index jumps to the end of its
      // own run.
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  // At least one code is used up here. The one with less left comes first, so "H300" precedes
  // "H300+H310"; equal remainders give false both ways, as a sort comparison must.
  return a.size() - i < b.size() - j;
}

}  // namespace

void TPreview::CreateEccsPreview(const json::object& record, int page, const std::string& templateName) {
  const std::string index = RecordMemberText(record, "i");
  const std::string cas = RecordMemberText(record, "c");
  const std::string ec = RecordMemberText(record, "e");
  // The sheet and file are named after one identifier, the first present of index, CAS and ES
  // number. The title below lists every one present, in the order index, ES, CAS.
  const std::string base = !index.empty() ? "Index " + index : !cas.empty() ? "CAS " + cas : "ES " + ec;
  SetLogoOffsetX(0);
  SetLogoScale(0.9);
  std::vector<std::string> parts;
  if (!index.empty()) parts.push_back("Index " + index);
  if (!ec.empty()) parts.push_back("ES " + ec);
  if (!cas.empty()) parts.push_back("CAS " + cas);
  Title = WrapAtCommas(parts);
  RegisterFunctions({"JV", "OfList"});
  SheetNames = {MakeSheetName(base, &output_)};
  OutputFileName = ReplaceInvalidFileChars(SheetNames[0], '_');
  LoadTemplate(templateName);
  // Title, sheet name and file name are already set when a missing template ends the method here;
  // no build has been started yet.
  if (TemplateFile().empty()) return;
  TBuildEnd end(*this, {}, "report");
  Progress("report", 0, 100, 1);
  OpenTemplateWorkbook();
  for (int s = 1; s <= template_.sheetCount(); ++s) {
    if (template_.sheet(s).name() == "<#Config>") continue;
    template_.setActiveSheet(s);
    SetSheetHeader(template_, Title, Subtitle, false, LogoFile, logoLayout_);
    SetSheetPageSetup(template_, 1, ExportOptions.pageWord, ExportOptions.ofWord, Margins, 10, false, 0, false, true);
  }
  // The loop above leaves the last sheet it handled active, so the first one is selected again
  // before the report runs.
  template_.setActiveSheet(1);
  // Members whose key begins with "ghsimage" reach the engine only as the image list below.
  // "ughsimage" and "dghsimage" do not begin that way, so they are set as plain variables as well.
  for (const auto& member : record)
    if (member.key().substr(0, 8) != "ghsimage")
      engine_->setVariable(member.key(), workbook::TemplateValue::fromJson(member.value()));
  static constexpr int kReportIndex[] = {1, 2, 3, 4, 1, 3, 4};
  // The page is a zero-based index into the table: page 5 gives 3, and a page outside 0 to 6 gives
  // 1.
  engine_->setNumber("ReportIndex", page >= 0 && page < 7 ? kReportIndex[page] : 1);
  Progress("report", 1, 100, 50);
  SetImageList("imgghs", RecordListTexts(record, "ghsimage"));
  SetImageList("uimgghs", RecordListTexts(record, "ughsimage"));
  SetImageList("dimgghs", RecordListTexts(record, "dghsimage"));
  Rows.clear();
  if (const json::value* study = record.if_contains("study"); study && study->is_array()) {
    const json::array& rows = study->as_array();
    // The first row fixes the column count. Shorter rows are padded with empty texts and longer
    // ones are cut, so the records have equal width.
    const std::size_t width = !rows.empty() && rows[0].is_array() ? rows[0].as_array().size() : 0;
    for (const json::value& row : rows) {
      if (!row.is_array()) continue;
      const json::array& cells = row.as_array();
      std::vector<std::string> values(width);
      for (std::size_t i = 0; i < width && i < cells.size(); ++i)
        values[i] = EscapeReportText(RecordValueText(cells[i]));
      int filter = 0;
      if (!cells.empty()) {
        // The filter number is the row's own last cell, even where that cell lies past the width.
        // The whole text must be a number: "2" gives 2, while "2a" or an empty cell gives 0.
        const std::string last = RecordValueText(cells.back());
        const auto [end, err] = std::from_chars(last.data(), last.data() + last.size(), filter);
        if (err != std::errc() || end != last.data() + last.size()) filter = 0;
      }
      AddColumnRecord(filter, values);
    }
  }
  AddColumnRecordTable(*engine_, "record", Rows);
  const json::value data(record);
  const int sheet = RunReport("CreateEccsPreview", &data, 0, false);
  output_.setActiveSheet(std::min(sheet, output_.sheetCount()));
}

void TPreview::CreateGHSHPPreview(const std::string& kind, const std::string& templateSet) {
  // Created before the first check, so the early returns with an error report below also leave
  // through it.
  TBuildEnd end(*this);
  Progress({}, 0, 100, 1);
  SetLogoOffsetX(0);
  SetLogoScale(0.9);
  auto translate = [&](const char* key) {
    return services_.translate ? services_.translate(key, language_) : std::string();
  };
  // Anything that is not H or P lists the pictograms, under the name GHS.
  const std::string list = kind == "H" || kind == "P" ? kind : "GHS";
  std::vector<TStatementRow> rows;
  if (services_.statements)
    for (TStatementRow& row : services_.statements(language_)) {
      const bool statement = row.typ == "H" || row.typ == "P";
      if ((list == "GHS" && !statement) || (list != "GHS" && row.typ == list)) rows.push_back(std::move(row));
    }
  Title = list == "H" ? translate("btn_h") : list == "P" ? translate("btn_p") : "GHS";
  // This also covers a missing statements service, which leaves the list empty.
  if (rows.empty()) {
    BuildErrorReport("Nenalezena data", "ReportGHSHP", TAfterReport::Raise);
    return;
  }
  // Only the pictogram list is sorted, by type and then by code, with ties in the order received.
  // The H and P lists keep the order of the service.
  if (list == "GHS")
    std::stable_sort(rows.begin(), rows.end(), [](const TStatementRow& a, const TStatementRow& b) {
      if (a.typ != b.typ) return CodeLess(a.typ, b.typ);
      return CodeLess(a.veta, b.veta);
    });
  SheetNames = {Title};
  TemplateSet = templateSet.empty() ? std::string("tolva") : templateSet;
  const std::string templateName = list + "_report.xlsx";
  LoadTemplate(templateName);
  if (TemplateFile().empty()) {
    BuildErrorReport("Nelze nahrát šablonu " + templateName + " (" + language_ + ")", "ReportGHSHP", TAfterReport::Raise);
    return;
  }
  OpenTemplateWorkbook();
  SetSheetHeader(template_, Title, Subtitle, false, LogoFile, logoLayout_);
  SetSheetPageSetup(template_, 5, ExportOptions.pageWord, ExportOptions.ofWord,
                    {0.17, 1.1, 0.17, 0.669291338582677, 0, 0}, 0, false, 0, false, true);
  const std::vector<TFilterRecord> filters = ReadFilterConfig(template_);
  // The first filter whose prefix starts the text wins, so the order in the template matters: with
  // "H3" listed before "H30", "H300" gets the number of "H3". No match gives -1, the group that
  // "other" collects.
  auto filterNumber = [&](const std::string& text) {
    for (const TFilterRecord& f : filters)
      if (text.compare(0, f.Prefix.size(), f.Prefix) == 0) return f.Number;
    return -1;
  };
  Rows.clear();
  int taken = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].o == 1) continue;
    AddColumnRecord(filterNumber(list == "GHS" ? rows[i].typ : rows[i].veta),
                    {rows[i].veta, EscapeReportText(rows[i].t)});
    // Reported at every 30th row taken. The position is i + 1 rather than the count taken, because
    // the total includes the skipped rows.
    if (++taken % 30 == 0) Progress({}, 1, static_cast<int>(rows.size()), static_cast<int>(i + 1));
  }
  if (list == "GHS")
    for (int d = 1; d <= 9; ++d) SetImageValue("imgghs" + std::to_string(d), "GHS0" + std::to_string(d));
  // Rows is not moved away here, since heading still searches it for the groups in use.
  AddColumnRecordTable(*engine_, "Record", Rows);
  // A group's heading is a band over a table of its own ("head<n>", "other" for
  // the statements of no group): one row when the group has statements, none
  // (no heading over no rows) otherwise.
  const auto heading = [&](int filter, const std::string& table) {
    TColumnRecords head;
    if (std::any_of(Rows.begin(), Rows.end(), [filter](const TColumnRecord& r) { return r.Filter == filter; }))
      AddColumnRecord(-1, {}, &head);
    AddColumnRecordTable(*engine_, table, std::move(head));
  };
  // Several prefixes may share one number; the set gives each group a single head table.
  std::set<int> groups;
  for (const TFilterRecord& f : filters) groups.insert(f.Number);
  for (int group : groups) heading(group, "head" + std::to_string(group));
  heading(-1, "other");
  RegisterFunctions({"InList"});
  const int sheet = RunReport("CreateGHSHPPreview", nullptr, -1, false);
  output_.setActiveSheet(std::min(sheet, output_.sheetCount()));
}

}  // namespace reporting
