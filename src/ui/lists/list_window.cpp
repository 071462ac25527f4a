// The list window. The grid work is the binder's; the window owns the rows
// of its query, the controls around the grid, the layout and the counters.
#include "ui/lists/list_window.h"

#include "ui/lists/list_fixed_filter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/log.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/text_search.h"
#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "records/list_report_titles.h"
#include "records/list_rows.h"
#include "records/report_output.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/result_table.h"
#include "store/visual_data.h"
#include "ui/control_registry.h"
#include "ui/dialogs/adv_filter_form.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/lists/list_report_table.h"
#include "ui/measure_helpers.h"
#include "ui/menu_builders.h"
#include "ui/controls/glow_button.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_text_filler.h"
#include "ui/grid/grid_view.h"
#include "ui/controls/label_panel.h"
#include "ui/controls/office_controls.h"
#include "ui/controls/popup_menus.h"
#include "ui/controls/popup_side_caption.h"
#include "ui/grid/register_cell_texts.h"
#include "ui/small_helpers.h"
#include "ui/theme/theme_apply.h"
#include "ui/theme/theme_sheet.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"
#include "ui/window_services.h"

namespace {

// ReadTexts reads the rows of these keys in one go and Text() looks only in what was read. A new
// caption therefore needs its key here too, or Text() returns an empty string and the built-in
// caption stays.
const std::vector<std::string> kTextKeys = {"items",  "searched", "columns", "all",      "vtempty",
                                            "btn_sort", "fhistory", "selected", "A",        "U",
                                            "D",      "fill",     "btn_check", "templatemenu", "popup_words",
                                            "export_unavailable"};
// Column entries of the search menu carry their column index, 0 and up, as data, so a negative tag
// cannot be mistaken for a column.
constexpr int kAllColumnsTag = -1;
// A list exports as workbook, PDF, HTML, text or print (bits 0, 1, 2, 5, 6).
constexpr std::uint8_t kListOutputs = 103;
// Marks the whole-words entry, so that chck_wordsClick can find it when the call came from the
// keyboard and brought no menu entry along.
constexpr int kWordsTag = -1000;
// Above this many shown rows Home and End jump without the view measuring the rows between.
constexpr int kJumpRows = 10000;
// The background pass is still running (WM_GRID_PASS).
constexpr std::int64_t kPassRunning = 100;
// A progress record of this kind replaces the row counter with its caption.
constexpr std::uint8_t kKindStatusText = 6;

// The program's main window, when one exists besides the given window.
bool MainWindowExists(const QWidget* besides) {
  // The given window is left out so that a list does not take itself for the receiver when it
  // passes a row update on.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = qobject_cast<TAdvToolBarFormPatched*>(w); form && form != besides && form->IsMainForm())
      return true;
  return false;
}

// Tables of open data files and the scratch table keep no layout.
std::vector<LoadData> LayoutExceptions() {
  // Both ends belong to the range: 83 to 132 makes fifty values, and ldTemp is the fifty-first.
  // LoadLayout and StoreLayout both use this list, so a table added here is left out on reading
  // and on writing alike.
  std::vector<LoadData> out;
  for (int v = 83; v <= 132; ++v) out.push_back(static_cast<LoadData>(v));
  out.push_back(ldTemp);
  return out;
}

// The object name is more than a label: ApplyColours and the drop handler in ConnectGrid find
// buttons by it, so renaming one means changing it there too. A width of 0 sets no minimum width.
// The parent owns the button.
TTolvaGlowButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int width, QLayout* layout) {
  auto* button = new TTolvaGlowButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  if (width > 0) button->setMinimumWidth(width);
  layout->addWidget(button);
  return button;
}
}  // namespace

TvtForm::TvtForm(QWidget* owner, TBasicData* data, TvtFormOptions options)
    : TAdvToolBarFormPatched(owner), options_(std::move(options)), data_(data) {
  setObjectName(QStringLiteral("vtForm"));
  setWindowFlag(Qt::Window, true);
  resize(SizeInFontUnits(*this, 54, 40));
  setMinimumSize(SizeInFontUnits(*this, 27, 21));
  BuildControls();
  // The controls are built before this test, so a window without a table still has its buttons and
  // can be closed. It then has no binder and no registry, which is why so many methods test wrap_
  // or allData_ first.
  if (!data_) {
    ETolvaException(TError::Err_connection_server, {"TvtForm.Create", "no table"}).LogError();
    return;
  }
  // FormCreate reads texts, layout and templates through the registry, so the pointer has to be
  // set before it runs.
  allData_ = &data_->Registry();
  FormCreate();
}

// The order matters. The flag stops FormActivate from working on a window that is going away, the
// filler stops before its model goes, and the layout is stored while the header still has its
// columns. Only then is the grid taken off the model and the binder given up.
TvtForm::~TvtForm() {
  destroying_ = true;
  try {
    if (filler_) filler_->Stop();
    StoreLayout();
    if (wrap_) {
      vt_->setModel(nullptr);
      auto* visual = dynamic_cast<TVisualData*>(data_);
      // The binder has one of two owners, as chosen in BindGrid: the visual table, which is told
      // to remove it, or this window through ownWrap_. After either, wrap_ must not be used, so it
      // is set to null.
      if (visual && !ownWrap_) visual->RemoveWrap(wrap_);
      ownWrap_.reset();
      wrap_ = nullptr;
    }
  } catch (const std::exception& e) {
    // Storing the layout can fail, and an exception that left a destructor would end the program,
    // so it is logged here instead.
    TTolvaLog::Write(TLogLevel::Warning, "TvtForm", std::string(".FormDestroy: ") + e.what());
  }
}

// Later builders use what earlier ones made. The popups need the add button, the search button and
// the exporter, and the status bar step puts the event filter on the panels of the other steps, so
// BuildStatusBar and BuildPopups come after them.
void TvtForm::BuildControls() {
  BuildTopPanel();
  auto* group = new TOfficeGroupBox(this);
  group->setObjectName(QStringLiteral("gb_vt"));
  groupBox_ = group;
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->setContentsMargins(8, 8, 8, 8);
  groupLayout->setSpacing(0);
  groupLayout->addWidget(BuildEditPanel(group));
  groupLayout->addWidget(BuildFilterPanel(group));
  vt_ = new TGridView(group);
  vt_->setObjectName(QStringLiteral("vt"));
  vt_->SetDefaultHeight(23);
  groupLayout->addWidget(vt_, 1);
  FormLayout()->addWidget(group, 1);
  BuildBottomPanel();
  vt_->installEventFilter(this);
  dblclicktimer_ = new QTimer(this);
  dblclicktimer_->setObjectName(QStringLiteral("dblclicktimer"));
  dblclicktimer_->setInterval(300);
  dblclicktimer_->setSingleShot(true);
  connect(dblclicktimer_, &QTimer::timeout, this, [this] {
    activateWindow();
    edt_search_->setFocus(Qt::MouseFocusReason);
  });
  BuildStatusBar();
  // Background work reaches the window through Handle(), which is the handle of this message
  // window; what is posted there arrives in HandleMessage.
  messages_ = new TMessageWindow([this](TWindowMessage& m) { HandleMessage(m); }, this);
  BuildPopups();
}

// The title panel with the search edit at its right.
void TvtForm::BuildTopPanel() {
  panelTop_ = new TLabelPanel(this);
  panelTop_->setObjectName(QStringLiteral("PanelTop"));
  panelTop_->setText(QStringLiteral("Název"));
  panelTop_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  panelTop_->setIndent(16);
  panelTop_->setFixedHeight(BandHeight(*this));
  auto* topLayout = new QHBoxLayout(panelTop_);
  // Room at the right for the window's help button.
  topLayout->setContentsMargins(0, 6, 120, 6);
  topLayout->addStretch(1);
  edt_search_ = new QLineEdit(panelTop_);
  edt_search_->setObjectName(QStringLiteral("edt_search"));
  const std::string searchHint = TranslatorFieldText(UiTables(), "edt_search", "e");
  edt_search_->setPlaceholderText(searchHint.empty() ? QStringLiteral("Hledat ...") : UTF8ToStr(searchHint));
  edt_search_->setFixedWidth(FontUnits(*edt_search_, 12));
  edt_search_->setClearButtonEnabled(true);
  // The filter lets Return, Enter, Up and Down in the search edit move on to the grid; see
  // eventFilter.
  edt_search_->installEventFilter(this);
  topLayout->addWidget(edt_search_);
  searchButton_ = edt_search_->addAction(QIcon(), QLineEdit::LeadingPosition);
  searchButton_->setObjectName(QStringLiteral("edt_search_button"));
  searchButton_->setText(QStringLiteral("Možnosti hledání"));
  FormLayout()->addWidget(panelTop_);
}

// Add, edit, delete and copy above the grid; shown by editable lists.
QWidget* TvtForm::BuildEditPanel(QWidget* group) {
  panelEdit_ = new QWidget(group);
  panelEdit_->setObjectName(QStringLiteral("PanelEdit"));
  panelEdit_->setFixedHeight(BandHeight(*this));
  auto* editLayout = new QHBoxLayout(panelEdit_);
  editLayout->setContentsMargins(0, 4, 0, 4);
  addButton_ = MakeButton(panelEdit_, "btn_add", QStringLiteral("Přidat"), 90, editLayout);
  MakeButton(panelEdit_, "btn_edt", QStringLiteral("Upravit"), 90, editLayout);
  MakeButton(panelEdit_, "btn_del", QStringLiteral("Smazat"), 90, editLayout);
  MakeButton(panelEdit_, "btn_copy", QStringLiteral("Kopírovat"), 90, editLayout);
  // Data files can also be merged into a new one.
  if (data_ && data_->GetLoadData() == ldFiles) MakeButton(panelEdit_, "btn_merge", QStringLiteral("Sloučit"), 90, editLayout);
  // A window that embeds the list may show this one for a command of its own.
  MakeButton(panelEdit_, "btn_function", QString(), 90, editLayout)->hide();
  editLayout->addStretch(1);
  // The strip stays hidden until the first activation, when FormActivate shows it if
  // editPanelWanted_ is set.
  panelEdit_->hide();
  return panelEdit_;
}

// The line that names the active filter, with its close button.
QWidget* TvtForm::BuildFilterPanel(QWidget* group) {
  panelFilter_ = new TLabelPanel(group);
  panelFilter_->setObjectName(QStringLiteral("PanelFilter"));
  panelFilter_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  panelFilter_->setFixedHeight(fontMetrics().height() * 2);
  auto* filterLayout = new QHBoxLayout(panelFilter_);
  filterLayout->setContentsMargins(0, 2, 4, 2);
  filterLayout->addStretch(1);
  auto* filterClose = new QToolButton(panelFilter_);
  filterClose->setObjectName(QStringLiteral("btn_filterclose"));
  // Only a cross: the hint names it for screen readers.
  filterClose->setText(QStringLiteral("×"));
  filterClose->setToolTip(QStringLiteral("Zruší filtr"));
  filterClose->setAutoRaise(true);
  // A square as high as the cross's text wants.
  filterClose->setFixedWidth(filterClose->sizeHint().height());
  filterLayout->addWidget(filterClose);
  btn_filterclose_ = filterClose;
  connect(filterClose, &QToolButton::clicked, this, &TvtForm::btn_filtercloseClick);
  panelFilter_->hide();
  return panelFilter_;
}

void TvtForm::BuildBottomPanel() {
  auto* bottom = new QWidget(this);
  panelBottom_ = bottom;
  bottom->setObjectName(QStringLiteral("PanelBottom"));
  bottom->setFixedHeight(BandHeight(*this));
  auto* bottomLayout = new QHBoxLayout(bottom);
  bottomLayout->setContentsMargins(8, 4, 8, 4);
  btn_check_ = MakeButton(bottom, "btn_check", QStringLiteral("Vybrat vše"), 140, bottomLayout);
  btn_check_->hide();
  btn_sortresult_ = MakeButton(bottom, "btn_sortresult", QStringLiteral("Pořadí vybraných hodnot"), 164, bottomLayout);
  btn_filter_ = MakeButton(bottom, "btn_filter", QStringLiteral("Filtrovat"), 0, bottomLayout);
  btn_filter_->hide();
  btn_exportfast_ = MakeButton(bottom, "btn_exportfast", QStringLiteral("Rychlý export"), 0, bottomLayout);
  btn_export_ = MakeButton(bottom, "btn_export", QStringLiteral("Export"), 0, bottomLayout);
  // One controller for both: the export opens the list report in the preview
  // window; the fast export writes it straight to a file of the chosen kind.
  TListExporterCall exporterCall;
  exporterCall.owner = this;
  exporterCall.mainButton = btn_export_;
  exporterCall.secondButton = btn_exportfast_;
  exporterCall.key = "list";
  exporterCall.outputs = kListOutputs;
  // The exporter hands over the chosen output and a build function. ExportList makes the tables
  // and calls build while they still exist, so nothing is prepared before an export is asked for.
  exporterCall.prepare = [this](const TReportOutPut& output, const std::function<void(const TListReportCall&)>& build) {
    ExportList(output, build);
  };
  exporter_ = WindowServices().MakeListExporter(exporterCall);
  // Without an exporter both buttons are disabled and the hint says why. ReadTexts later replaces
  // this hint with the translated one, if there is one.
  for (TTolvaGlowButton* b : {btn_export_, btn_exportfast_}) {
    b->setEnabled(exporter_ != nullptr);
    b->setToolTip(exporter_ ? QString() : QStringLiteral("Export seznamu zatím není k dispozici"));
  }
  bottomLayout->addStretch(1);
  btn_close_ = new QPushButton(QStringLiteral("Zavřít"), bottom);
  btn_close_->setObjectName(QStringLiteral("btn_close"));
  btn_close_->hide();
  btn_ok_ = new QPushButton(QStringLiteral("&Ok"), bottom);
  btn_ok_->setObjectName(QStringLiteral("btn_ok"));
  btn_cancel_ = new QPushButton(QStringLiteral("Zrušit"), bottom);
  btn_cancel_->setObjectName(QStringLiteral("btn_cancel"));
  for (QPushButton* b : {btn_close_, btn_ok_, btn_cancel_}) bottomLayout->addWidget(b);
  // Cancel and Close share a handler that also cancels a check still waiting. Ok simply closes,
  // and closeEvent then does the same for it once the close is accepted.
  connect(btn_cancel_, &QPushButton::clicked, this, &TvtForm::btn_cancelClick);
  connect(btn_close_, &QPushButton::clicked, this, &TvtForm::btn_cancelClick);
  connect(btn_ok_, &QPushButton::clicked, this, &QWidget::close);
  for (QPushButton* b : {btn_close_, btn_ok_, btn_cancel_}) {
    b->installEventFilter(this);
    // Outside a dialog only these press with Return when focused.
    b->setAutoDefault(true);
  }
  FormLayout()->addWidget(bottom);
}

void TvtForm::BuildStatusBar() {
  auto* status = new TFormStatusBar(this);
  status->setObjectName(QStringLiteral("StatusBar"));
  // OnSearchResult writes the first three panels: the row count, the checked rows and the rows
  // found by a search.
  for (int width : {150, 150, 150, 0}) status->AddPanel(width);
  FormLayout()->addWidget(status);
  // Moving over the window's own surfaces clears the hint of the control left.
  setMouseTracking(true);
  // Qt reports moves without a pressed button only to widgets with mouse tracking on, so each
  // surface needs it as well as the event filter. A new band of the window has to be added here
  // and in the test in eventFilter.
  QList<QWidget*> surfaces = {status, groupBox_, panelTop_, panelEdit_, panelFilter_, panelBottom_};
  for (int i = 0; i < status->PanelCount(); ++i) surfaces.append(status->Panel(i));
  for (QWidget* w : surfaces) {
    w->setMouseTracking(true);
    w->installEventFilter(this);
  }
}

void TvtForm::BuildPopups() {
  edtAddPopup_ = new QMenu(this);
  edtAddPopup_->setObjectName(QStringLiteral("edtAddPopup"));
  QAction* addBasic = edtAddPopup_->addAction(QStringLiteral("Přidat základní"));
  // The two entries are told apart by their data, 0 for a basic and 1 for a user item, whatever
  // language the caption is in.
  addBasic->setObjectName(QStringLiteral("popup_add"));
  addBasic->setData(0);
  QAction* addUser = edtAddPopup_->addAction(QStringLiteral("Přidat uživatelské"));
  addUser->setObjectName(QStringLiteral("popup_adduser"));
  addUser->setData(1);
  addButton_->setDropDownMenu(edtAddPopup_);
  // The side caption names the row of the grid's menu, set in vtPopupPopup. Other menus have no
  // row, so they empty it before they open.
  connect(edtAddPopup_, &QMenu::aboutToShow, this, [] { SetPopupCaption({}, nullptr); });
  BuildGridPopup();
  searchPopup_ = new QMenu(this);
  searchPopup_->setObjectName(QStringLiteral("SearchPopup"));
  connect(searchPopup_, &QMenu::aboutToShow, this, [] { SetPopupCaption({}, nullptr); });
  connect(searchButton_, &QAction::triggered, this, [this] {
    searchPopup_->popup(edt_search_->mapToGlobal(QPoint(30, edt_search_->height())));
  });
}

// The grid's context menu; its shortcuts work in the whole window, not only while it is open.
void TvtForm::BuildGridPopup() {
  vtPopup_ = new QMenu(this);
  vtPopup_->setObjectName(QStringLiteral("vtPopup"));
  const struct {
    const char* name;
    const char* caption;
    QKeyCombination key;
  } items[] = {{"popup_add2", "Přidat", Qt::CTRL | Qt::Key_N},
               {"popup_adduser2", "Přidat uživatelské", Qt::CTRL | Qt::Key_U},
               {"popup_edititem", "Upravit", Qt::CTRL | Qt::Key_E},
               {"Popup_copy", "Kopírovat", Qt::CTRL | Qt::Key_C},
               {"popup_delitem", "Smazat", Qt::CTRL | Qt::Key_Delete},
               {nullptr, nullptr, {}},
               {"popup_showfile", "Zobrazit soubor", Qt::CTRL | Qt::Key_S},
               {"popup_history", "Historie změn", Qt::CTRL | Qt::Key_H},
               {"popup_export", "Export", Qt::CTRL | Qt::Key_T},
               {"popup_search", "Hledat", Qt::CTRL | Qt::Key_F},
               {nullptr, nullptr, {}},
               {"popup_select", "Vybrat", Qt::CTRL | Qt::Key_Space}};
  for (const auto& item : items) {
    // An entry without a name stands for a separator.
    if (!item.name) {
      vtPopup_->addSeparator();
      continue;
    }
    QAction* a = vtPopup_->addAction(QString::fromUtf8(item.caption));
    a->setObjectName(QLatin1String(item.name));
    a->setShortcut(QKeySequence(item.key));
    addAction(a);
    // Kept because UpdateCheckState gives this entry the same caption as the check button.
    if (std::string_view(item.name) == "popup_select") popupSelect_ = a;
    // The default export: the fast export's first kind.
    if (std::string_view(item.name) == "popup_export") {
      a->setEnabled(exporter_ != nullptr);
      connect(a, &QAction::triggered, this, [this] {
        if (exporter_) exporter_->RunFirstOutput(true);
      });
    }
  }
  // Apart from the export, the entries have no handler in this method. The signal carries the
  // chosen entry to whoever listens, and the entry is recognised by its object name.
  connect(vtPopup_, &QMenu::triggered, this, [this](QAction* item) {
    emit popupItemClicked(item);
    SetPopupCaption({}, nullptr);
  });
}

// Column 1 returns t, column 2 returns t2 and any other number h2, so Text("btn_check", 3) reads
// h2. A key that was not read gives an empty string, which callers test before they replace a
// built-in caption.
std::string TvtForm::Text(std::string_view key, int column) const {
  const auto row = texts_.find(std::string(key));
  if (row == texts_.end()) return {};
  return column == 1 ? row->second.t : (column == 2 ? row->second.t2 : row->second.h2);
}

// Asked anew at each load and save. A window opened at normal size and closed maximised therefore
// loads its layout with mode 0 and saves it with mode 2.
int TvtForm::WindowMode() const { return isMaximized() ? 2 : 0; }

bool TvtForm::ApplyNamedLayout(const std::string& layoutName) {
  // A local layout is used on purpose: layout_, which StoreLayout saves at the end, keeps its own
  // table and name. What is saved under that name is still the grid as it then looks, the applied
  // layout included.
  TLastTableSetting layout;
  if (!vt_ || !layout.Load(*allData_, data_->GetLoadData(), layoutName, {}, "", WindowMode())) return false;
  if (!layout.ApplyToTree(*vt_, visibleNames_, -2, -1)) return false;
  // The rows follow the stored sort, not only the header's arrow.
  QHeaderView* header = vt_->header();
  if (header->isSortIndicatorShown()) wrap_->SortByColumn(header->sortIndicatorSection(), header->sortIndicatorOrder());
  else wrap_->ClearSortColumn();
  return true;
}

// An empty result while the table has rows counts as a failed read and is logged. With bit 0x80 or
// 0x100 in the query options an empty result is a normal answer, so nothing is logged. Either way
// the table is returned and the window opens, if need be without rows.
std::unique_ptr<TSQLTolvaTableDB> TvtForm::LoadRows() {
  auto rows = ListRows(*data_, visibleNames_, options_.queryOptions);
  const bool restricted = (options_.queryOptions & 0x80) || (options_.queryOptions & 0x100);
  if (!rows->HasData() && data_->Count() > 0 && !restricted)
    ETolvaException(TError::Err_connection_server, {"TvtForm.CreateForm", "Read data vtInitData", data_->TableName()}).LogError();
  return rows;
}

// The steps build on each other. ReadVisibleColumns gives the names the query needs, the binder
// takes a pointer to rows_ and so comes after LoadRows, and ConnectGrid and ConnectButtons use the
// binder. UpdateCheckState follows ConnectButtons because that may set the single-check state.
void TvtForm::FormCreate() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const TColumnsInfo cols = data_->ColumnsInfo();
  TVisibleColumns shown;
  createOK_ = ReadVisibleColumns(cols, shown);
  if (!createOK_) {
    QApplication::restoreOverrideCursor();
    // This still runs inside the constructor, so the close is put off until the event loop runs
    // again. The caller gets a complete object first and can look at createOK_.
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  ReadTexts();
  LoadLayout(cols);
  rows_ = LoadRows();
  BindGrid(cols, shown);
  ConnectGrid();
  ConnectButtons();
  UpdateCheckState();
  std::string title = GetColumnsTitle(cols);
  // The length is measured in UTF-8 bytes but the cut is made in characters, so no letter is
  // split. A title of 350 bytes becomes its first 100 characters and " ... ".
  if (title.size() > 300) title = StrToUTF8(UTF8ToStr(title).left(100)) + " ... ";
  panelTop_->setText(UTF8ToStr(title));
  setWindowTitle(UTF8ToStr(title));
  // Large lists open before their display texts are ready. dataReady_ stays false until the filler
  // reports its end, and InfoNotification(0) then sets it and emits the signal. Smaller lists
  // start no filler and emit nothing here.
  if (wrap_->RowCount() > kBackgroundFillRows) {
    dataReady_ = false;
    filler_ = new TGridTextFiller(wrap_->Model(), this);
    connect(filler_, &TGridTextFiller::finished, this, [this] { InfoNotification(0); });
    filler_->Start();
  }
  wrap_->ReportCounts();
  templates_ = PrepareTemplates(*allData_, data_->GetLoadData(), cols);
  if (exporter_) exporter_->SetTemplateMenu(templates_.OwnTemplate);
  QApplication::restoreOverrideCursor();
}

// The shown columns' names and grid settings; false, with the error shown, when there are none.
bool TvtForm::ReadVisibleColumns(const TColumnsInfo& cols, TVisibleColumns& shown) {
  if (cols.empty()) {
    ETolvaException(TError::Err_table_headers, {"TvtForm.FormCreate", "Table: " + data_->TableName()}).ShowError();
    return false;
  }
  for (const TColumnInfo& c : cols) {
    // The vectors filled below run in parallel, and the position in visibleNames_ becomes the
    // grid's logical column. A hidden column must therefore be skipped for all of them at once.
    if (!c.Visible) continue;
    visibleNames_.push_back(c.FieldName);
    shown.captions.push_back(UTF8ToStr(c.Caption));
    shown.sortTypes.push_back(c.SortType);
    shown.widths.push_back(c.Width);
    shown.alignments.push_back(c.Alignment);
    // The export looks the alignment up by field name, because there the columns come in the order
    // the user has given them.
    alignmentOf_[c.FieldName] = c.Alignment;
  }
  // A table may have columns and still show none of them; a grid without columns cannot be bound,
  // so this is an error of its own.
  if (shown.captions.empty()) {
    ETolvaException(TError::Err_vt_no_headers, {data_->TableName()}).ShowError();
    return false;
  }
  return true;
}

void TvtForm::ReadTexts() {
  texts_ = ReadTranslationRows(*allData_, kTextKeys, "");
  // The order is that of checkState_: 0 nothing checked, 1 something checked, 2 a list where one
  // row can be checked. UpdateCheckState uses the state as the index, so the three must stay in
  // step.
  checkTexts_ = {UTF8ToStr(Text("btn_check", 1)), UTF8ToStr(Text("btn_check", 2)), UTF8ToStr(Text("btn_check", 3))};
  vt_->SetEmptyText(UTF8ToStr(Text("vtempty")));
  const std::string unavailable = Text("export_unavailable");
  if (!unavailable.empty())
    for (TTolvaGlowButton* b : {btn_export_, btn_exportfast_})
      if (!b->isEnabled()) b->setToolTip(UTF8ToStr(unavailable));
}

void TvtForm::ExportList(const TReportOutPut& output, const std::function<void(const TListReportCall&)>& build) {
  if (!wrap_ || !allData_) return;
  TTreeReportRequest request;
  request.language = output.Lang;
  // The background filler may not have reached every row yet, so rows without texts get them
  // before they are copied into the report.
  request.fillTexts = true;
  const TTreeReportTables tables = BuildTreeReportTable(*wrap_, *allData_, request);
  if (!tables.rows) return;
  TListReportCall call;
  // The call holds plain pointers. The tables belong to this method and are gone when it returns,
  // so build has to finish with them before that.
  call.rows = tables.rows.get();
  call.sums = tables.sums.get();
  // The shown columns in the order and widths the user sees them.
  const QHeaderView* header = vt_->header();
  for (int visual = 0; visual < header->count(); ++visual) {
    const int logical = header->logicalIndex(visual);
    // Hidden columns are left out, and so are header sections beyond the binder's own columns, for
    // which FieldNames() would have no entry.
    if (header->isSectionHidden(logical) || logical >= wrap_->ColumnCount()) continue;
    const auto found = alignmentOf_.find(wrap_->FieldNames()[static_cast<std::size_t>(logical)]);
    // A field without a noted alignment counts as 0, which is left. The codes for right and centre
    // are swapped on the way: a list column with 1 goes out as 2, and one with 2 as 1.
    const int alignment = found == alignmentOf_.end() ? 0 : found->second;
    // The report counts 0 left, 1 centred, 2 right.
    call.columns.emplace_back(header->sectionSize(logical), alignment == 1 ? 2 : alignment == 2 ? 1 : 0);
  }
  // Rows count from 1 and fields from 0. Both loops end at the first cell that begins with
  // "#image", while a list without pictures is read to its last cell.
  for (int r = 1; r <= tables.rows->RowCount() && !call.pictograms; ++r)
    for (int c = 0; c < tables.rows->FieldCount() && !call.pictograms; ++c)
      call.pictograms = tables.rows->GetU(r, c).substr(0, 6) == "#image";
  call.title = StrToUTF8(windowTitle());
  call.searchText = StrToUTF8(edt_search_->text());
  call.language = output.Lang;
  // The window title and the search text go in as they stand and come back as the title and
  // subtitle for the report's language, so both fields are overwritten afterwards.
  const TListReportTitles titles =
      ListReportTitles(*allData_, data_->GetLoadData(), output.Lang, {call.title, call.searchText});
  call.title = titles.title;
  call.searchText = titles.subtitle;
  call.owner = this;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Restores the cursor however the method ends, also when build throws; a plain call after build
  // would then be skipped and the wait cursor would stay.
  struct TCursorBack {
    ~TCursorBack() { QApplication::restoreOverrideCursor(); }
  } cursorBack;
  build(call);
}

// The stored layout: the fixed filter's first value (or "list") names it.
void TvtForm::LoadLayout(const TColumnsInfo& cols) {
  std::string suffix;
  // With the filter value "5" the suffix is "5"; a value such as "(1,2)", which starts with a
  // bracket, gives "list". Without a fixed filter it stays empty. The first column exists, because
  // ReadVisibleColumns has refused an empty set.
  if (!cols.front().FilterValues.empty()) {
    suffix = cols.front().FilterValues.front();
    if (!suffix.empty() && suffix.front() == '(') suffix = "list";
  }
  layoutName_ = data_->TableName();
  const auto excluded = LayoutExceptions();
  const LoadData table = data_->GetLoadData();
  if (options_.layoutSuffix.empty()) {
    layout_.Load(*allData_, table, layoutName_, excluded, suffix, WindowMode());
    return;
  }
  // A window with a suffix of its own looks for its own layout first and borrows the plain one if
  // there is none. The borrowed one is renamed: table "Parts", filter "5" and suffix "_a" give
  // "viewParts5_a". If neither exists, ld stays ldNone and StoreLayout fills it in.
  if (!layout_.Load(*allData_, table, layoutName_, excluded, suffix + options_.layoutSuffix, WindowMode())) {
    layout_.Load(*allData_, table, layoutName_, excluded, suffix, WindowMode());
    if (layout_.ld != ldNone) layout_.n = "view" + layoutName_ + suffix + options_.layoutSuffix;
  }
}

// The binder over the rows: columns, texts, checks and the stored sort.
void TvtForm::BindGrid(const TColumnsInfo& cols, const TVisibleColumns& shown) {
  // The binder works on rows_ and the grid through plain pointers, so both must live as long as it
  // does. The visual table takes it over if there is one, otherwise the window keeps it; wrap_ is
  // the working pointer in both cases.
  auto wrap = std::make_unique<TVgWrap>(this, data_->GetLoadData(), rows_.get(), vt_);
  wrap_ = wrap.get();
  if (auto* visual = dynamic_cast<TVisualData*>(data_)) {
    visual->AddWrap(std::move(wrap));
  } else {
    ownWrap_ = std::move(wrap);
  }
  TGridRowQuery query;
  query.columns = visibleNames_;
  // Rows the update pull brings stay within the fixed filter too.
  query.condition = FixedFilterCondition(*data_);
  wrap_->SetRowQuery(query);
  // A provider from the options stays the caller's and must outlive the binder. The window makes
  // and owns one only when none was given.
  if (!options_.provider) ownProvider_ = std::make_unique<TRegisterCellTexts>(*allData_, data_);
  wrap_->SetProvider(options_.provider ? options_.provider : ownProvider_.get());
  // An option of 0 leaves the choice to the first column's TableFlag, 1 allows several checked
  // rows, and any other value allows one.
  wrap_->SetMultiCheck(options_.multiCheck != 0 ? options_.multiCheck == 1 : cols.front().TableFlag);
  wrap_->SetFieldNames(visibleNames_);
  wrap_->SetCaptions(shown.captions);
  wrap_->SetSortTypes(shown.sortTypes);
  wrap_->SetWidths(shown.widths);
  wrap_->SetAlignments(shown.alignments);
  wrap_->SetCheckSupport(options_.checkMode == 1);
  // The number of found rows is passed as -1, which makes OnSearchResult write the plain count
  // instead of the "shown/found" form.
  connect(wrap_, &TVgWrap::CountsChanged, this,
          [this](int shownRows, int visible, int checked, int) { OnSearchResult(shownRows, visible, -1, checked); });
  wrap_->SetCheckQuery([this](bool& allowed, Qt::CheckState state) { OnCheck(allowed, state); });
  connect(edt_search_, &QLineEdit::textChanged, this, [this] { edt_filterChange(); });
  connect(vt_->GridHeader(), &TGridHeader::checkBoxClicked, this, &TvtForm::HeaderCheckClick);
  // The header is built from the names, captions and widths set above, and the stored layout is
  // applied to the finished header, so the three steps cannot change places.
  wrap_->BuildHeader();
  // The sort is set before Refresh, so the rows appear in their final order at once.
  // ApplyNamedLayout works on rows already shown and therefore calls SortByColumn instead.
  if (layout_.ApplyToTree(*vt_, visibleNames_, -2, -1)) {
    if (vt_->header()->isSortIndicatorShown())
      wrap_->SetSortColumn(vt_->header()->sortIndicatorSection(), vt_->header()->sortIndicatorOrder());
    else wrap_->ClearSortColumn();
  } else if (data_->GetLoadData() == ldMSDSI) {
    // Without a stored layout this table opens sorted by its first column, downwards.
    wrap_->SetSortColumn(0, Qt::DescendingOrder);
  }
  // This table is shown unsorted even if its layout holds a sort. StoreLayout clears the sort
  // again, so one chosen by the user is not kept.
  if (data_->GetLoadData() == ldEccs) wrap_->ClearSortColumn();
  wrap_->Refresh();
  FillSearchPopup();
}

// The grid's context menu, double clicks and dragging.
void TvtForm::ConnectGrid() {
  vt_->setContextMenuPolicy(Qt::CustomContextMenu);
  // vtPopupPopup must run first: it makes the row under the pointer the active one and puts the
  // copy entry and the caption into the menu before that is shown.
  connect(vt_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    vtPopupPopup(p);
    vtPopup_->popup(vt_->viewport()->mapToGlobal(p));
  });
  connect(vt_, &TGridView::rowDoubleClicked, this, [this](int row) { vtNodeDblClick(row); });
  // Wheel events arrive at the viewport, not at the view, so the filter set in BuildControls would
  // miss them.
  vt_->viewport()->installEventFilter(this);
  vt_->DragPicture = [this] { return wrap_->BeginDrag(); };
  if (!options_.dragCopy) return;
  wrap_->SetEndDragHandler(true);
  vt_->setDragDropMode(QAbstractItemView::DragDrop);
  // Without it no drag starts: the view asks per row.
  vt_->DragAllowed = [this](int tableRow) { return vtDragAllowed(tableRow); };
  // A drop counts only as a copy, and a row cannot be dropped on itself.
  vt_->DropAllowed = [this](int target, bool copy) { return copy && target != wrap_->DragNode(); };
  vt_->Dropped = [this](int) {
    // The row dropped on plays no part: the dragged row becomes the active one and a click on the
    // copy button runs the usual command. As with any click, a disabled button does nothing.
    activeNode_.Node = wrap_->DragNode();
    activeNode_.Capture(*wrap_);
    if (auto* copy = findChild<QAbstractButton*>(QStringLiteral("btn_copy"))) copy->click();
  };
}

// The bottom buttons that depend on the options: check, order of checked rows, filter.
void TvtForm::ConnectButtons() {
  // Where one row can be checked, the button jumps to that row, so the state is fixed at 2 and the
  // button is shown. With several checks the button for their order takes its place.
  if (IsCheckMode() && !wrap_->MultiCheck()) {
    checkState_ = 2;
    btn_check_->show();
  }
  connect(btn_check_, &QAbstractButton::clicked, this, [this] {
    if (!IsCheckMode()) return;
    // The search follows the list's order and ends at the first checked row; if none is checked,
    // the selection stays where it is.
    for (int r : wrap_->Model()->OrderedRows()) {
      if (wrap_->Model()->CheckState(r) == Qt::Checked) {
        wrap_->SelectNode(r);
        break;
      }
    }
  });
  btn_sortresult_->setVisible(IsCheckMode() && wrap_->MultiCheck());
  // Visible and enabled are separate questions: the check mode decides the first, the callback in
  // the options the second.
  btn_sortresult_->setEnabled(static_cast<bool>(options_.orderChecked));
  connect(btn_sortresult_, &QAbstractButton::clicked, this, [this] {
    if (options_.orderChecked) options_.orderChecked(*this);
  });
  btn_filter_->setEnabled(static_cast<bool>(options_.filterDialog));
  connect(btn_filter_, &QAbstractButton::clicked, this, [this] {
    if (options_.filterDialog) options_.filterDialog(*this);
  });
}

void TvtForm::StoreLayout() {
  if (!wrap_ || !allData_) return;
  if (data_->GetLoadData() == ldEccs) wrap_->ClearSortColumn();
  // No layout was loaded. For the excluded tables that is intended and nothing is saved; for
  // others it is the first time, and the table is filled in so that the layout can be stored.
  if (layout_.ld == ldNone) {
    const auto excluded = LayoutExceptions();
    if (std::find(excluded.begin(), excluded.end(), data_->GetLoadData()) != excluded.end()) return;
    layout_.ld = data_->GetLoadData();
  }
  layout_.StoreView(*vt_, visibleNames_, -2, -1);
  layout_.Save(*allData_, layoutName_, WindowMode());
}

// --- checks

void TvtForm::SetCheckLimit(std::int32_t limit) { checkLimit_ = limit; }

// Unchecking a row and lists with a single check pass untouched. With a limit of 3 the third row
// is still accepted, since 2 are checked at that moment; the fourth is refused and the message
// names the limit.
void TvtForm::OnCheck(bool& allowed, Qt::CheckState newState) {
  if (newState != Qt::Checked || !wrap_->MultiCheck()) return;
  if (wrap_->CheckedCount() < checkLimit_) return;
  allowed = false;
  ETolvaException::Create({std::to_string(checkLimit_)}, this, allData_, TError::Err_Item_limit).ShowError();
}

void TvtForm::UpdateCheckState() {
  if (!wrap_) return;
  // State 2 comes from ConnectButtons or SetCheckMode and is kept here. The other two are worked
  // out from the number of checked rows whenever the counts are reported.
  if (checkState_ == 2) {
    btn_check_->setToolTip(btn_check_->text());
  } else {
    checkState_ = wrap_->CheckedCount() > 0 ? 1 : 0;
  }
  const QString caption = checkTexts_[static_cast<std::size_t>(checkState_)];
  // A missing text leaves the present caption in place, so the button is not blanked.
  if (!caption.isEmpty()) {
    btn_check_->setText(caption);
    if (popupSelect_) popupSelect_->setText(caption);
  }
}

void TvtForm::SetCheckMode(bool on) {
  options_.checkMode = on ? 1 : -1;
  if (!wrap_) return;
  wrap_->SetCheckSupport(on);
  // State 2 belongs to the single check. In the other cases 0 is only a start, and
  // UpdateCheckState makes it 1 if rows are already checked.
  checkState_ = on && !wrap_->MultiCheck() ? 2 : 0;
  btn_check_->setVisible(on && !wrap_->MultiCheck());
  btn_sortresult_->setVisible(on && wrap_->MultiCheck());
  UpdateCheckState();
}

std::unique_ptr<TSQLTolvaTableDB> TvtForm::VTGetValues() const { return wrap_->CheckedToTable(); }

void TvtForm::SetRowsHidden(const std::vector<std::int64_t>& ids, bool hide) {
  if (hide) wrap_->HideIDs(ids);
  else wrap_->ShowIDs(ids);
}

void TvtForm::vtNodeDblClick(int tableRow) {
  // Table rows count from 1, so a smaller number means that no row was hit. Outside the check mode
  // a double click changes nothing here.
  if (!IsCheckMode() || !wrap_ || tableRow < 1) return;
  TGridModel* model = wrap_->Model();
  const Qt::CheckState state = model->CheckState(tableRow);
  // A partly checked row has no clear opposite, so it is left as it is.
  if (state == Qt::PartiallyChecked) return;
  model->SetCheckState(tableRow, state == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  wrap_->ReportCounts();
}

void TvtForm::vtPopupPopup(const QPoint& viewportPos) {
  if (!wrap_) return;
  const QModelIndex cell = vt_->indexAt(viewportPos);
  QString text;
  // A click beside the rows finds no cell: the copy text stays empty and the row made active
  // earlier remains the active one, which the caption below then describes.
  if (cell.isValid()) {
    activeNode_.TableObject = data_;
    activeNode_.Node = wrap_->Model()->TableRowOf(cell.row());
    activeNode_.ColumnIndex = cell.column();
    activeNode_.Capture(*wrap_);
    text = wrap_->GetCellText(activeNode_.Node, cell.column());
  }
  AddCopyItemMenu(text, vtPopup_);
  if (activeNode_.Node < 1) return;
  activeNode_.Capture(*wrap_);
  SetPopupCaption(activeNode_.Description, vtPopup_);
}

// More than a question: when the drag is allowed, the row also becomes the active one and the
// source of the drag. A held right button belongs to the context menu, and a missing edit right is
// checked silently, so a mere try brings up no message.
bool TvtForm::vtDragAllowed(int tableRow) {
  if (!wrap_ || tableRow < 1 || !allData_ || (QApplication::mouseButtons() & Qt::RightButton)) return false;
  if (!allData_->State().HasRight({TUserRight::uRedit}, TReport::Silent)) return false;
  activeNode_.TableObject = data_;
  activeNode_.Node = tableRow;
  activeNode_.Capture(*wrap_);
  // Each hyphen of the description becomes a line break, so "A-12-red" is passed on as three
  // lines.
  wrap_->SetDragSource(tableRow, QString(activeNode_.Description).replace(QLatin1Char('-'), QLatin1Char('\n')));
  return true;
}

void TvtForm::HeaderCheckClick() {
  // One checked row is enough to make the click clear the checks. In a list of 50 rows with 1
  // checked the first click unchecks it and the second checks the rows shown, up to
  // kHeaderCheckLimit.
  if (wrap_->CheckedCount() > 0) wrap_->UncheckAll();
  else wrap_->CheckRows(TVgWrap::TCheckTo::Checked, kHeaderCheckLimit, TVgWrap::TCheckScope::ShownRows);
}

// --- search

void TvtForm::edt_filterChange() {
  QString text = edt_search_->text();
  // Leading blanks and control characters, all below code 33, are cut, so "  abc" is searched as
  // "abc". Blanks further on stay, because they may separate words.
  int start = 0;
  while (start < text.size() && text[start].unicode() < 33) ++start;
  if (start > 0) {
    // setText would emit textChanged and bring the call back in here. With the signal blocked the
    // search runs once, on the shortened text.
    QSignalBlocker block(edt_search_);
    edt_search_->setText(text.mid(start));
  }
  wrap_->SetWordSearch(wordSearch_);
  wrap_->SetSearchText(edt_search_->text());
}

void TvtForm::chck_wordsClick(QAction* item) {
  if (!wrap_) return;
  // Ctrl+W and ClearSearch come without a menu entry, so it is looked up by its tag to keep its
  // check mark in step with the setting.
  if (!item) {
    for (QAction* a : searchPopup_->actions())
      if (a->data().toInt() == kWordsTag) item = a;
  }
  wordSearch_ = !wordSearch_;
  if (item) item->setChecked(wordSearch_);
  wrap_->SetWordSearch(wordSearch_);
  // The text has not changed, only the way it is compared, so the last filter is forgotten before
  // the same text is searched again.
  wrap_->ResetLastFilter();
  edt_filterChange();
}

void TvtForm::FillSearchPopup() {
  searchPopup_->clear();
  QMenu* columns = searchPopup_->addMenu(UTF8ToStr(Text("columns")).isEmpty() ? QStringLiteral("Sloupce") : UTF8ToStr(Text("columns")));
  columns->setObjectName(QStringLiteral("popup_columns"));
  for (int c = 0; c < wrap_->ColumnCount(); ++c) {
    QAction* a = columns->addAction(wrap_->Captions()[static_cast<std::size_t>(c)]);
    a->setCheckable(true);
    a->setChecked(true);
    // ChangeSearchColumns passes this number on to the binder, so it has to be the binder's column
    // index and not the place in the header.
    a->setData(c);
    // The menu stays open after a click, so several columns can be chosen in one go.
    SetKeepMenuOpen(a, true);
    connect(a, &QAction::triggered, this, [this, a] { ChangeSearchColumns(a); });
  }
  columns->addSeparator();
  const QString all = UTF8ToStr(Text("all"));
  QAction* allItem = columns->addAction(all.isEmpty() ? QStringLiteral("Vše") : all);
  allItem->setCheckable(true);
  allItem->setChecked(true);
  allItem->setData(kAllColumnsTag);
  SetKeepMenuOpen(allItem, true);
  connect(allItem, &QAction::triggered, this, [this, allItem] { ChangeSearchColumns(allItem); });
  searchPopup_->addSeparator();
  const QString words = UTF8ToStr(Text("popup_words"));
  QAction* wordItem = searchPopup_->addAction(words.isEmpty() ? QStringLiteral("Celá slova") : words);
  wordItem->setCheckable(true);
  wordItem->setData(kWordsTag);
  wordItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
  connect(wordItem, &QAction::triggered, this, [this, wordItem] { chck_wordsClick(wordItem); });
  const QString sort = UTF8ToStr(Text("btn_sort", 2));
  QAction* sortItem = searchPopup_->addAction(sort.isEmpty() ? QStringLiteral("Řazení") : sort);
  sortItem->setObjectName(QStringLiteral("popup_sort"));
  connect(sortItem, &QAction::triggered, this, &TvtForm::popup_sortClick);
}

void TvtForm::popup_sortClick() {
  if (!wrap_) return;
  if (!options_.sortDialog) {
    ShowSortDialog(window(), wrap_, data_);
    return;
  }
  // The dialog works on its own set of rules, and they reach the grid only if it returns true. The
  // shared dialog above gets the binder itself instead.
  TExtendedSort rules = wrap_->ExtendedSort();
  if (options_.sortDialog(*this, rules)) wrap_->SetExtendedSort(rules);
}

// With columns A to D all ticked, a click on B leaves B as the only one searched. A click on C
// then adds it, and once A and D are ticked as well, the entry for all is ticked again. The grid
// is searched anew after each step.
void TvtForm::ChangeSearchColumns(QAction* item) {
  auto* menu = qobject_cast<QMenu*>(item->parent());
  if (!menu) return;
  QList<QAction*> columnItems;
  QAction* allItem = nullptr;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    if (a->data().toInt() == kAllColumnsTag) allItem = a;
    else columnItems.push_back(a);
  }
  // The trigger has toggled the check mark already.
  if (item == allItem) {
    // The columns follow the entry for all. If it was unticked, none is left at this point, and
    // the step below brings the first column back.
    for (QAction* a : columnItems) a->setChecked(allItem->isChecked());
  }
  int checked = 0;
  for (QAction* a : columnItems) checked += a->isChecked() ? 1 : 0;
  // At least one column has to be searched, so unticking the last one ticks the first column of
  // the menu again.
  if (checked == 0 && !columnItems.isEmpty()) {
    columnItems.front()->setChecked(true);
    checked = 1;
  }
  std::vector<int> chosen;
  // Qt has already taken the tick away, so a count one short means that the others are all still
  // ticked: 3 of 4 in the example of A to D. With two columns this also holds after the first was
  // brought back above, and the clicked one then stays chosen.
  if (item != allItem && !item->isChecked() && checked == columnItems.size() - 1) {
    // Unchecking one of all columns searches that column alone.
    for (QAction* a : columnItems) a->setChecked(a == item);
    if (allItem) allItem->setChecked(false);
    chosen.push_back(item->data().toInt());
  } else {
    for (QAction* a : columnItems)
      if (a->isChecked()) chosen.push_back(a->data().toInt());
    // The entry for all follows the columns, but not when it was clicked itself, since then it
    // already has the state the user gave it.
    if (item != allItem && allItem) allItem->setChecked(static_cast<int>(chosen.size()) == columnItems.size());
  }
  // The columns must be set before the search runs again, and as the text is the same, the last
  // filter is reset in between.
  wrap_->SetSearchColumns(chosen);
  wrap_->ResetLastFilter();
  edt_filterChange();
}

void TvtForm::ClearSearch() {
  // Two characters go in each round and the search is applied at once, so the list can be seen
  // growing back. A text of five characters shrinks to 3, 1 and 0.
  while (!edt_search_->text().isEmpty()) {
    QApplication::processEvents();
    // The limit at 0 is needed for a single character left over: QString::left with a negative
    // length returns the whole text, and the loop would not end.
    edt_search_->setText(edt_search_->text().left(std::max<qsizetype>(0, edt_search_->text().size() - 2)));
    wrap_->FlushSearch();
  }
  if (wordSearch_) chck_wordsClick(nullptr);
}

// --- counters

void TvtForm::OnSearchResult(int shown, int visible, int found, int checked) {
  auto* bar = FormStatusBar();
  if (!bar || bar->PanelCount() < 3) return;
  std::string word = Text("items");
  if (word.empty()) word = "položek";
  const std::string language = allData_ ? allData_->State().GetLanguage() : "CZ";
  // The ending of the word follows the number of rows and the language, so it is worked out anew
  // with each count.
  word = PluralEnding(word, shown, language);
  // A list of 120 rows reads 120 and the word; with a known number of found rows, say 7, it reads
  // 120/7 and the word.
  if (found == -1) bar->Panel(0)->setText(QString::number(shown) + QLatin1Char(' ') + UTF8ToStr(word));
  else bar->Panel(0)->setText(QStringLiteral("%1/%2 %3").arg(shown).arg(found).arg(UTF8ToStr(word)));
  if (wrap_ && wrap_->CheckSupport()) {
    std::string selected = Text("selected");
    if (selected.empty()) selected = "Vybráno";
    bar->Panel(1)->setText(UTF8ToStr(selected) + QStringLiteral(": ") + QString::number(checked));
  }
  // Equal numbers mean that the search hides nothing, so the panel is emptied. With 120 rows and 7
  // of them visible it shows the number 7.
  if (shown == visible) {
    bar->Panel(2)->clear();
  } else {
    std::string searched = Text("searched");
    if (searched.empty()) searched = "Nalezeno";
    bar->Panel(2)->setText(UTF8ToStr(searched) + QStringLiteral(": ") + QString::number(visible));
  }
  // The check button depends on the number of checked rows, so it is brought up to date with each
  // report of the counts.
  UpdateCheckState();
}

QString TvtForm::StatusText(int panel) const {
  auto* bar = FormStatusBar();
  return bar && panel < bar->PanelCount() ? bar->Panel(panel)->text() : QString();
}

// --- keyboard

void TvtForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_W && (event->modifiers() & Qt::ControlModifier)) {
    chck_wordsClick(nullptr);
    return;
  }
  // A plain window does not close on Escape as a dialog does, so it is done here.
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  TAdvToolBarFormPatched::keyPressEvent(event);
}

// Ok and Cancel give way to a single Close button, or come back. TreeKey and ButtonKey rely on one
// of the two sets being shown.
void TvtForm::SetCloseOnly(bool closeOnly) {
  if (closeOnly == closeOnly_) return;
  closeOnly_ = closeOnly;
  btn_ok_->setVisible(!closeOnly);
  btn_cancel_->setVisible(!closeOnly);
  btn_close_->setVisible(closeOnly);
}

void TvtForm::showEvent(QShowEvent* event) {
  TAdvToolBarFormPatched::showEvent(event);
  // The rows were counted while the window was built, before its status bar
  // was known; without a later pull (offline) nothing would count them again.
  if (wrap_) wrap_->ReportCounts();
  // Shown is as good as activated for the first time (a window shown
  // inactive still gets its edit strip and search focus).
  if (firstActivation_) FormActivate();
}

void TvtForm::changeEvent(QEvent* event) {
  TAdvToolBarFormPatched::changeEvent(event);
  // The event also arrives when the window loses the activation, hence the second test.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TvtForm::FormActivate() {
  // The destructor may still cause an activation change while the controls are going away.
  if (destroying_) return;
  if (firstActivation_) {
    firstActivation_ = false;
    panelEdit_->setVisible(editPanelWanted_);
    // Hints of the window's controls go to the progress panel.
    SetHintPanelIndex(kProgressPanel);
    edt_search_->setFocus(Qt::ActiveWindowFocusReason);
    return;
  }
  if (!isVisible() || !isEnabled()) return;
  // The control that had the focus in this window gets it again.
  QWidget* last = focusWidget();
  if (last && last->isVisible() && last->isEnabled()) last->setFocus(Qt::ActiveWindowFocusReason);
  else setFocus(Qt::ActiveWindowFocusReason);
}

void TvtForm::resizeEvent(QResizeEvent* event) {
  TAdvToolBarFormPatched::resizeEvent(event);
  // A minimised window keeps the width noted before, so that restoring it does not stretch the
  // columns.
  if (!wrap_ || !scaleColumns_ || isMinimized()) return;
  const int width = event->size().width();
  // The first resize only notes the width to compare with, and a change of height alone needs no
  // scaling.
  if (scaleWidth_ == 0 || width == scaleWidth_) {
    scaleWidth_ = width;
    return;
  }
  // From 800 to 1000 the ratio is 1.25, and a column of 100 becomes 125. The new width is the base
  // for the next resize. No column gets narrower than 1, since one at 0 could not grow again by
  // multiplying.
  const double ratio = static_cast<double>(width) / scaleWidth_;
  scaleWidth_ = width;
  vt_->setUpdatesEnabled(false);
  for (int c = 0; c < wrap_->ColumnCount(); ++c)
    vt_->setColumnWidth(c, std::max(1, static_cast<int>(std::lround(vt_->columnWidth(c) * ratio))));
  vt_->setUpdatesEnabled(true);
}

// True means that the key is used up; false leaves it to the grid's own handling.
bool TvtForm::TreeKey(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Opening the row comes first. If there is nothing to open, Return moves on to Ok, or to
      // Close where Ok is hidden.
      if (OpenRowByKey()) return true;
      (btn_ok_->isVisible() ? btn_ok_ : btn_close_)->setFocus(Qt::TabFocusReason);
      return true;
    case Qt::Key_F1:
      if (event->modifiers() & Qt::ControlModifier) return false;
      ShowHelp(this, HelpContext());
      return true;
    case Qt::Key_Home:
    case Qt::Key_End: {
      // Big lists: straight to the row, measuring only the rows shown there.
      const int rows = wrap_->Model()->rowCount();
      // Up to the limit the view handles Home and End itself. TableRowOf turns the shown position,
      // 0 or the last one, into the table row that SelectNode expects.
      if (rows <= kJumpRows) return false;
      // The rows passed keep the default height until the wheel turns measuring on.
      wrap_->SetMeasuring(false);
      wrap_->SelectNode(wrap_->Model()->TableRowOf(event->key() == Qt::Key_Home ? 0 : rows - 1));
      return true;
    }
    default: return false;
  }
}

// Left and Up go back to the list from each of the three buttons, Right and Down only from Cancel
// or Close. These two are both the last one, since SetCloseOnly shows either the one or the other.
bool TvtForm::ButtonKey(QWidget* button, QKeyEvent* event) {
  const int key = event->key();
  const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
  // Tab goes on round the window, so the search and the edit strip are reached too;
  // sent back to the list it would circle the bottom buttons for ever.
  const bool onward = key == Qt::Key_Right || key == Qt::Key_Down;
  // Arrows do not walk the bottom buttons; the last one hands the focus back to the list.
  if (back || (onward && (button == btn_cancel_ || button == btn_close_))) {
    vt_->setFocus(Qt::TabFocusReason);
    return true;
  }
  return false;
}

// Wheel and mouse moves are only observed here and still reach their widget. Just key presses can
// be used up, and those only once the binder exists, because the key handlers work on it without
// asking.
bool TvtForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel && wrap_ && watched == vt_->viewport()) TreeWheel();
  if (event->type() == QEvent::MouseMove) {
    const bool statusPanel = qobject_cast<TStatusPanel*>(watched) && watched->parent() == FormStatusBar();
    if (statusPanel || watched == FormStatusBar() || watched == groupBox_ || watched == panelTop_ ||
        watched == panelEdit_ || watched == panelFilter_ || watched == panelBottom_)
      MouseOverSurface(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
  }
  if (event->type() == QEvent::KeyPress && wrap_) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == vt_ && TreeKey(key)) return true;
    if ((watched == btn_ok_ || watched == btn_cancel_ || watched == btn_close_) &&
        ButtonKey(static_cast<QWidget*>(watched), key))
      return true;
  }
  if (watched == edt_search_ && event->type() == QEvent::KeyPress && wrap_) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up || key == Qt::Key_Down) {
      // The search may still be waiting for more typing, so it is applied now; otherwise the row
      // would be chosen from rows that no longer fit the text.
      wrap_->FlushSearch();
      int target = -1;
      // The first checked row that the search left visible is preferred, then the first row of the
      // list. If there are no rows, the focus moves to the grid and nothing is selected.
      for (int r : wrap_->Model()->VisibleRows()) {
        if (wrap_->Model()->CheckState(r) == Qt::Checked) {
          target = r;
          break;
        }
      }
      if (target < 0 && wrap_->Model()->rowCount() > 0) target = wrap_->Model()->TableRowOf(0);
      vt_->setFocus();
      if (target > 0) wrap_->SelectNode(target);
      return true;
    }
  }
  return TAdvToolBarFormPatched::eventFilter(watched, event);
}

// --- messages of background work

TWindowHandle TvtForm::Handle() const { return messages_->Handle(); }

void TvtForm::HandleMessage(TWindowMessage& message) {
  // Progress is shown in this window, the end of a grid pass is noted here, and row updates go on
  // to the main window. Payloads are emptied after use, those of unknown messages too.
  switch (message.message) {
    case WM_SERVICE_PROGRESS:
    case WM_TASK_PROGRESS: {
      TThreadProgressInfo info;
      // A payload that is no record changes nothing.
      if (ProgressInfoFromJson(message.payload, info)) ReportProgressNotification(info);
      message.payload.clear();
      break;
    }
    case WM_GRID_PASS:
      InfoNotification(message.lParam);
      break;
    case WM_ROW_UPDATE:
      WMMainNotification(message);
      message.payload.clear();
      break;
    default:
      message.payload.clear();
  }
}

void TvtForm::ReportProgressNotification(const TThreadProgressInfo& info) {
  TFormStatusBar* bar = FormStatusBar();
  TStatusPanel* panel = bar ? bar->Panel(kProgressPanel) : nullptr;
  if (!panel) return;
  const QString caption = UTF8ToStr(info.Caption);
  switch (info.Kind) {
    case pkStarted:
      panel->setText(caption);
      break;
    case pkProgress:
      // The panel serves hints and progress in turn: the bar style is switched on here and taken
      // back when the work is done or has failed. Both ends look the same, as an error is not
      // shown in this place.
      panel->SetPanelStyle(TStatusPanel::Style::Progress);
      panel->SetPosition(info.Percent);
      panel->setText(caption);
      break;
    case pkDone:
    case pkFailed:
      panel->SetPosition(0);
      panel->SetPanelStyle(TStatusPanel::Style::Html);
      panel->clear();
      break;
    case kKindStatusText:
      // The row counter stays empty until the next report of the counts writes it again.
      bar->Panel(0)->clear();
      panel->setText(caption);
      break;
    default:
      // An unknown kind leaves the panel as it is, so the repaint below is not needed.
      return;
  }
  bar->update();
}

void TvtForm::InfoNotification(std::int64_t lParam) {
  // While the pass runs only a repaint is due. Any other value, such as the 0 sent by the filler
  // in FormCreate, counts as its end.
  if (lParam == kPassRunning) {
    update();
    return;
  }
  // The signal goes out before the flag is set, so a directly connected slot that asks the flag
  // still finds the old value.
  emit dataReady();
  update();
  dataReady_ = true;
  unsetCursor();
  vt_->unsetCursor();
  vt_->viewport()->unsetCursor();
}

void TvtForm::WMMainNotification(const TWindowMessage& message) {
  // If no main window is there to take the update, it is dropped.
  if (!MainWindowExists(this)) return;
  PostWindowMessage(MainWindowHandle(), message);
}

// --- mouse

void TvtForm::ClearProgressPanel() {
  if (TStatusPanel* panel = FormStatusBar() ? FormStatusBar()->Panel(kProgressPanel) : nullptr) panel->clear();
}

void TvtForm::MouseOverSurface(QWidget* surface, const QMouseEvent* event) {
  // A move that a control passed on to its parent is no move over the surface
  // (it would clear the hint the control just showed); the status bar's panels are the bar.
  QWidget* child = surface->childAt(event->position().toPoint());
  if (!child || qobject_cast<TStatusPanel*>(child)) ClearProgressPanel();
}

// The event filter watches the panels but not the window itself, so moves over its own bare area
// are handled here.
void TvtForm::mouseMoveEvent(QMouseEvent* event) {
  MouseOverSurface(this, event);
  TAdvToolBarFormPatched::mouseMoveEvent(event);
}

void TvtForm::TreeWheel() {
  // Turns measuring on again after a jump with Home or End has switched it off in TreeKey, so the
  // rows that scroll in get their real height.
  wrap_->SetMeasuring(true);
  if (!wrap_->CheckSupport()) return;
  // The check boxes' column is drawn again with the rows that scroll in.
  const int column = wrap_->Model()->CheckColumn();
  vt_->viewport()->update(QRect(vt_->columnViewportPosition(column), 0, vt_->columnWidth(column), vt_->viewport()->height()));
}

// --- closing and the filter strip

void TvtForm::btn_cancelClick() {
  // Set before close(), so that a check still waiting finds the cancel as soon as the window goes.
  // In any other state there is nothing to cancel.
  if (waitState_ == kWaiting) waitState_ = kWaitCancelled;
  close();
}

void TvtForm::closeEvent(QCloseEvent* event) {
  // The base class decides first whether the window may close; a refused close leaves the waiting
  // check alone.
  TAdvToolBarFormPatched::closeEvent(event);
  // The close box too: a check that still waits has nobody to answer to.
  if (event->isAccepted() && waitState_ == kWaiting) waitState_ = kWaitCancelled;
}

void TvtForm::btn_filtercloseClick() {
  // Clearing the filters can take a while, and a second click in the meantime is ignored. The flag
  // is taken back after a reported error as well, or the button would stay dead.
  if (filterBusy_) return;
  filterBusy_ = true;
  try {
    if (auto* visual = dynamic_cast<TVisualData*>(data_)) visual->ClearFilters();
  } catch (ETolvaException& e) {
    e.ShowError();
  }
  filterBusy_ = false;
  panelFilter_->hide();
}

// --- colours

void TvtForm::ApplyColours() {
  TAdvToolBarFormPatched::ApplyColours();
  const TTolvaColors& theme = CurrentTheme();
  // Buttons are looked up by object name, and one that this list does not have comes back as null:
  // btn_merge exists only in the list of data files.
  auto named = [this](const char* name) { return findChild<QWidget*>(QLatin1String(name)); };
  // The edit strip is styled when it is (or will be, at the first activation) shown.
  if (editPanelWanted_ || panelEdit_->isVisibleTo(this)) {
    QList<QWidget*> strip;
    for (const char* name : {"btn_edt", "btn_add", "btn_del", "btn_copy", "btn_function", "btn_merge"})
      strip.append(named(name));
    ApplyThemeColours(theme, strip, QList<TStyleKind>(strip.size(), TButtonStyle::Edit));
    ApplyStyle(panelEdit_, TPlainStyle::Standard, theme);
  }
  const TStyleKind dialog = TButtonStyle::Dialog, report = TButtonStyle::Report;
  ApplyThemeColours(theme, {btn_ok_, btn_cancel_, btn_close_}, {dialog, dialog, dialog});
  // Widgets and styles are matched by position, so a widget added to the first list needs its
  // style at the same place in the second.
  ApplyThemeColours(theme, {groupBox_, panelBottom_, edt_search_, panelFilter_},
                    {TPlainStyle::Standard, TStripStyle::Panel, TPlainStyle::Standard, TLabelPanelStyle::Filter});
  ApplyThemeColours(theme, {btn_export_, btn_exportfast_, btn_check_, btn_sortresult_, btn_filter_},
                    {report, report, report, report, report});
}
