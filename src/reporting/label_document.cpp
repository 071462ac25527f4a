// The hazard-label document.
#include "reporting/label_document.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <boost/json.hpp>

#include "foundation/files_folders.h"
#include "foundation/tolva_exception.h"
#include "foundation/text_editing.h"
#include "records/label_stock.h"
#include "reporting/layout_helpers.h"
#include "reporting/preview.h"
#include "reporting/record_texts.h"
#include "reporting/template_functions.h"
#include "workbook/page_layout.h"
#include "workbook/row_autofit.h"
#include "workbook/sheet.h"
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

double NumberMember(const json::object& o, std::string_view name) {
  const json::value* v = o.if_contains(name);
  return v && v->is_number() ? v->to_number<double>() : 0.0;
}

// Lists and logo paths are no report variables: they reach the template as
// the table and the pictures.
bool IsVariableField(std::string_view name) {
  return name.find("_list") == std::string_view::npos && name.find("_logo") == std::string_view::npos;
}

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kSmallestLabelFont = 4;  // points; below it a text is no longer read
constexpr double kFontStep = 0.5;

double PrintedWidth(const workbook::Sheet& sheet, const workbook::CellRange& area) {
  double total = 0;
  for (int c = area.firstColumn; c <= area.lastColumn; ++c) total += workbook::printedColumnWidth(sheet, c);
  return total;
}

double PrintedHeight(const workbook::Sheet& sheet, const workbook::CellRange& area) {
  double total = 0;
  for (int r = area.firstRow; r <= area.lastRow; ++r) total += workbook::printedRowHeight(sheet, r);
  return total;
}

bool HasPicture(const workbook::Sheet& sheet, int row) {
  return std::any_of(sheet.pictures().begin(), sheet.pictures().end(),
                     [row](const workbook::Picture& p) { return p.row == row; });
}

// How a fitted label lies on its stock (millimetres).
struct TLabelFit {
  double height = 0;
  double smallestPictogram = 0;  // 0: no pictogram
};

bool IsPictogram(const workbook::Picture& picture, const std::vector<std::vector<std::uint8_t>>& pictograms) {
  return picture.bytes && std::find(pictograms.begin(), pictograms.end(), *picture.bytes) != pictograms.end();
}

// Pictures placed before the columns changed keep inside their cells; a
// pictogram fills its cell, as large as the cell allows.
void FitPicturesToCells(workbook::Sheet& sheet, const std::vector<std::vector<std::uint8_t>>& pictograms) {
  std::vector<workbook::Picture> pictures = sheet.pictures();
  for (std::size_t i = pictures.size(); i-- > 0;) sheet.removePicture(i);
  for (workbook::Picture& picture : pictures) {
    workbook::CellRange box{picture.row, picture.column, picture.row, picture.column};
    if (auto merged = sheet.mergedRangeAt(picture.row, picture.column)) box = *merged;
    int width = 0, height = 0;
    for (int c = box.firstColumn; c <= box.lastColumn; ++c) width += sheet.columnWidthPixels(c);
    for (int r = box.firstRow; r <= box.lastRow; ++r) height += sheet.rowHeightPixels(r);
    double scale = std::min(static_cast<double>(width) / std::max(1, picture.offsetX + picture.width),
                            static_cast<double>(height) / std::max(1, picture.offsetY + picture.height));
    if (!IsPictogram(picture, pictograms)) scale = std::min(1.0, scale);
    picture.width = std::max(1, static_cast<int>(picture.width * scale));
    picture.height = std::max(1, static_cast<int>(picture.height * scale));
    sheet.addPicture(std::move(picture));
  }
}

// The printed side of the smallest pictogram: its shown pixels at the scale of
// the printed columns and rows it sits in.
double SmallestPictogramMm(const workbook::Sheet& sheet, const std::vector<std::vector<std::uint8_t>>& pictograms) {
  double smallest = 0;
  for (const workbook::Picture& picture : sheet.pictures()) {
    if (!IsPictogram(picture, pictograms)) continue;
    workbook::CellRange box{picture.row, picture.column, picture.row, picture.column};
    if (auto merged = sheet.mergedRangeAt(picture.row, picture.column)) box = *merged;
    int width = 0, height = 0;
    for (int c = box.firstColumn; c <= box.lastColumn; ++c) width += sheet.columnWidthPixels(c);
    for (int r = box.firstRow; r <= box.lastRow; ++r) height += sheet.rowHeightPixels(r);
    if (width <= 0 || height <= 0) continue;
    const double side = std::min(picture.width * PrintedWidth(sheet, box) / width,
                                 picture.height * PrintedHeight(sheet, box) / height) / kPointsPerMm;
    smallest = smallest > 0 ? std::min(smallest, side) : side;
  }
  return smallest;
}

// A label prints in its nominal box (millimetres): the columns share the box's
// width; when the rows run taller than the box, empty rows close first, then
// every text steps down in size, to kSmallestLabelFont at the least, and the
// text rows are fitted again. Pictograms keep their size.
TLabelFit FitLabelToBox(workbook::Sheet& sheet, double widthMm, double heightMm,
                        const std::vector<std::vector<std::uint8_t>>& pictograms) {
  const std::optional<workbook::CellRange> area = workbook::printedArea(sheet);
  if (!area || widthMm <= 0 || heightMm <= 0) return {};
  const double width = widthMm * kPointsPerMm, height = heightMm * kPointsPerMm;
  // Widths go in characters with a fixed padding: a few passes converge.
  for (int pass = 0; pass < 4; ++pass) {
    const double total = PrintedWidth(sheet, *area);
    if (total <= 0 || std::abs(total - width) < 0.5) break;
    for (int c = area->firstColumn; c <= area->lastColumn; ++c)
      sheet.setColumnWidth(c, sheet.columnWidth(c) * width / total);
  }
  // A pictogram's row is as tall as the stock asks of a pictogram, before any text is fitted.
  const double pictogramSide = MinimumPictogramSideMm(widthMm, heightMm) * kPointsPerMm;
  for (const workbook::Picture& picture : sheet.pictures()) {
    if (!IsPictogram(picture, pictograms)) continue;
    const auto merged = sheet.mergedRangeAt(picture.row, picture.column);
    if (merged && merged->firstRow != merged->lastRow) continue;  // a picture over several rows sizes none
    sheet.setRowHeight(picture.row, std::max(workbook::printedRowHeight(sheet, picture.row), pictogramSide));
  }
  std::vector<int> textRows, emptyRows;
  for (int r = area->firstRow; r <= area->lastRow; ++r) {
    if (HasPicture(sheet, r)) continue;
    bool text = false;
    sheet.forEachCellInRow(r, [&](int, const workbook::CellValue& value, workbook::StyleId) {
      text = text || !value.isEmpty();
    });
    (text ? textRows : emptyRows).push_back(r);
  }
  // Rows left empty (no second pictogram row, no logo, batch or distributor)
  // give their space before any text gets smaller.
  if (PrintedHeight(sheet, *area) > height)
    for (int r : emptyRows) sheet.setRowHeight(r, 0);
  if (PrintedHeight(sheet, *area) > height) {
    // A lower default lets small type take small rows; rows of the default height
    // would shrink with it and cut their texts, so each text row is fitted first.
    sheet.setDefaultRowHeight(std::min(sheet.defaultRowHeight(), kSmallestLabelFont * 1.5));
    for (int r : textRows) sheet.setRowHeight(r, workbook::fittedRowHeight(sheet, r));
    for (int step = 0; step < 40 && PrintedHeight(sheet, *area) > height; ++step) {
      struct TCell {
        int row, column;
        workbook::Style style;
      };
      std::vector<TCell> smaller;
      sheet.forEachCell([&](int row, int column, const workbook::CellValue& value, workbook::StyleId id) {
        const workbook::Style& style = sheet.styleOf(id);
        if (!value.isEmpty() && style.font.size > kSmallestLabelFont) smaller.push_back({row, column, style});
      });
      if (smaller.empty()) break;
      for (TCell& cell : smaller) {
        cell.style.font.size = std::max(kSmallestLabelFont, cell.style.font.size - kFontStep);
        sheet.setStyle(cell.row, cell.column, cell.style);
      }
      for (int r : textRows) sheet.setRowHeight(r, workbook::fittedRowHeight(sheet, r));
    }
  }
  FitPicturesToCells(sheet, pictograms);
  return {PrintedHeight(sheet, *area) / kPointsPerMm, SmallestPictogramMm(sheet, pictograms)};
}

// The pictures of the record's pictograms, as the label draws them.
std::vector<std::vector<std::uint8_t>> PictogramPictures(const json::object& record) {
  std::vector<std::vector<std::uint8_t>> pictures;
  for (const std::string& code : MemberTexts(record, "ghsimage"))
    if (auto bytes = LoadResourceBytes(code); !bytes.empty()) pictures.push_back(std::move(bytes));
  return pictures;
}

// A label that does not keep to its stock is refused, naming product and size.
void CheckLabelFit(const TLabelFit& fit, const json::object& record) {
  constexpr double kSlackMm = 0.1;  // rounding of row heights to whole pixels
  const double width = NumberMember(record, "labelwidth"), height = NumberMember(record, "labelheight");
  const double smallest = MinimumPictogramSideMm(width, height);
  const bool tall = fit.height > height + kSlackMm;
  const bool small = fit.smallestPictogram > 0 && fit.smallestPictogram + kSlackMm < smallest;
  if (!tall && !small) return;
  // "Do 3 l 52x74 mm."
  std::string size = RecordMemberText(record, "sizetxt");
  if (!size.empty() && size.back() == '.') size.pop_back();
  throw ETolvaException(TError::Err_LabelDoesNotFit, {RecordMemberText(record, "name") + " – " + size});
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
  // The lists as one paragraph each, for the sheets of small stocks and of languages side by side.
  engine_->setText("hlist", JoinReportList(MemberOrNull(data, "h_list")));
  engine_->setText("plist", JoinReportList(MemberOrNull(data, "p_list")));
  engine_->setText("dlist", JoinReportList(MemberOrNull(data, "d_list")));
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
  TBuildEnd end(*this);
  Progress({}, 0, 100, 1);
  if (outputIndex == 1) {
    const json::object& first = data[0];
    PrepareLabelReport(first, sheetName);
    engine_->setNumber("datacount", static_cast<double>(data.size()));
    engine_->setText("ldata1", "");
    engine_->setText("ldata2", "");
    if (const std::string logo = RecordMemberText(first, "producer_logo"); !logo.empty()) SetImageValue("imgplogo", {}, logo);
    if (const std::string logo = RecordMemberText(first, "distributor_logo"); !logo.empty())
      SetImageValue("imgdlogo", {}, logo);
    RegisterFunctions({"fontformat", "fontresize"});
    if (sizeIndex == 4) {
      // Columns without a variant stay empty: their fields exist, as blanks.
      for (std::size_t k = 1; k <= 2; ++k) {
        const std::string n = std::to_string(k);
        const bool present = k < data.size();
        const json::object& variant = present ? data[k] : first;
        engine_->setText("hlist" + n, present ? JoinReportList(MemberOrNull(variant, "h_list")) : std::string());
        engine_->setText("plist" + n, present ? JoinReportList(MemberOrNull(variant, "p_list")) : std::string());
        engine_->setText("dlist" + n, present ? JoinReportList(MemberOrNull(variant, "d_list")) : std::string());
        for (const auto& member : variant)
          if (IsVariableField(member.key()))
            engine_->setText(std::string(member.key()) + n, present ? RecordValueText(member.value()) : std::string());
      }
    }
    const json::value record(first);
    const int sheet = RunReport("CreateLabelPreview", &record);
    output_.setActiveSheet(std::min(sheet, output_.sheetCount()));
    if (!RunFailed && sheet >= 1 && sheet <= output_.sheetCount())
      CheckLabelFit(FitLabelToBox(output_.sheet(sheet), NumberMember(first, "labelwidth"),
                                  NumberMember(first, "labelheight"), PictogramPictures(first)),
                    first);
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
