// The documents of the classification wizard: the classification protocol,
// the safety data sheet (the protocol with more lists) and the product data
// sheet. The wizard prepares one JSON document each; its lists become rows of
// the table "record", each list under its own Filter number.
#include <QString>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json.hpp>

#include "foundation/files_folders.h"
#include "foundation/json_list_texts.h"
#include "foundation/text_editing.h"
#include "reporting/layout_helpers.h"
#include "reporting/preview.h"
#include "reporting/record_texts.h"
#include "reporting/sds_lists.h"
#include "workbook/template_data.h"
#include "workbook/workbook.h"

namespace reporting {
namespace json = boost::json;

namespace {

// Every field that is not a list, as a text variable (objects as their JSON, read with "JV").
void SetFieldVariables(workbook::TemplateData& engine, const json::object& data) {
  // A key with "_list" anywhere in it is skipped, so "items_list1" is left out as well as
  // "h_list". Such a field reaches the template only if one of the list tables below names it and
  // AddSDSLists adds it.
  for (const auto& member : data)
    if (member.key().find("_list") == json::string_view::npos)
      engine.setText(member.key(), RecordValueText(member.value()));
}

}  // namespace

// Built on the first call and kept, so the returned reference stays valid. The filter numbers 1 to
// 11 must not clash with those of SafetyDataSheetLists, because a safety data sheet carries both
// sets in the same table.
const std::vector<TSDSList>& ClassificationLists() {
  static const std::vector<TSDSList> lists = {
      {"items_list", 1, true},    {"class_list", 2, true},     {"rclass_list", 3, true},
      {"h_list", 4, false},       {"euh_list", 5, false},      {"pdur_list", 6, false},
      {"pdop_list", 7, false},    {"post_list", 8, false},     {"other_list", 9, false},
      {"removed_list", 10, true}, {"itemnote_list", 11, false}};
  return lists;
}

// These come on top of ClassificationLists, which is why the numbers start at 16. A new entry
// needs a number that is free in both lists.
const std::vector<TSDSList>& SafetyDataSheetLists() {
  static const std::vector<TSDSList> lists = {
      {"h16_list", 16, false},     {"npk_list", 20, true},     {"npkeu_list", 21, true},
      {"tis_list", 50, false},     {"pnec_list", 22, true},    {"dnel_list", 23, true},
      {"study11_list", 111, true}, {"study12_list", 112, true}};
  return lists;
}

// The numbers 1 to 4 may repeat those of ClassificationLists, since the product data sheet never
// adds that set.
const std::vector<TSDSList>& DataSheetLists() {
  static const std::vector<TSDSList> lists = {{"items_list1", 1, true},
                                              {"items_list2", 2, true},
                                              {"items_list3", 3, true},
                                              {"items_list4", 4, true}};
  return lists;
}

// A field missing from the data adds no rows and is no error. Lists are added in the order of the
// table, not in the order of the JSON.
void AddSDSLists(TPreview& preview, const json::object& data, const std::vector<TSDSList>& lists) {
  for (const TSDSList& list : lists)
    if (const json::value* value = data.if_contains(list.field))
      preview.AddColumnRecordsFromVariant(*value, list.filter, list.twoDimensional);
}

// Also serves as the second half of CreateMSDSPreview, so rows, images and logo layout set before
// the call have to survive up to RunReport.
void TPreview::CreateClassificationPreview(const json::object& data,
                                           const std::string& templateFile) {
  // One name for each of the two template sheets. With a one-sheet template the second stays
  // empty, and the renaming loop at the end passes over it.
  SheetNames.assign(2, std::string());
  LoadTemplate(templateFile);
  RegisterFunctions({"OfLDList", "OfList", "JV"});
  if (TemplateFile().empty()) return;
  Progress({}, 0, 100, 1);
  OpenTemplateWorkbook();
  // A layout set before (the safety data sheet's) stays.
  if (logoLayout_.scale == 1.0) {
    // A scale of exactly 1.0 counts as not set. CreateMSDSPreview sets 0.67 first, so the test
    // fails and its offsets stay too.
    SetLogoScale(0.9);
    SetLogoOffsetX(0);
  }
  for (int s = 1; s <= 2 && s <= template_.sheetCount(); ++s) {
    template_.setActiveSheet(s);
    SheetNames[static_cast<std::size_t>(s - 1)] =
        MakeSheetName(template_.sheet(s).name(), &output_);
    // The header gets no logo file here; the image is put on the finished output sheets after the
    // report has run.
    SetSheetHeader(template_, {}, {}, true, {}, logoLayout_);
    SetSheetPageSetup(template_, 1, ExportOptions.pageWord, ExportOptions.ofWord, Margins, 0, false,
                      0, true, true);
  }
  template_.setActiveSheet(1);
  SetFieldVariables(*engine_, data);
  AddSDSLists(*this, data, ClassificationLists());
  SetImageList("imgghs", RecordListTexts(data, "ghsimage"));
  // Has to follow AddSDSLists, which supplies the rows of this table.
  AddColumnRecordTable(*engine_, "record", Rows);
  const json::value record(data);
  const std::vector<int> sheets = {1, 2};
  const int sheet = RunReport("CreateClassificationPreview", &record, 0, true, &sheets);
  // The result is held within the existing sheets: with three sheets, 0 becomes 1 and 5 becomes 3.
  output_.setActiveSheet(std::clamp(sheet, 1, output_.sheetCount()));
  std::string product;
  if (const json::value* params = data.if_contains("params"); params && params->is_object())
    product = RecordMemberText(params->as_object(), "nazev_prod");
  OutputFileName = ReplaceInvalidFileChars(SheetNames[0] + " " + product, '_');
  // Comes before the loop, which pairs output sheet s with SheetNames[s - 1]; an extra sheet in
  // front would shift the names.
  RemovePlaceholderSheet();
  for (int s = 1; s <= output_.sheetCount(); ++s) {
    output_.setActiveSheet(s);
    const std::size_t position = static_cast<std::size_t>(s - 1);
    if (position < SheetNames.size() && !SheetNames[position].empty())
      SetSheetNameSafe(SheetNames[position], output_);
    SetSheetHeaderImage(output_, LogoFile, logoLayout_);
  }
  output_.setActiveSheet(1);
  // The name is lowered through QString, which also handles letters outside ASCII, and then
  // capitalized: "SAFETY SHEET" becomes "Safety sheet".
  Title = CapitalizeUTF8(QString::fromStdString(output_.sheet(1).name()).toLower().toStdString());
  Progress({}, 2, 100, 100);
}

// The additions go in first because CreateClassificationPreview runs the report itself. The file
// name is set after it, since that call writes its own.
void TPreview::CreateMSDSPreview(const json::object& data, const std::string& templateFile) {
  SetImageList("imgadr", RecordListTexts(data, "adrimage"));
  AddSDSLists(*this, data, SafetyDataSheetLists());
  SetLogoScale(0.67);
  SetLogoOffsetX(0);
  SetLogoOffsetY(5);
  CreateClassificationPreview(data, templateFile);
  // The shared method returns nothing, so a template that was not loaded is recognized by the same
  // test it uses.
  if (TemplateFile().empty()) return;
  OutputFileName = ReplaceInvalidFileChars(SheetNames[0] + " " + RecordMemberText(data, "msdsname"), '_');
}

void TPreview::CreateDataDataSheetPreview(const json::object& data,
                                          const std::string& templateFile) {
  SheetNames.assign(1, std::string());
  LoadTemplate(templateFile);
  SetLogoScale(0.75);
  RegisterFunctions({"OfLDList", "OfList", "JV"});
  if (TemplateFile().empty()) return;
  // Created only once a template is loaded, so the early return above happens without it.
  TBuildEnd end(*this);
  Progress({}, 0, 100, 1);
  OpenTemplateWorkbook();
  template_.setActiveSheet(1);
  SheetNames[0] = MakeSheetName(template_.sheet(1).name(), &output_);
  // Unlike the classification protocol, the logo goes into the template's header at once, and no
  // later pass adds it to the output.
  SetSheetHeader(template_, {}, {}, true, LogoFile, logoLayout_);
  SetSheetPageSetup(template_, 1, ExportOptions.pageWord, ExportOptions.ofWord, Margins, 0, false,
                    1, true, true);
  SetFieldVariables(*engine_, data);
  AddSDSLists(*this, data, DataSheetLists());
  AddColumnRecordTable(*engine_, "record", Rows);
  const json::value record(data);
  const int sheet = RunReport("CreateDataDataSheetPreview", &record, 0, false);
  output_.setActiveSheet(std::clamp(sheet, 1, output_.sheetCount()));
  // The product name is a top-level field here, while the classification protocol reads it from
  // "params".
  OutputFileName =
      ReplaceInvalidFileChars(SheetNames[0] + " " + RecordMemberText(data, "nazev_prod"), '_');
  // The rest of the name keeps its case: a product name in capitals stays so.
  Title = CapitalizeUTF8(OutputFileName);
}

}  // namespace reporting
