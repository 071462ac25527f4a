// The preview window: pages and thumbnails from the engine's page images, the
// logo and watermark switches, the output folder and name, and the exports.
#include "reports/preview_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <optional>

#include "foundation/files_folders.h"
#include "foundation/log.h"
#include "foundation/text_conversion.h"
#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "foundation/unique_id.h"
#include "reporting/file_placeholders.h"
#include "reporting/preview.h"
#include "reporting/silent_export.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/modal_window_runs.h"
#include "ui/task_progress.h"
#include "ui/measure_helpers.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"
#include "ui/window_services.h"
#include "workbook/document_pages.h"
#include "workbook/page_image.h"
#include "workbook/workbook.h"
#include "workbook/xlsx_reader.h"

namespace {

// Zoom limits in percent. The slider's range and the clamp in SetZoom must use the same pair, or
// the slider would stop at a value other than the zoom the page is drawn with.
constexpr int kMinZoom = 10;
constexpr int kMaxZoom = 400;
// Resolution at 100 % zoom. ShowPage scales it by the zoom, so 150 % draws at 144 dpi, and Fit
// uses it to turn paper sizes in points (72 to the inch) into pixels.
constexpr double kScreenDpi = 96.0;
constexpr double kThumbnailDpi = 14.0;
// The thumbnails are drawn on the window's own thread, so this number sets how long one timer tick
// holds up clicks and keys.
constexpr int kThumbnailsPerTick = 4;

// One export button: name becomes the widget's object name, caption is read as UTF-8, and kind is
// what the click hands to ExportAs. The position in the array carries meaning too, see
// BuildBottomPanel.
struct TExportButton {
  const char* name;
  const char* caption;
  TPreviewOutput kind;
};
// In the order of the output mask's bits.
constexpr TExportButton kExportButtons[] = {
    {"btn_excel0", "Excel", TPreviewOutput::pfExcel}, {"btn_pdf0", "PDF", TPreviewOutput::pfPdf},
    {"btn_html0", "HTML", TPreviewOutput::pfHTML},    {"btn_xml", "XML", TPreviewOutput::pfXML},
    {"btn_json", "JSON", TPreviewOutput::pfJson},     {"btn_txt0", "Text", TPreviewOutput::pfTxt},
    {"btn_printer0", "Tisk", TPreviewOutput::pfPrinter}};

// The parent widget owns the button; the layout just places it. A caller can therefore take the
// button out of the layout again without losing it, as AddOutputFields does.
QPushButton* AddButton(QWidget* parent, QLayout* layout, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  layout->addWidget(button);
  return button;
}

}  // namespace

TPreviewForm::TPreviewForm(QWidget* owner, reporting::TPreview& builder)
    : TAdvToolBarFormPatched(owner), builder_(builder) {
  setObjectName(QStringLiteral("PreviewForm"));
  // Qt::Window makes this a window of its own even when it has a parent widget; without the flag a
  // child would be drawn inside its parent.
  setWindowFlag(Qt::Window);
  // Help about a document is the help of the window that made it.
  if (const auto* form = dynamic_cast<const TAdvToolBarFormPatched*>(owner)) SetHelpContext(form->HelpContext());
  BuildWindow();
}

TPreviewForm::~TPreviewForm() {
  // A running export is cancelled and waited for before the window goes.
  if (thread_) thread_->Cancel();
  // Done in the destructor's body, while the members still exist. The thread's callbacks hold this
  // window's pointer, so the thread must be gone before the members they use are destroyed.
  thread_.reset();
}

// Looks the key up in the translation tables and takes the built-in text when the result is empty.
// A caller that passes "" as fallback gets an empty text for an untranslated key, so it must be
// able to show that.
std::string TPreviewForm::Text(const std::string& key, const char* fallback) const {
  const std::string text = TranslatedText(UiTables(), key);
  return text.empty() ? std::string(fallback) : text;
}

// Builds the widgets first and fills them last. ShowBuilderDocument writes to the sheet list, the
// path and file fields and the page view, and through ShowDocument it stops and starts the
// thumbnail timer, so it has to come after all the panels and the timer.
void TPreviewForm::BuildWindow() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  panelTop_ = new QLabel(this);
  panelTop_->setObjectName(QStringLiteral("PanelTop"));
  panelTop_->setText(UTF8ToStr("  " + Text("report", "Sestava") + ": " + builder_.Title));
  FormLayout()->addWidget(panelTop_);

  auto* middle = new QWidget(this);
  auto* middleLayout = new QHBoxLayout(middle);
  middleLayout->setContentsMargins(4, 4, 4, 4);
  middleLayout->addWidget(BuildSheetsPanel(middle));
  middleLayout->addWidget(BuildPagePanel(middle), 1);
  middleLayout->addWidget(BuildSidePanel());
  FormLayout()->addWidget(middle, 1);
  FormLayout()->addWidget(BuildBottomPanel());
  FormLayout()->addWidget(BuildStatusLine());

  thumbnailTimer_ = new QTimer(this);
  // With an interval of 0 the timer fires when the event loop has nothing else waiting, so
  // thumbnails fill in during idle moments and clicks go first.
  thumbnailTimer_->setInterval(0);
  connect(thumbnailTimer_, &QTimer::timeout, this, &TPreviewForm::FillNextThumbnails);
  ShowBuilderDocument();
  QApplication::restoreOverrideCursor();
}

QWidget* TPreviewForm::BuildSheetsPanel(QWidget* parent) {
  auto* left = new QWidget(parent);
  left->setObjectName(QStringLiteral("PanelSheets"));
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  chck_allsheets_ = new QCheckBox(QStringLiteral("Všechny listy"), left);
  chck_allsheets_->setObjectName(QStringLiteral("chck_allsheets"));
  chck_allsheets_->setChecked(true);
  lbSheets_ = new QListWidget(left);
  lbSheets_->setObjectName(QStringLiteral("lbSheets"));
  lbSheets_->setMaximumHeight(lbSheets_->fontMetrics().height() * 7);
  thumbnails_ = new QListWidget(left);
  thumbnails_->setObjectName(QStringLiteral("Thumbnails"));
  thumbnails_->setViewMode(QListView::IconMode);
  thumbnails_->setFlow(QListView::TopToBottom);
  thumbnails_->setWrapping(false);
  thumbnails_->setIconSize(QSize(110, 150));
  thumbnails_->setMovement(QListView::Static);
  leftLayout->addWidget(chck_allsheets_);
  leftLayout->addWidget(lbSheets_);
  leftLayout->addWidget(thumbnails_, 1);
  // Room for a thumbnail and the list's scroll bar.
  left->setFixedWidth(thumbnails_->iconSize().width() + FontUnits(*left, 3));
  // Connected after setChecked(true) above, so the initial tick does not run ShowDocument while
  // the timer and the page view are still to be made. Later toggles change which sheets are laid
  // out, hence the full rebuild.
  connect(chck_allsheets_, &QCheckBox::toggled, this, [this](bool all) {
    lbSheets_->setVisible(!all);
    ShowDocument();
  });
  connect(lbSheets_, &QListWidget::currentRowChanged, this, &TPreviewForm::SheetClicked);
  // Row -1 means that no thumbnail is current, as in an emptied list. ShowPage would clamp it to
  // the first page and draw it for nothing, so it is filtered here.
  connect(thumbnails_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) ShowPage(row);
  });
  return left;
}

QWidget* TPreviewForm::BuildPagePanel(QWidget* parent) {
  auto* centre = new QWidget(parent);
  auto* centreLayout = new QVBoxLayout(centre);
  centreLayout->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(centre);
  scroll_->setObjectName(QStringLiteral("Previewer"));
  scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scroll_->setBackgroundRole(QPalette::Dark);
  pageView_ = new QLabel(scroll_);
  pageView_->setObjectName(QStringLiteral("PageView"));
  // The scroll area is left at Qt's default of not resizing its widget. The label keeps the size
  // that ShowPage gives it from the image, and the scroll bars follow that size.
  scroll_->setWidget(pageView_);
  centreLayout->addWidget(scroll_, 1);
  centreLayout->addWidget(BuildResultPanel(centre));
  return centre;
}

// The panel stays hidden until FinalFeedback fills it, and is hidden again when the next export or
// print starts. Closing it by hand also clears the status line, where an error or a warning from
// the last export may still stand.
QWidget* TPreviewForm::BuildResultPanel(QWidget* parent) {
  resultPanel_ = new QWidget(parent);
  resultPanel_->setObjectName(QStringLiteral("PanelResult"));
  auto* resultLayout = new QHBoxLayout(resultPanel_);
  resultLabel_ = new QLabel(resultPanel_);
  resultLabel_->setObjectName(QStringLiteral("ResultText"));
  resultLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A long result is elided to the panel; it never widens the window.
  resultLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  btn_openfile_ = new QPushButton(UTF8ToStr(Text("btn_open", "Otevřít")), resultPanel_);
  btn_openfile_->setObjectName(QStringLiteral("btn_openfile"));
  auto* closeResult = new QPushButton(QStringLiteral("×"), resultPanel_);
  closeResult->setObjectName(QStringLiteral("btn_closeresult"));
  closeResult->setToolTip(QStringLiteral("Zavřít"));
  closeResult->setAccessibleName(QStringLiteral("Zavřít"));
  resultLayout->addWidget(resultLabel_, 1);
  resultLayout->addWidget(btn_openfile_);
  resultLayout->addWidget(closeResult);
  resultPanel_->hide();
  connect(btn_openfile_, &QPushButton::clicked, this, &TPreviewForm::OpenFileClicked);
  connect(closeResult, &QPushButton::clicked, this, [this] {
    resultPanel_->hide();
    statusText_->clear();
  });
  return resultPanel_;
}

QWidget* TPreviewForm::BuildStatusLine() {
  auto* status = new QWidget(this);
  auto* statusLayout = new QHBoxLayout(status);
  statusLayout->setContentsMargins(4, 0, 4, 0);
  progress_ = new QProgressBar(status);
  progress_->setObjectName(QStringLiteral("ExportProgress"));
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setFixedWidth(FontUnits(*progress_, 12));
  progress_->hide();
  statusText_ = new QLabel(status);
  statusText_->setObjectName(QStringLiteral("StatusText"));
  statusText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  statusLayout->addWidget(progress_);
  statusLayout->addWidget(statusText_, 1);
  return status;
}

// Fills the finished widgets from the builder. Sheets are numbered from 1 and list rows from 0, so
// row r stands for sheet r + 1; SheetClicked and ShowDocument rely on the list keeping the
// workbook's order.
void TPreviewForm::ShowBuilderDocument() {
  workbook::Workbook& book = builder_.GetOutputWorkbook();
  for (int s = 1; s <= book.sheetCount(); ++s) lbSheets_->addItem(UTF8ToStr(book.sheet(s).name()));
  lbSheets_->hide();
  // With a single sheet there is nothing to choose. The hidden check box is also a signal to
  // ShowDocument, which then lays out all sheets whatever the box says.
  if (book.sheetCount() <= 1) chck_allsheets_->hide();
  folder_ = builder_.OutputFolder;
  // Setting the text fires textChanged, whose handler stores the trimmed text in folder_ again.
  // From here on the field and folder_ move together.
  edt_path_->setText(UTF8ToStr(folder_));
  edt_file_->setText(UTF8ToStr(builder_.OutputFileName));
  setWindowTitle(UTF8ToStr(builder_.Title));
  resize(FontUnits(*this, 62), fontMetrics().height() * 42);
  ShowDocument();
}

QWidget* TPreviewForm::BuildSidePanel() {
  auto* side = new QWidget(this);
  side->setObjectName(QStringLiteral("PanelSide"));
  auto* layout = new QVBoxLayout(side);
  layout->setContentsMargins(0, 0, 0, 0);
  btn_logo_ = AddButton(side, layout, "btn_logo", QStringLiteral("Logo"));
  btn_logo_->setCheckable(true);
  btn_logo_->setChecked(builder_.HasLogo);
  btn_watermark_ = AddButton(side, layout, "btn_watermark", QStringLiteral("Vodoznak"));
  btn_watermark_->setCheckable(true);
  btn_watermark_->setChecked(builder_.UseWatermark);
  btn_sfile_ = AddButton(side, layout, "btn_sfile", QStringLiteral("Soubor pro každý list"));
  // This switch has no click handler. Its state is read when an export starts, in beforeReport and
  // prepareExportOptions, so changing it during a running export does not touch that export.
  btn_sfile_->setCheckable(true);
  btn_edtreportp_ = AddButton(side, layout, "btn_edtreportp", QStringLiteral("Upravit v tabulkovém procesoru"));
  layout->addSpacing(12);
  AddZoomControls(side, layout);
  layout->addSpacing(12);
  AddOutputFields(side, layout);
  layout->addStretch(1);
  side->setFixedWidth(FontUnits(*side, 15));
  // The handlers hang on clicked, which Qt emits for a user's click and not for setChecked. The
  // bool they receive is the state after the click.
  connect(btn_logo_, &QPushButton::clicked, this, &TPreviewForm::LogoClicked);
  connect(btn_watermark_, &QPushButton::clicked, this, &TPreviewForm::WatermarkClicked);
  connect(btn_edtreportp_, &QPushButton::clicked, this, &TPreviewForm::EditInSpreadsheet);
  return side;
}

// The three buttons pass Fit a code: 0 for the whole page, 1 for the width, 2 for the height.
// Buttons and slider both end in SetZoom, which keeps zoom_, the slider and the page in step.
void TPreviewForm::AddZoomControls(QWidget* side, QVBoxLayout* layout) {
  auto* zoomRow = new QHBoxLayout;
  QPushButton* fitPage = AddButton(side, zoomRow, "btn_fitpage", QStringLiteral("Stránka"));
  QPushButton* fitWidth = AddButton(side, zoomRow, "btn_fitwidth", QStringLiteral("Šířka"));
  QPushButton* fitHeight = AddButton(side, zoomRow, "btn_fitheight", QStringLiteral("Výška"));
  layout->addLayout(zoomRow);
  zoomBar_ = new QSlider(Qt::Horizontal, side);
  zoomBar_->setObjectName(QStringLiteral("ZoomBar"));
  zoomBar_->setRange(kMinZoom, kMaxZoom);
  zoomBar_->setValue(100);
  zoomBar_->setTickInterval(45);
  zoomBar_->setTickPosition(QSlider::TicksBelow);
  zoomBar_->setToolTip(QStringLiteral("Zvětšení"));
  zoomBar_->setAccessibleName(QStringLiteral("Zvětšení"));
  layout->addWidget(zoomBar_);
  connect(fitPage, &QPushButton::clicked, this, [this] { Fit(0); });
  connect(fitWidth, &QPushButton::clicked, this, [this] { Fit(1); });
  connect(fitHeight, &QPushButton::clicked, this, [this] { Fit(2); });
  connect(zoomBar_, &QSlider::valueChanged, this, [this](int value) {
    if (value != zoom_) SetZoom(value);
  });
}

void TPreviewForm::AddOutputFields(QWidget* side, QVBoxLayout* layout) {
  auto* pathLabel = new QLabel(QStringLiteral("Složka"), side);
  pathLabel->setObjectName(QStringLiteral("lbl_path"));
  edt_path_ = new QLineEdit(side);
  edt_path_->setObjectName(QStringLiteral("edt_path"));
  pathLabel->setBuddy(edt_path_);
  auto* browse = AddButton(side, layout, "btn_selpath", QStringLiteral("..."));
  browse->setToolTip(UTF8ToStr(Text("selpath", "Vyberte složku")));
  browse->setAccessibleName(browse->toolTip());
  // AddButton has put the button straight into the column; it is taken out so that it can stand
  // beside the path field in pathRow. Its parent stays the side panel.
  layout->removeWidget(browse);
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(edt_path_, 1);
  pathRow->addWidget(browse);
  layout->addWidget(pathLabel);
  layout->addLayout(pathRow);
  auto* fileLabel = new QLabel(QStringLiteral("Soubor"), side);
  fileLabel->setObjectName(QStringLiteral("lbl_file"));
  edt_file_ = new QLineEdit(side);
  edt_file_->setObjectName(QStringLiteral("edt_file"));
  fileLabel->setBuddy(edt_file_);
  layout->addWidget(fileLabel);
  layout->addWidget(edt_file_);
  // folder_ follows each change of the field, typed or picked with the browse button, with outer
  // spaces removed. It may lack the closing slash here; beforeReport adds it before paths are
  // joined.
  connect(edt_path_, &QLineEdit::textChanged, this, [this](const QString& text) { folder_ = StrToUTF8(text.trimmed()); });
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString chosen = QFileDialog::getExistingDirectory(this, UTF8ToStr(Text("selpath", "Vyberte složku")),
                                                             edt_path_->text());
    if (!chosen.isEmpty()) edt_path_->setText(chosen);
  });
}

QWidget* TPreviewForm::BuildBottomPanel() {
  auto* bottom = new QWidget(this);
  bottom->setObjectName(QStringLiteral("PanelBottom"));
  auto* layout = new QHBoxLayout(bottom);
  layout->setContentsMargins(8, 4, 8, 4);
  for (std::size_t bit = 0; bit < std::size(kExportButtons); ++bit) {
    const TExportButton& b = kExportButtons[bit];
    QPushButton* button = AddButton(bottom, layout, b.name, QString::fromUtf8(b.caption));
    // Bit n of Outputs shows button n of the array. A mask of 67 (binary 1000011) shows Excel, PDF
    // and the printer. A new button must therefore get the place that matches its bit, since
    // inserting one in the middle shifts the meaning of all that follow.
    button->setVisible((builder_.Outputs >> bit) & 1U);
    const TPreviewOutput kind = b.kind;
    if (kind == TPreviewOutput::pfPrinter)
      connect(button, &QPushButton::clicked, this, &TPreviewForm::PrinterClicked);
    else
      connect(button, &QPushButton::clicked, this, [this, kind] { ExportAs(kind); });
  }
  layout->addStretch(1);
  QPushButton* close = AddButton(bottom, layout, "btn_close", QStringLiteral("Zavřít"));
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  return bottom;
}

// --- Pages

int TPreviewForm::PageCount() const { return pages_ ? pages_->pageCount() : 0; }

int TPreviewForm::ThumbnailCount() const { return thumbnailsDone_; }

// Lays the document out anew and returns to its first page. It has to run after a change to the
// workbook or to the choice of sheets, because pages_ and the thumbnails describe the earlier
// layout. The timer is stopped first, as its handler reaches into the thumbnail list by page
// number.
void TPreviewForm::ShowDocument() {
  thumbnailTimer_->stop();
  thumbnails_->clear();
  thumbnailsDone_ = 0;
  workbook::SheetSelection selection;
  // isHidden asks whether the box itself was hidden. isVisible would not do: it is false for every
  // widget of a window not yet on the screen, which is the case on the first call from the
  // constructor.
  if (!chck_allsheets_->isHidden() && !chck_allsheets_->isChecked()) selection.choice = workbook::SheetChoice::Active;
  pages_ = std::make_unique<workbook::DocumentPages>(builder_.GetOutputWorkbook(), selection);
  if (selection.choice == workbook::SheetChoice::Active) {
    // The list marks the sheet shown.
    const QSignalBlocker block(lbSheets_);
    // With signals on, this would run SheetClicked, which calls ShowDocument again from inside
    // itself.
    lbSheets_->setCurrentRow(builder_.GetOutputWorkbook().activeSheetIndex() - 1);
  }
  for (int i = 0; i < pages_->pageCount(); ++i) {
    // Giving the list as parent also appends the item. All items are made at once, so that row i
    // is page i from the start and FillNextThumbnails has just the icon to add; the fixed size
    // hint keeps the rows from moving when it arrives.
    auto* item = new QListWidgetItem(QString::number(i + 1), thumbnails_);
    item->setSizeHint(QSize(130, 175));
  }
  page_ = 0;
  ShowPage(0);
  // The first page is on the screen before any thumbnail is drawn.
  thumbnailTimer_->start();
}

// Draws the next few thumbnails and gives control back to the event loop; thumbnailsDone_
// remembers the place between ticks. With 10 pages the count goes 0, 4, 8, 10, and the following
// tick finds nothing left and stops the timer.
void TPreviewForm::FillNextThumbnails() {
  if (!pages_ || thumbnailsDone_ >= pages_->pageCount()) {
    thumbnailTimer_->stop();
    return;
  }
  const int end = std::min(pages_->pageCount(), thumbnailsDone_ + kThumbnailsPerTick);
  for (; thumbnailsDone_ < end; ++thumbnailsDone_) {
    const QImage image = workbook::renderPageImage(*pages_, thumbnailsDone_, kThumbnailDpi);
    thumbnails_->item(thumbnailsDone_)->setIcon(QIcon(QPixmap::fromImage(image)));
  }
}

// Accepts any index and clamps it, so callers may pass page_ + 1 or page_ - 1 unchecked: with 5
// pages, 5 becomes 4 and -1 becomes 0. A document without pages clears the view and leaves page_
// alone.
void TPreviewForm::ShowPage(int index) {
  if (!pages_ || pages_->pageCount() == 0) {
    pageView_->clear();
    return;
  }
  page_ = std::clamp(index, 0, pages_->pageCount() - 1);
  try {
    workbook::RenderOptions render;
    render.locale = builder_.ExportOptions.numberLocale;
    const QImage image = workbook::renderPageImage(*pages_, page_, kScreenDpi * zoom_ / 100.0, {}, render);
    pageView_->setPixmap(QPixmap::fromImage(image));
    // The scroll area takes its scroll range from the label's size, so the label must grow or
    // shrink with the image at each zoom and paper size.
    pageView_->resize(image.size());
  } catch (ETolvaException& e) {
    e.LogError();
    e.ShowError();
  }
  // The page may have been reached by key or by code, so the thumbnail is marked to match. Without
  // the blocker the list would report the new row and the page would be drawn a second time.
  if (thumbnails_->currentRow() != page_) {
    const QSignalBlocker block(thumbnails_);
    thumbnails_->setCurrentRow(page_);
  }
  statusText_->setText(UTF8ToStr(reporting::PageProgressText(builder_.ExportOptions, page_ + 1, PageCount())));
}

// The way to change the zoom for slider and Fit alike. The value is clamped before it is stored,
// and the slider is set with its signals blocked so that it does not call back in here; then the
// current page is drawn again.
void TPreviewForm::SetZoom(int percent) {
  zoom_ = std::clamp(percent, kMinZoom, kMaxZoom);
  {
    const QSignalBlocker block(zoomBar_);
    zoomBar_->setValue(zoom_);
  }
  ShowPage(page_);
}

// Measures the current page, so in a document with mixed paper the result suits that page and the
// zoom then holds for the others. For a page of 595 x 842 points, about 793 x 1123 pixels at 100
// %, and room of 800 x 600, the width gives 101 % and the height 53 %; the whole page takes the
// smaller, 53 %.
void TPreviewForm::Fit(int how) {
  if (!pages_ || pages_->pageCount() == 0) return;
  const workbook::PaperSize paper = pages_->paperOf(page_);
  // A few pixels are kept free on both axes, so that a fitted page does not fill the viewport to
  // its very edge.
  const QSize room = scroll_->viewport()->size() - QSize(8, 8);
  const double width = paper.width * kScreenDpi / 72.0;
  const double height = paper.height * kScreenDpi / 72.0;
  const double byWidth = room.width() / width, byHeight = room.height() / height;
  const double factor = how == 1 ? byWidth : how == 2 ? byHeight : std::min(byWidth, byHeight);
  SetZoom(static_cast<int>(std::lround(factor * 100)));
}

// The choice is stored in the workbook itself as its active sheet, and ShowDocument reads it back
// from there. Row -1, no current row, is ignored, and so is any change while all sheets are shown.
void TPreviewForm::SheetClicked(int row) {
  if (row < 0 || chck_allsheets_->isChecked()) return;
  builder_.GetOutputWorkbook().setActiveSheet(row + 1);
  ShowDocument();
}

// Qt has already flipped the button when this runs, so a refusal must set it back to !on. A
// missing logo file is explained to the user; a click while busy_ is undone without a word.
// Otherwise the header changes in the workbook, and the pages are laid out again to show it.
void TPreviewForm::LogoClicked(bool on) {
  if (busy_ || builder_.LogoFile.empty()) {
    if (!busy_) ETolvaException(TError::Err_no_logo, {StrToUTF8(btn_logo_->text()), Text("btn_logo", "")}).ShowError();
    const QSignalBlocker block(btn_logo_);
    btn_logo_->setChecked(!on);
    return;
  }
  builder_.ShowHeaderLogo(on);
  ShowDocument();
}

void TPreviewForm::WatermarkClicked(bool on) {
  if (busy_ || builder_.WatermarkFile.empty()) {
    if (!busy_)
      ETolvaException(TError::Err_no_logo, {StrToUTF8(btn_watermark_->text()), Text("btn_watermark", "")}).ShowError();
    const QSignalBlocker block(btn_watermark_);
    btn_watermark_->setChecked(!on);
    return;
  }
  // No new layout follows, unlike with the logo. The watermark reaches an output through
  // prepareExportOptions, which reads builder_.UseWatermark when the export starts.
  builder_.SetUseWatermark(on);
}

void TPreviewForm::resizeEvent(QResizeEvent* event) {
  TAdvToolBarFormPatched::resizeEvent(event);
}

// A key gets here when the focused child widget has not used it up itself. The page keys need no
// bounds check because ShowPage clamps. Ctrl+F1 breaks out of the switch and goes to the base
// class with the keys not handled here.
void TPreviewForm::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape: close(); return;
    case Qt::Key_PageDown: ShowPage(page_ + 1); return;
    case Qt::Key_PageUp: ShowPage(page_ - 1); return;
    case Qt::Key_F1:
      if (event->modifiers() & Qt::ControlModifier) break;
      ShowHelp(this, HelpContext());
      return;
    default: break;
  }
  TAdvToolBarFormPatched::keyPressEvent(event);
}

// --- Exports

TPreviewOutput TPreviewForm::GetReportTypefromFileName(const std::string& fileName) {
  const std::string ext = std::filesystem::path(fileName).extension().string();
  if (ext == ".xlsx") return TPreviewOutput::pfExcel;
  if (ext == ".pdf") return TPreviewOutput::pfPdf;
  if (ext == ".xml") return TPreviewOutput::pfXML;
  if (ext == ".json") return TPreviewOutput::pfJson;
  if (ext == ".txt") return TPreviewOutput::pfTxt;
  // Whatever matches none of the endings above, a name without an extension included, counts as
  // HTML. Only the last part is looked at: "a.b.xlsx" is an Excel file.
  return TPreviewOutput::pfHTML;
}

// Checks and prepares an export to files: the folder, the name, then target_, resultText_ and
// options_. On true, exportRunning_ is already set and the caller must start a thread, because
// FinalFeedback is what clears it. On false nothing was marked as running and the user has seen a
// message or has cancelled.
bool TPreviewForm::beforeReport(const std::string& extension) {
  if (exportRunning_) {
    ETolvaException(TError::Err_report_progress).ShowError();
    return false;
  }
  // The code below and the two Prepare methods join folder and name by plain concatenation, so the
  // slash has to be there.
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
  resultText_.clear();
  std::error_code error;
  // The error code keeps this call from throwing. Its value is not looked at: the is_directory
  // test below decides, and it also covers a folder that existed before.
  std::filesystem::create_directories(folder_, error);
  if (folder_.empty() || !std::filesystem::is_directory(folder_)) {
    ETolvaException(TError::Err_Directory, {folder_, "beforeReport: Force Directory"}).ShowError();
    edt_path_->setFocus();
    return false;
  }
  // The name comes from the field, else from the builder, else from a new unique id, so it is not
  // left empty. Invalid characters are replaced afterwards, which covers all three sources.
  std::string name = StrToUTF8(edt_file_->text().trimmed());
  if (name.empty()) name = builder_.OutputFileName;
  if (name.empty()) name = NewGUIDText();
  name = ReplaceInvalidFileChars(name, '_');
  // The flags below are raised only after this succeeds. A refused or cancelled export therefore
  // leaves exportRunning_ as it was, and the next click is not turned away.
  if (!(btn_sfile_->isChecked() ? PrepareSheetFiles(name, extension) : PrepareOneFile(name, extension))) return false;
  exportRunning_ = true;
  // An earlier print leaves this true, and FinalFeedback would then hide the open button for a
  // file export.
  printing_ = false;
  resultPanel_->hide();
  progress_->show();
  return true;
}

// Tests the path of each sheet before any result field is set, so one locked file stops the export
// before it begins. With the name "Plan", a sheet "Data" and ".pdf" the path tested ends in "Plan
// Data.pdf". Existing files bring no question here, unlike in PrepareOneFile.
bool TPreviewForm::PrepareSheetFiles(const std::string& name, const std::string& extension) {
  workbook::Workbook& book = builder_.GetOutputWorkbook();
  const std::string prefix = name + " ";
  for (int s = 1; s <= book.sheetCount(); ++s) {
    const std::string path = folder_ + prefix + ReplaceInvalidFileChars(book.sheet(s).name(), '_') + extension;
    if (!CanOpenExclusive(path)) {
      ETolvaException(TError::Err_File_used, {path, "beforeReport: Delete File"}).ShowError();
      return false;
    }
  }
  target_ = folder_;
  resultText_ = Text("filemsg", "Soubory byly uloženy #");
  // There is no single file to name, so the placeholder is dropped from the message.
  if (const std::size_t at = resultText_.find('#'); at != std::string::npos) resultText_.erase(at, 1);
  prepareExportOptions(folder_ + name + extension);
  // Must follow prepareExportOptions, which resets the options and clears this prefix.
  options_.sheetFilePrefix = prefix;
  return true;
}

// Settles the one output file. If it exists, Yes takes the proposed free name, No goes on with the
// existing file's name, and Cancel ends the export before anything is written.
bool TPreviewForm::PrepareOneFile(const std::string& name, const std::string& extension) {
  std::string file = name + extension;
  if (std::filesystem::exists(folder_ + file)) {
    // A second export of the same document keeps the first: a free "(n)" name is offered.
    const std::string proposed = NumberedFileName(folder_, file, 1);
    const int answer = ShowNumberedMessage(5, {TVariant(file), TVariant(proposed)}, {mrYes, mrNo, mrCancel}, this,
                                           "Soubor " + file + " již existuje. Uložit jako " + proposed + "?", mrYes);
    if (answer == mrCancel) return false;
    if (answer == mrYes || answer == mrVerified) {
      file = proposed;
      // The field is updated only if it held a name; an empty one goes on meaning "use the
      // builder's name". The stem is stored because the extension is added at export: for "Plan
      // (1).pdf" the field gets "Plan (1)".
      if (!edt_file_->text().trimmed().isEmpty())
        edt_file_->setText(UTF8ToStr(std::filesystem::path(proposed).stem().string()));
    }
  }
  if (!CanOpenExclusive(folder_ + file)) {
    ETolvaException(TError::Err_File_used, {folder_ + file, "beforeReport: Delete File"}).ShowError();
    return false;
  }
  target_ = folder_ + file;
  resultText_ = Text("filemsg", "Soubor # byl uložen");
  if (const std::size_t at = resultText_.find('#'); at != std::string::npos) resultText_.replace(at, 1, file);
  resultText_ += " [" + target_ + "]";
  prepareExportOptions(target_);
  return true;
}

// Starts from a fresh copy of the builder's options, so nothing set for the last export carries
// over. Values that belong to one kind of export must be set after this call. A switched-off logo
// or watermark is passed on as an empty path.
void TPreviewForm::prepareExportOptions(const std::string& fileName) {
  options_ = builder_.ExportOptions;
  options_.fileName = fileName;
  options_.sheetFilePrefix.clear();
  options_.filePlaceholders.clear();
  options_.cancelMessage = Text("cancelmsg", "Export byl přerušen.");
  options_.title = builder_.Title;
  options_.subtitle = builder_.Subtitle;
  options_.oneFilePerSheet = btn_sfile_->isChecked();
  options_.watermarkFile = builder_.UseWatermark ? builder_.WatermarkFile : std::string();
  options_.logoFile = btn_logo_->isChecked() ? builder_.LogoFile : std::string();
}

// Gives the worker threads a way to call back into the window. The queued call runs in the
// window's own thread, which is why ProgressFeedback and FinalFeedback may touch widgets.
reporting::TDispatcher TPreviewForm::Dispatcher() {
  // The thread ends before this window is freed; an event left queued for a freed window is dropped.
  return [this](std::function<void()> call) { QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection); };
}

void TPreviewForm::StartThread(std::unique_ptr<reporting::TProgressThread> thread) {
  // Stored before it is started, so that CancelExport and the destructor can reach the thread as
  // soon as it runs.
  thread_ = std::move(thread);
  thread_->Start();
}

// Two flags guard this. busy_ covers the preparation, where a message box lets the event loop run
// and a second click could come in; exportRunning_ covers the thread's work, from beforeReport to
// FinalFeedback.
void TPreviewForm::ExportAs(TPreviewOutput kind) {
  if (busy_) return;
  if (kind == TPreviewOutput::pfPrinter) {
    PrinterClicked();
    return;
  }
  busy_ = true;
  if (!beforeReport(reporting::OutputExtension(kind))) {
    busy_ = false;
    return;
  }
  // Set after beforeReport has agreed, because until then kind_ still describes the finished
  // export whose open button may be on the screen.
  kind_ = kind;
  thread_.reset();
  // The export writes its own copy: the shown document and its "#file#" cells stay as they are.
  std::shared_ptr<workbook::Workbook> copy = reporting::CopyWorkbook(builder_.GetOutputWorkbook());
  options_ = reporting::FillFilePlaceholders(*copy, options_);
  auto final = [this](bool ok, const std::string& message) { FinalFeedback(ok, message); };
  auto progress = [this](int percent, const std::string& text) { ProgressFeedback(percent, text); };
  switch (kind) {
    case TPreviewOutput::pfPdf:
      StartThread(std::make_unique<reporting::TPdfThread>(copy, options_, final, progress, Dispatcher()));
      break;
    case TPreviewOutput::pfHTML:
      StartThread(std::make_unique<reporting::THTMLThread>(copy, options_, final, progress, Dispatcher()));
      break;
    // Excel, XML, JSON and text share this thread. The kind is not handed over; what differs
    // between them is the extension at the end of options_.fileName, which came from
    // OutputExtension(kind).
    default:
      StartThread(std::make_unique<reporting::TExcelThread>(copy, options_, final, progress, Dispatcher()));
  }
  busy_ = false;
}

void TPreviewForm::PrinterClicked() {
  if (busy_) return;
  if (exportRunning_) {
    ETolvaException(TError::Err_report_progress).ShowError();
    return;
  }
  // Run with open(): the dialog is this window's child and goes with it; the
  // printer it fills lives as long as this window.
  printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  auto* dialog = new QPrintDialog(printer_.get(), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  const int sheets = builder_.GetOutputWorkbook().sheetCount();
  // The dialog's page range is used to count sheets here: with 3 sheets it offers 1 to 3, and
  // PrintChosen passes the numbers on as the first and last sheet.
  dialog->setMinMax(1, sheets);
  dialog->setFromTo(1, sheets);
  dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
  connect(dialog, &QDialog::finished, this, [this](int result) {
    if (result == QDialog::Accepted) PrintChosen(*printer_);
  });
  dialog->open();
}

void TPreviewForm::PrintChosen(const QPrinter& printer) {
  reporting::TPrinterTarget target;
  // The user may pick printing to a PDF file in the dialog. Then the target is that file and no
  // printer name is set.
  if (printer.outputFormat() == QPrinter::PdfFormat)
    target.outputFile = StrToUTF8(printer.outputFileName());
  else
    target.printerName = StrToUTF8(printer.printerName());
  target.copies = printer.copyCount();
  const bool range = printer.printRange() == QPrinter::PageRange;
  // A chosen range of 2 to 3 passes 2 and 3; with no range chosen, 1 and -1 stand for the whole
  // document.
  PrintTo(target, range ? printer.fromPage() : 1, range ? printer.toPage() : -1);
}

void TPreviewForm::PrintTo(const reporting::TPrinterTarget& target, int firstSheet, int lastSheet) {
  // Checked here as well as in PrinterClicked, since the dialog is opened without blocking and the
  // event loop has run between that check and this call.
  if (exportRunning_) {
    ETolvaException(TError::Err_report_progress).ShowError();
    return;
  }
  exportRunning_ = true;
  printing_ = true;
  // Printing skips beforeReport, as it needs no folder or file name; the options get an empty name
  // and the flags are set by hand above.
  prepareExportOptions({});
  resultText_ = Text("prnmsg", "Dokument byl odeslán na tiskárnu.");
  target_.clear();
  kind_ = TPreviewOutput::pfPrinter;
  resultPanel_->hide();
  progress_->show();
  thread_.reset();
  std::shared_ptr<workbook::Workbook> copy = reporting::CopyWorkbook(builder_.GetOutputWorkbook());
  options_ = reporting::FillFilePlaceholders(*copy, options_);
  StartThread(std::make_unique<reporting::TPrintingThread>(
      copy, lastSheet, firstSheet, target, options_,
      [this](bool ok, const std::string& message) { FinalFeedback(ok, message); },
      [this](int percent, const std::string& text) { ProgressFeedback(percent, text); }, Dispatcher()));
}

// Just asks the thread to stop. exportRunning_ stays set until the thread's final callback reaches
// FinalFeedback, so a new export is refused until then.
void TPreviewForm::CancelExport() {
  if (thread_) thread_->Cancel();
}

void TPreviewForm::ProgressFeedback(int percent, const std::string& text) {
  progress_->setValue(percent);
  statusText_->setText(UTF8ToStr(text));
}

// The common end of exports and prints, called through the dispatcher. It shows the prepared
// resultText_ on success and the thread's message on failure, and frees the window for the next
// export.
void TPreviewForm::FinalFeedback(bool success, const std::string& message) {
  progress_->setValue(0);
  progress_->hide();
  statusText_->clear();
  std::string shown = success ? resultText_ : message;
  if (!success) statusText_->setText(UTF8ToStr(message));
  // A workbook read from a file may hold what the writer cannot give back: the user hears what.
  const auto& leftOut = builder_.GetOutputWorkbook().leftOutOnWrite();
  // The warning concerns saved Excel files alone: other kinds, prints and failed exports skip it.
  // Two names are joined as "a, b" and put in place of the "#".
  if (success && kind_ == TPreviewOutput::pfExcel && !printing_ && !leftOut.empty()) {
    std::string names;
    for (const std::string& name : leftOut) names += (names.empty() ? "" : ", ") + name;
    std::string warning = Text("leftoutmsg", "Uložený soubor neobsahuje, čemu program nerozumí: #");
    if (const std::size_t at = warning.find('#'); at != std::string::npos) warning.replace(at, 1, names);
    statusText_->setText(UTF8ToStr(warning));
    shown += " " + warning;
  }
  const QFontMetrics metrics(resultLabel_->font());
  // Width left for the text beside the buttons, with a floor of 100 pixels for a narrow panel. A
  // panel of 800 and a button of 90 leave 626. The tooltip below keeps the full text when the
  // label is shortened.
  const int room = std::max(100, resultPanel_->width() - btn_openfile_->sizeHint().width() - 84);
  resultLabel_->setText(metrics.elidedText(UTF8ToStr(shown), Qt::ElideRight, room));
  resultLabel_->setToolTip(UTF8ToStr(shown));
  btn_openfile_->setVisible(success && !printing_);
  // Cleared before exportFinished is emitted, so a slot on that signal can start the next export
  // at once.
  exportRunning_ = false;
  resultPanel_->show();
  resultPanel_->raise();
  emit exportFinished(success, UTF8ToStr(message));
}

void TPreviewForm::OpenFileClicked() {
  // For XML, JSON and one file per sheet the folder is opened instead of a single file. The last
  // test reads options_, not the button, so clicking the switch after the export does not change
  // the answer.
  const bool folder = kind_ == TPreviewOutput::pfXML || kind_ == TPreviewOutput::pfJson || options_.oneFilePerSheet;
  WindowServices().OpenFile(folder ? folder_ : target_);
}

void TPreviewForm::ShowPreview(QWidget* owner, reporting::TPreview& builder) {
  TFormPtr<TPreviewForm> form = MakeForm<TPreviewForm>(owner, builder);
  RunModal(form);
}

// --- Editing in a spreadsheet program

void TPreviewForm::SetEditable(bool editable) { btn_edtreportp_->setVisible(editable); }

// Call this before the first click on the edit button. EditInSpreadsheet hands both values over
// when it creates the watcher; a later restart passes just the workbook.
void TPreviewForm::SetEditTarget(reporting::TFileOpener opener, std::string folder) {
  editOpener_ = std::move(opener);
  editFolder_ = std::move(folder);
}

// Starts the watcher on the first click and restarts the same one on later clicks. messages_ has
// to exist first, because the watcher is given its handle to report to.
void TPreviewForm::EditInSpreadsheet() {
  if (busy_) return;
  busy_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    if (!messages_)
      messages_ = std::make_unique<TMessageWindow>([this](TWindowMessage& message) { OnExcelChange(message); });
    if (!watcher_)
      watcher_ = std::make_unique<reporting::TTolvaPreviewFolderThread>(messages_->Handle(), builder_.OutputWorkbook(),
                                                                         editOpener_, editFolder_);
    else
      watcher_->Restart(builder_.OutputWorkbook());
  } catch (const std::exception& e) {
    TTolvaLog::Write(TLogLevel::Error, "TPreviewForm.EditInSpreadsheet", e.what());
  }
  QApplication::restoreOverrideCursor();
  busy_ = false;
  // Covers both ways to fail: an exception, logged above, that may leave no watcher at all, and a
  // watcher that did not become active. The user gets one message for either.
  if (!watcher_ || !watcher_->IsActive()) {
    ETolvaException error(TError::Err_OLE_Excel, {editFolder_.empty() ? reporting::TTolvaPreviewFolderThread::WorkingFolder()
                                                                       : editFolder_});
    error.LogError();
    error.ShowError();
  }
}

void TPreviewForm::OnExcelChange(TWindowMessage& message) {
  TThreadProgressInfo info;
  ReadProgressMessage(message, info);
  // Copied out because the timer's function runs 300 ms later, when info no longer exists.
  const std::uint8_t event = info.Event;
  if (event == 5) {
    // No program took the working file: say so, with the file to open by hand.
    if (watcher_) watcher_->Deactivate();  // the next click tries again
    ETolvaException error(TError::Err_OLE_Excel, {info.Caption});
    error.LogError();
    error.ShowError();
    return;
  }
  // The program may still hold the file for a moment after its save.
  QTimer::singleShot(300, this, [this, event] {
    // Looked up again when the timer fires rather than captured, so the function works with the
    // watcher as it is then. Event 3 leads to a reload, event 4 to the removal of the working
    // file.
    if (!watcher_) return;
    // The path is the watcher's own, never the message's.
    const std::string file = watcher_->FilePath();
    if (event == 3) {
      ReloadEditedFile();
    } else if (event == 4) {
      // With the error code a file that is already gone or cannot be removed raises no exception
      // out of the timer's function.
      std::error_code ignored;
      std::filesystem::remove(file, ignored);
    }
  });
}

// Reads the working file beside a progress window and then swaps it in for the shown document.
// Events can arrive during the read, so this method may be entered again before it ends; the two
// flags handle that.
void TPreviewForm::ReloadEditedFile() {
  // One read at a time: a save during a read is read once this one ends.
  if (reloading_) {
    // A flag, not a counter: three saves during one read lead to one more read, which picks up the
    // latest state of the file.
    reloadAgain_ = true;
    return;
  }
  reloading_ = true;
  // The path is the watcher's own, never the message's.
  const std::string path = watcher_->FilePath();
  // Filled by the task below. It stays empty if the read fails, so it may be used only after
  // answer.failure has been checked.
  std::optional<workbook::Workbook> edited;
  const TTaskAnswer answer = RunWithProgress(
      this, Text("report", "Sestava") + ": " + builder_.Title, std::filesystem::path(path).filename().string(),
      [&edited, path](TTaskSteps& steps) {
        edited = workbook::readXlsxFile(path, {}, [&steps](int done, int total) { return steps.Step(done, total); });
      });
  // The window is gone at this point, so no member may be touched, not even to clear reloading_.
  if (answer.end == TTaskEnd::CallerGone) return;
  reloading_ = false;
  if (answer.end == TTaskEnd::Cancelled) {
    // Cancelling also drops the save that was waiting; otherwise the read the user has just
    // stopped would be repeated after the next one.
    reloadAgain_ = false;
    ShowTaskDialog(Text("reloadcancelmsg", "Načítání upraveného souboru bylo přerušeno, náhled se nezměnil."), {},
                   {mrOk}, this);
    return;
  }
  try {
    // The reader's exception is raised again here so that it meets the same handlers as errors
    // from the swap, and before edited is used. The shown document is then still the old one.
    if (answer.failure) std::rethrow_exception(answer.failure);
    // Exports run on copies: replacing the shown document races none of them.
    builder_.GetOutputWorkbook() = std::move(*edited);
    // The spreadsheet program may drop the header picture: the Logo button says what is shown.
    if (!builder_.LogoFile.empty()) builder_.ShowHeaderLogo(btn_logo_->isChecked());
    // pages_ was built from the replaced content and must be made again.
    ShowDocument();
  } catch (ETolvaException& e) {
    e.LogError();
    e.ShowError();
  } catch (const std::exception& e) {
    ETolvaException error(TError::Err_OLE_Excel, {path, e.what()});
    error.LogError();
    error.ShowError();
  }
  // Reached after a failed read too, so a later complete save can still be picked up. The flag is
  // cleared before the call, and reloading_ is already false, so the new read starts and does not
  // repeat itself.
  if (reloadAgain_) {
    reloadAgain_ = false;
    ReloadEditedFile();
  }
}
