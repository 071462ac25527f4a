// TFileGrid: filters, sort and the grid's document (export).
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QToolButton>

#include "core/data_module.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "records/cell_texts.h"
#include "records/list_report_titles.h"
#include "shell/file_grid.h"
#include "store/all_data.h"
#include "store/filter_rules.h"
#include "store/result_table.h"
#include "store/visual_data.h"
#include "ui/measure_helpers.h"
#include "ui/text_units.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/label_panel.h"
#include "ui/dialogs/adv_filter_form.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/export_controller.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/grid_view.h"
#include "ui/lists/list_report_table.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"
#include "ui/window_services.h"

namespace {

// The grid's document goes to the same outputs as a list's.
constexpr std::uint8_t kFileGridOutputs = 103;

// A word without a translation falls back to its key, so the line then reads "btn_aou: ..." and
// does not begin with a bare colon.
std::string FileGridWord(TAllData& data, const char* key, const std::string& language) {
  const std::string word = TranslationIn(data, key, language);
  return word.empty() ? std::string(key) : word;
}

// Gives null both for no items and for items that are not a TVisualData; the callers test for that
// before they touch the rules.
TVisualData* VisualItems(TBasicData* items) { return dynamic_cast<TVisualData*>(items); }

}  // namespace

// At most two lines: the aou, then either the filter names or, only without them, the search text.
// With aou "North", no filter and the search " oil " the first line ends in "North" and the second
// in "oil". With the aou alone, the loop at the end strips the line break left behind it.
std::string FileGridReportSubtitle(TAllData& data, const std::string& language, const std::string& aou,
                                   const std::string& filterNames, const std::string& searchText) {
  std::string line;
  if (!aou.empty()) line = FileGridWord(data, "btn_aou", language) + ": " + aou + "\n";
  if (!filterNames.empty()) {
    line += FileGridWord(data, "flt", language) + ": " + filterNames;
  } else {
    QString search = UTF8ToStr(searchText).trimmed();
    if (!search.isEmpty()) line += FileGridWord(data, "popup_search", language) + ": " + StrToUTF8(search);
  }
  while (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

void TFileGrid::BuildFilterPanel() {
  panelFilter_ = new TLabelPanel(this);
  panelFilter_->setObjectName(QStringLiteral("PanelFilter"));
  panelFilter_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  panelFilter_->setFixedHeight(TextLines(*panelFilter_, 3) / 2);
  auto* layout = new QHBoxLayout(panelFilter_);
  layout->setContentsMargins(0, 2, 4, 2);
  layout->addStretch(1);
  auto* close = new QToolButton(panelFilter_);
  close->setObjectName(QStringLiteral("btn_filterclose"));
  close->setText(QStringLiteral("×"));
  close->setToolTip(UTF8ToStr(TranslatedText(UiTables(), "popup_filtercancel")));
  close->setAutoRaise(true);
  // A square sign button, four thirds of a line high.
  const int side = TextLines(*close, 4) / 3;
  close->setFixedSize(side, side);
  layout->addWidget(close);
  connect(close, &QToolButton::clicked, this, &TFileGrid::FilterCancel);
  panelFilter_->hide();
}

// Asks isHidden and not isVisible: a strip inside a tab that is not on screen is not visible, yet
// its text still counts. Empty before BuildFilterPanel has run and while the strip is hidden.
QString TFileGrid::FilterStripText() const {
  return panelFilter_ && !panelFilter_->isHidden() ? panelFilter_->text() : QString();
}

// Runs the filter dialog on the current rules and, on OK, stores its rules, applies them and
// brings the strip in line; another answer leaves rules and strip as they were. FilterByCell
// passes a cell's text as preset. filterBusy_ keeps a second Filter or a FilterCancel out while
// the dialog is open.
void TFileGrid::Filter(const std::string& preset) {
  TVisualData* visual = VisualItems(items_);
  if (filterBusy_ || closing_ || !wrap_ || !visual) return;
  filterBusy_ = true;
  TAdvFilterArg arg;
  arg.filterRules = visual->FilterRules;
  // The focused column as the table's column, so the dialog starts on it.
  int column = -1;
  const QModelIndex index = vt_->currentIndex();
  if (index.isValid() && static_cast<std::size_t>(index.column()) < wrap_->FieldNames().size()) {
    const std::string& field = wrap_->FieldNames()[static_cast<std::size_t>(index.column())];
    const TColumnsInfo columns = items_->ColumnsInfo();
    // Matched by field name because the view's column number need not be the table's: view column
    // 2 showing the field at position 7 of ColumnsInfo gives 7. A field that is not found leaves
    // -1.
    for (std::size_t c = 0; c < columns.size(); ++c)
      if (columns[c].FieldName == field) column = static_cast<int>(c);
  }
  QPointer<TFileGrid> self(this);
  TFormPtr<TAdvFilterForm> dialog = MakeForm<TAdvFilterForm>(this, column, preset, arg, afFilter, items_);
  int answer = dialog->ModalResult();
  // A dialog that already answered mrOk while it was made and has AutoApply set is not shown at
  // all. Otherwise runFilterDialog_, when set, stands in for the modal run.
  if (!(dialog->AutoApply() && answer == mrOk))
    answer = runFilterDialog_ ? runFilterDialog_(*dialog) : RunModal(dialog, this).result;
  if (!self) return;  // the tab closed while the dialog ran
  if (answer == mrOk && dialog) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
      // ApplyFilters takes no argument, so the rules have to be stored in the items before it
      // runs.
      visual->FilterRules = dialog->FilterRules();
      visual->ApplyFilters();
    } catch (ETolvaException& e) {
      e.ShowError();
    }
    QApplication::restoreOverrideCursor();
    // Read back from the items, so the strip names what is set there. Rules that are all inactive
    // hide the strip even after OK.
    const TFilterRecords& rules = visual->FilterRules;
    panelFilter_->setText(UTF8ToStr(TranslatedText(UiTables(), "flt") + ": " + ActiveFilterNames(rules)));
    panelFilter_->setVisible(HasActiveFilters(rules));
    emit captionsChanged();
  }
  filterBusy_ = false;
}

void TFileGrid::FilterByCell() {
  if (!wrap_ || !rows_) return;
  const QModelIndex index = vt_->currentIndex();
  const int tableRow = wrap_->FocusedRow();
  if (!index.isValid() || tableRow < 1 || static_cast<std::size_t>(index.column()) >= wrap_->FieldNames().size())
    return;
  const int field = rows_->FieldIndex(wrap_->FieldNames()[static_cast<std::size_t>(index.column())]);
  // The stored value is preferred to the shown text; the trimmed display text steps in when the
  // field is not among rows_ or its value is empty. If that is empty too, no dialog opens.
  std::string text = field >= 0 ? std::string(rows_->GetU(tableRow, field)) : std::string();
  if (text.empty()) text = StrToUTF8(index.data(Qt::DisplayRole).toString().trimmed());
  if (!text.empty()) Filter(text);
}

void TFileGrid::FilterCancel() {
  TVisualData* visual = VisualItems(items_);
  if (filterBusy_ || !visual) return;
  filterBusy_ = true;
  try {
    visual->ClearFilters();
  } catch (ETolvaException& e) {
    e.ShowError();
  }
  panelFilter_->hide();
  filterBusy_ = false;
  emit captionsChanged();
}

void TFileGrid::Sort() {
  if (wrap_ && !closing_) ShowSortDialog(this, wrap_, items_);
}

// Ties the two export buttons to the list exporter. No report is made here: prepare builds it when
// the exporter calls with the chosen output, from the grid as it stands at that moment.
void TFileGrid::BuildExporter() {
  auto* main = findChild<TTolvaGlowButton*>(QStringLiteral("btn_export"));
  auto* fast = findChild<TTolvaGlowButton*>(QStringLiteral("btn_exportfast"));
  TListExporterCall call;
  call.owner = this;
  call.mainButton = main;
  call.secondButton = fast;
  call.key = "r";
  call.outputs = kFileGridOutputs;
  call.prepare = [this](const TReportOutPut& output, const std::function<void(const TListReportCall&)>& build) {
    FileGridExport(output, build);
  };
  exporter_ = WindowServices().MakeListExporter(call);
}

// Turns the grid as shown into a report call and hands it to build. Without the wrapper, the
// tables, a row or a report the function returns first, and build is not called.
void TFileGrid::FileGridExport(const TReportOutPut& output, const std::function<void(const TListReportCall&)>& build) {
  TAllData* tables = DataModul() ? &DataModul()->Registry() : nullptr;
  if (!wrap_ || !tables) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Restores the cursor on every way out, the early returns and an exception included.
  struct TCursorBack {
    ~TCursorBack() { QApplication::restoreOverrideCursor(); }
  } cursorBack;
  if (!wrap_->Model() || wrap_->Model()->rowCount() == 0) {
    ETolvaException(TError::Err_no_report_data).ShowError();
    return;
  }
  TTreeReportRequest request;
  request.language = output.Lang;
  request.fillTexts = true;
  const TTreeReportTables report = BuildTreeReportTable(*wrap_, *tables, request);
  if (!report.rows) return;
  TListReportCall call;
  // Borrowed pointers: report holds both tables and ends with this function, so build has to be
  // through with them when it returns.
  call.rows = report.rows.get();
  call.sums = report.sums.get();
  const QHeaderView* header = vt_->header();
  const std::vector<std::uint8_t> alignments = ViewAlignments(viewColumns_);
  // Walks the columns in their order on screen, so columns the user has moved keep their place in
  // the document; width, visibility and alignment are looked up by the logical number.
  for (int visual = 0; visual < header->count(); ++visual) {
    const int logical = header->logicalIndex(visual);
    if (header->isSectionHidden(logical) || logical >= wrap_->ColumnCount()) continue;
    // The view's numbers differ from the document's: 1 in the view becomes 2, and 2 becomes 1.
    // Everything else, a column without an entry included, becomes 0.
    const int alignment = static_cast<std::size_t>(logical) < alignments.size() ? alignments[logical] : 0;
    // The document counts 0 left, 1 centred, 2 right.
    call.columns.emplace_back(header->sectionSize(logical), alignment == 1 ? 2 : alignment == 2 ? 1 : 0);
  }
  // One cell text that starts with "#image" is enough, so both loops stop at the first. Rows count
  // from 1, fields from 0.
  for (int r = 1; r <= report.rows->RowCount() && !call.pictograms; ++r)
    for (int c = 0; c < report.rows->FieldCount() && !call.pictograms; ++c)
      call.pictograms = report.rows->GetU(r, c).substr(0, 6) == "#image";
  const TVisualData* visual = VisualItems(items_);
  const std::string filters = visual && HasActiveFilters(visual->FilterRules) ? ActiveFilterNames(visual->FilterRules)
                                                                              : std::string();
  const TFileGridCaptions captions = Captions();
  call.title = StrToUTF8(fileName_);
  TAllData* texts = UiTables() ? UiTables() : tables;
  // With kAllAou chosen there is no aou line, and the remembered search shows only when no filter
  // is active.
  call.searchText = FileGridReportSubtitle(*texts, output.Lang, CurrentAou() == kAllAou ? std::string() : StrToUTF8(captions.aou),
                                           filters, StrToUTF8(rememberedSearch_));
  call.language = output.Lang;
  call.owner = this;
  build(call);
}
