// The hazard-label document.
#include "reporting/label_document.h"

#include <algorithm>

#include <boost/json.hpp>

#include "foundation/files_folders.h"
#include "foundation/text_editing.h"
#include "reporting/layout_helpers.h"
#include "reporting/preview.h"
#include "reporting/record_texts.h"
#include "reporting/template_functions.h"
#include "workbook/template_data.h"

namespace reporting {
namespace json = boost::json;

namespace {

std::vector<std::string> MemberTexts(const json::object& o, std::string_view name) {
  std::vector<std::string> texts;
  if (const json::value* v = o.if_contains(name); v && v->is_array())
    for (const json::value& item : v->as_array()) texts.push_back(RecordValueText(item));
  return texts;
}

const json::value& MemberOrNull(const json::object& o, std::string_view name) {
  static const json::value none;
  const json::value* v = o.if_contains(name);
  return v ? *v : none;
}

// Lists and logo paths are no report variables: they reach the template as
// the table and the pictures.
bool IsVariableField(std::string_view name) {
  return name.find("_list") == std::string_view::npos && name.find("_logo") == std::string_view::npos;
}

}  // namespace

std::string JoinReportList(const json::value& list) {
  if (!list.is_array()) return {};
  std::string text;
  for (const json::value& item : list.as_array()) {
    if (!text.empty()) text += ' ';
    text += EscapeReportText(RecordValueText(item));
  }
  return TrimUTF8(text);
}

void TPreview::KeepLabelSheet(const std::string& sheetName) {
  for (int s = template_.sheetCount(); s >= 1; --s) {
    const std::string& name = template_.sheet(s).name();
    if (name != sheetName && name != "<#Config>") template_.deleteSheet(s);
  }
  if (template_.sheetCount() > 0) template_.setActiveSheet(1);
}

void TPreview::PrepareLabelReport(const json::object& data, const std::string& sheetName) {
  Rows.clear();
  OpenTemplateWorkbook();
  RegisterFunctions({"OfLDList", "OfList", "JV", "TrimH"});
  KeepLabelSheet(sheetName);
  SetImageList("imgghs", MemberTexts(data, "ghsimage"));
  SetImageList("imgadr", MemberTexts(data, "adrimage"));
  for (const auto& member : data)
    if (IsVariableField(member.key())) engine_->setText(member.key(), RecordValueText(member.value()));
  AddColumnRecordsFromVariant(MemberOrNull(data, "h_list"), 0, false);
  AddColumnRecordsFromVariant(MemberOrNull(data, "d_list"), 1, false);
  AddColumnRecordsFromVariant(MemberOrNull(data, "p_list"), 2, false);
  AddColumnRecordsFromVariant(MemberOrNull(data, "s_list"), 3, false);
  AddColumnRecordTable(*engine_, "record", Rows);
}

void TPreview::CreateLabelPreview(const std::vector<json::object>& data, int sizeIndex, int outputIndex,
                                  const std::string& caption, const std::string& templateFile) {
  if (data.empty()) return;
  LoadTemplate(templateFile);
  // The label carries no company logo in its page header.
  LogoFile.clear();
  HasLogo = false;
  const std::string sheetName = RecordMemberText(data[0], "pagename");
  SheetNames = {sheetName};
  if (TemplateFile().empty()) return;
  struct TEnd {
    TPreview* self;
    ~TEnd() {
      self->RemovePlaceholderSheet();
      self->Progress({}, 2, 100, 100);
    }
  } end{this};
  Progress({}, 0, 100, 1);
  if (outputIndex == 1) {
    const json::object& first = data[0];
    PrepareLabelReport(first, sheetName);
    engine_->setNumber("datacount", static_cast<double>(data.size()));
    engine_->setText("ldata1", "");
    engine_->setText("ldata2", "");
    engine_->setText("hlist", JoinReportList(MemberOrNull(first, "h_list")));
    engine_->setText("plist", JoinReportList(MemberOrNull(first, "p_list")));
    engine_->setText("dlist", JoinReportList(MemberOrNull(first, "d_list")));
    if (const std::string logo = RecordMemberText(first, "producer_logo"); !logo.empty()) SetImageValue("imgplogo", {}, logo);
    if (const std::string logo = RecordMemberText(first, "distributor_logo"); !logo.empty())
      SetImageValue("imgdlogo", {}, logo);
    RegisterFunctions({"fontformat", "fontresize"});
    if (sizeIndex == 4) {
      for (std::size_t k = 1; k < data.size() && k <= 2; ++k) {
        const std::string n = std::to_string(k);
        engine_->setText("hlist" + n, JoinReportList(MemberOrNull(data[k], "h_list")));
        engine_->setText("plist" + n, JoinReportList(MemberOrNull(data[k], "p_list")));
        engine_->setText("dlist" + n, JoinReportList(MemberOrNull(data[k], "d_list")));
        for (const auto& member : data[k])
          if (IsVariableField(member.key())) engine_->setText(std::string(member.key()) + n, RecordValueText(member.value()));
      }
    }
    const json::value record(first);
    const int sheet = RunReport("CreateLabelPreview", &record);
    output_.setActiveSheet(std::min(sheet, output_.sheetCount()));
  } else {
    SheetNames.assign(data.size(), {});
    for (std::size_t i = 0; i < data.size(); ++i) {
      SheetNames[i] = RecordMemberText(data[i], "lang");
      PrepareLabelReport(data[i], sheetName);
      TMarginList margins = Margins.size() >= 4 ? Margins : DefaultMargins();
      margins[1] = 0.27;
      margins[3] = 0.27;
      SetSheetHeader(template_, {}, {}, true, {});
      SetSheetPageSetup(template_, 1, ExportOptions.pageWord, ExportOptions.ofWord, margins, 0, false, 0, true, true);
      engine_->setNumber("datacount", 1);
      const json::value record(data[i]);
      const int sheet = RunReport("CreateLabelPreview", &record);
      output_.setActiveSheet(std::min(sheet, output_.sheetCount()));
      // A failed run leaves the error workbook; that sheet keeps its own name.
      if (!RunFailed) SetSheetNameSafe(MakeSheetName(SheetNames[i], &output_), output_);
      // A step that the receiver adds to what it has.
      Progress({}, 1, 100, static_cast<int>(100 / data.size()));
    }
  }
  OutputFileName = ReplaceInvalidFileChars(
      caption + " " + RecordMemberText(data[0], "name") + " " + RecordMemberText(data[0], "lang"), '_');
}

}  // namespace reporting
