// The legal reports: major accidents, LZV totals per workplace and the
// environmental totals. The dialogs prepare the data; these builders only
// publish it to the template and lay the document out.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/json.hpp>

#include "foundation/tolva_exception.h"
#include "reporting/layout_helpers.h"
#include "reporting/preview.h"
#include "reporting/record_texts.h"
#include "store/result_table.h"
#include "workbook/page_setup.h"
#include "workbook/template_data.h"
#include "workbook/text_to_value.h"
#include "workbook/workbook.h"
#include "workbook/workbook_recalc.h"

namespace reporting {
namespace json = boost::json;

namespace {

// A data text as a cell value: numbers and dates as such, everything else as text.
workbook::TemplateValue ReportValue(const json::value& v) {
  if (v.is_string()) {
    const std::string text(v.as_string());
    if (const auto converted = workbook::convertTextToValue(text))
      return converted->isDate ? workbook::TemplateValue::date(converted->number)
                               : workbook::TemplateValue::number(converted->number);
    return workbook::TemplateValue::text(text);
  }
  return workbook::TemplateValue::fromJson(v);
}

}  // namespace

void TPreview::CreateAccidentPreview(const json::object& data, const std::string& templateFile,
                                     const std::string& caption) {
  Progress({}, 0, 100, 1);
  Title = caption;
  LoadTemplate(templateFile);
  RegisterFunctions({"JV", "OfList", "Numeric", "numericformat"});
  SetLogoOffsetX(0);
  SetLogoScale(0.9);
  // The document is finished the same way whether the run worked or not.
  TBuildEnd end(*this, [this] {
    // The sheet names are those left once the placeholder has gone.
    RemovePlaceholderSheet();
    if (Margins.size() > 1) Margins[1] += 0.2;
    SheetNames.clear();
    for (int s = 1; s <= output_.sheetCount(); ++s) SheetNames.push_back(output_.sheet(s).name());
    if (output_.sheetCount() > 0) output_.setActiveSheet(1);
  });
  if (TemplateFile().empty()) {
    // The dialog fetched the template; without it there is nothing to fill.
    throw ETolvaException(TError::Err_Template, {templateFile});
  }
  OpenTemplateWorkbook();
  for (const auto& member : data)
    if (member.key().find("Item") == json::string_view::npos)
      engine_->setVariable(member.key(), ReportValue(member.value()));
  // Each risk group's sum as its own value: the data's sums leave out the rows
  // without limits, which adding up the rounded ratio column would not.
  if (const json::value* sums = data.if_contains("Sum"); sums && sums->is_array())
    for (std::size_t g = 0; g < sums->as_array().size(); ++g)
      engine_->setVariable("Sum" + std::to_string(g), ReportValue(sums->as_array()[g]));
  Progress({}, 1, 100, 80);
  Rows.clear();
  auto addRows = [&](const std::string& name, int filter) {
    const json::value* rows = data.if_contains(name);
    if (!rows || !rows->is_array()) return;
    for (const json::value& row : rows->as_array()) {
      if (!row.is_array()) continue;
      std::vector<std::string> values;
      for (std::size_t i = 0; i < 12 && i < row.as_array().size(); ++i)
        values.push_back(RecordValueText(row.as_array()[i]));
      AddColumnRecord(filter, values);
    }
  };
  for (int group = 0; group <= 3; ++group) addRows("Items" + std::to_string(group), group);
  // The counted rows of report type 0 ("Items10") are no part of the document.
  for (int type = 11; type <= 13; ++type) addRows("Items" + std::to_string(type), type);
  AddColumnRecordTable(*engine_, "item", Rows);
  engine_->afterWorkbook = [this](workbook::Workbook&) { Progress({}, 1, 100, 66); };
  Progress({}, 1, 100, 90);
  const json::value record(data);
  const int sheet = RunReport("CreateAccidentPreview", &record, 0, false);
  output_.setActiveSheet(std::clamp(sheet, 1, output_.sheetCount()));
}

void TPreview::CreateLZVPreview(const TSQLTolvaTableDB& table, const std::string& templateFile,
                                int totalMode) {
  Progress({}, 0, 100, 1);
  SetLogoOffsetX(0);
  SetLogoScale(0.7);
  LoadTemplate(templateFile);
  SheetNames.assign(2, std::string());
  bool landscape = true;
  RegisterFunctions({"JV", "Numeric"});
  TBuildEnd end(*this, [this, &landscape] {
    RemovePlaceholderSheet();
    for (int s = 1; s <= output_.sheetCount(); ++s) {
      output_.setActiveSheet(s);
      SetSheetHeaderImage(output_, LogoFile, logoLayout_);
      if (!landscape) output_.sheet(s).pageSetup().orientation = workbook::Orientation::Portrait;
    }
    if (output_.sheetCount() > 0) output_.setActiveSheet(1);
  });
  if (TemplateFile().empty()) return;
  Progress("report", 1, 100, 1);
  OpenTemplateWorkbook();
  SetSheetHeader(template_, Title, Subtitle, false, LogoFile, logoLayout_);
  SetSheetPageSetup(template_, 1, ExportOptions.pageWord, ExportOptions.ofWord, Margins, 0, false,
                    landscape ? 1 : 0, true, false);
  const int aou = table.FieldIndex("aou");
  const int data = table.FieldIndex("data");
  Rows.clear();
  const int rows = table.RowCount();
  int taken = 0;
  for (int r = 1; aou >= 0 && data >= 0 && r <= rows; ++r) {
    const std::string name(table.GetU(r, aou));
    const std::string amounts(table.GetU(r, data));
    if (name == "keylist") {
      engine_->setText("keylist", amounts);
      boost::system::error_code ec;
      const json::value keys = json::parse(amounts, ec);
      if (!ec && keys.is_object() && keys.as_object().size() < 10) landscape = false;
      continue;
    }
    AddColumnRecord(1, {name, amounts});
    if (++taken % 30 == 0) Progress({}, 1, rows, r);
  }
  AddColumnRecordTable(*engine_, "Record", Rows);
  engine_->setNumber("sumindex", totalMode);
  const int sheet = RunReport("CreateLZVPreview", nullptr, -1, false);
  output_.setActiveSheet(std::clamp(sheet, 1, output_.sheetCount()));
  if (RunFailed) return;
  workbook::recalculateWorkbook(output_);
  SheetNames[1] = output_.activeSheet().name();
  output_.setActiveSheet(std::min(2, output_.sheetCount()));
  SheetNames[0] = Title;
}

void TPreview::CreateECOPreview(const json::object& data, const std::string& templateFile) {
  Progress({}, 0, 100, 1);
  SetLogoOffsetX(0);
  SetLogoScale(0.7);
  LoadTemplate(templateFile);
  RegisterFunctions({"JV", "Numeric"});
  // The dialog waits for the end message, also when nothing could be built.
  TBuildEnd end(*this, [this] {
    RemovePlaceholderSheet();
    for (int s = 1; s <= output_.sheetCount(); ++s) {
      output_.setActiveSheet(s);
      SetSheetHeaderImage(output_, LogoFile, logoLayout_);
    }
    if (output_.sheetCount() > 0) output_.setActiveSheet(1);
  });
  if (TemplateFile().empty()) return;
  Progress("report", 1, 100, 1);
  // The logo of the report's company, not of the one the program has open.
  std::int64_t companyId = 0;
  if (const json::value* id = data.if_contains("company_id"); id && id->is_number())
    companyId = id->to_number<std::int64_t>();
  else if (id && id->is_string())
    std::from_chars(id->as_string().data(), id->as_string().data() + id->as_string().size(),
                    companyId);
  LoadLogoAndWatermark(companyId);
  OpenTemplateWorkbook();
  SetSheetHeader(template_, Title, Subtitle, false, LogoFile, logoLayout_);
  SetSheetPageSetup(template_, 1, ExportOptions.pageWord, ExportOptions.ofWord, Margins, 0, false,
                    1, true, true);
  for (const auto& member : data) engine_->setVariable(member.key(), ReportValue(member.value()));
  const json::value record(data);
  const int sheet = RunReport("CreateECOPreview", &record, 0, false);
  output_.setActiveSheet(std::clamp(sheet, 1, output_.sheetCount()));
  workbook::recalculateWorkbook(output_);
}

}  // namespace reporting
