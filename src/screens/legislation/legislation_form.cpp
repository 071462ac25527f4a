/*
 * Shows the register's laws as a filtered list and opens each chosen law in a browser page of its
 * own, with history, content menu, printing and PDF export. The constructor builds the strip,
 * menus and documents panel before MainTabChange first switches between list and documents.
 * OpenDocument adds or finds a page; page tabs, keys and menus then act on ShownPage, and
 * UpdateNavButtons follows changes. The list pages_ runs parallel to the page tabs, so adding,
 * moving and closing must keep both in the same order. Printing and dialogs wait in place, so
 * guarded pointers are tested afterwards.
 */
#include "screens/legislation/legislation_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QClipboard>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <boost/json.hpp>

#include "foundation/files_folders.h"
#include "foundation/log.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "htmlpdf/html_to_pdf.h"
#include "records/lookup_texts.h"
#include "records/row_fields.h"
#include "screens/export/file_export_form.h"
#include "screens/legislation/law_page_print.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/office_controls.h"
#include "ui/editor/edit_setup.h"
#include "ui/dialogs/modal_run.h"
#include "ui/form_ptr.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_view.h"
#include "ui/lists/lookup_list.h"
#include "ui/measure_helpers.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

namespace {

// Room of the list's filter edits and of the browser's buttons, in characters.
constexpr int kLawFilterChars = 31;
constexpr int kLawButtonChars = 8;

// JSON lists of row IDs that the two filters start with, until the user picks others.
constexpr const char* kLawTypePreset = "[1,2,3,5,6,7,8,9,10]";
constexpr const char* kLawPartPreset = "[1,2,3,4,5,6,7,9,10,11,12,14,17,20,21]";
// Tags of the page menu's commands start here; smaller tags are positions in pages_.
constexpr int kPagePopupBase = 1000;

// A menu text shows "&" as itself, not as a mnemonic; markup of the page is dropped.
QString LawMenuText(const std::string& caption) {
  QString text = QString::fromStdString(caption);
  // Tags go before the entities are read, so an escaped "&lt;b&gt;" survives as the visible text
  // "<b>".
  text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
  text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
  text.replace(QLatin1String("&lt;"), QLatin1String("<"));
  text.replace(QLatin1String("&gt;"), QLatin1String(">"));
  text.replace(QLatin1String("&quot;"), QLatin1String("\""));
  text.replace(QLatin1String("&#39;"), QLatin1String("'"));
  // The ampersand comes last: "&amp;lt;" must end as "&lt;", while an earlier replacement would
  // turn it into "<".
  text.replace(QLatin1String("&amp;"), QLatin1String("&"));
  return text.simplified().replace(QLatin1Char('&'), QLatin1String("&&"));
}

QStringList LawJsonTexts(const std::string& text) {
  QStringList out;
  boost::system::error_code ec;
  // With an error code the parser reports bad input instead of throwing. Bad input, or anything
  // but an array, gives an empty list.
  const boost::json::value v = boost::json::parse(text, ec);
  if (ec || !v.is_array()) return out;
  // Items that are not strings become empty texts instead of being left out, so positions still
  // agree between two lists read side by side.
  for (const auto& item : v.as_array())
    out << (item.is_string() ? QString::fromUtf8(item.as_string().data(), static_cast<int>(item.as_string().size()))
                             : QString());
  return out;
}

}  // namespace

TvtLegislativaForm::TvtLegislativaForm(QWidget* owner, TAllData& registry, TBasicData* table,
                                       TLegitWebbrowser::TLawFileReader reader, std::string reportFolder,
                                       TLegitWebbrowser::TWebPageFetcher fetcher)
    : TvtEditForm(owner, table, nullptr, 0, eoHistory | eoNoEditStrip),
      registry_(registry),
      table_(table),
      reader_(std::move(reader)),
      fetcher_(std::move(fetcher)),
      reportFolder_(std::move(reportFolder)) {
  setObjectName(QStringLiteral("vtLegislativaForm"));
  // When the base form could not be built, nothing below runs and the members made there stay
  // unset.
  if (!CreateOK()) return;
  SetHelpContext(1000);
  SetCloseOnly(true);
  SetCheckMode(false);
  BuildTabSet({QString::fromStdString(LegText("popup_leg", "t2"))}, [this](int tab) { MainTabChange(tab); });
  // Stands in when the translated texts give fewer than two tabs; the code relies on tab 0 being
  // the list and tab 1 the documents.
  if (MainTabs() && MainTabs()->count() < 2) {
    MainTabs()->addTab(QStringLiteral("Seznam předpisů"));
    MainTabs()->addTab(QStringLiteral("Dokumenty"));
  }
  BuildStrip();
  BuildMenus();
  BuildDocumentsPanel();
  connect(Tree(), &QAbstractItemView::doubleClicked, this, [this] { OpenDocument(Binder()->FocusedID()); });
  Tree()->installEventFilter(this);
  ApplyFilters();
  // Must come after the three Build calls, since it uses the navigation panel, the filters and the
  // documents panel without testing them.
  MainTabChange(0);
  resize(SizeInFontUnits(*this, 62, 49));
}

TvtLegislativaForm::~TvtLegislativaForm() = default;

// The history and content menu of the navigation buttons and the page's own menu.
void TvtLegislativaForm::BuildMenus() {
  navMenu_ = new QMenu(this);
  navMenu_->setObjectName(QStringLiteral("navMenu"));
  // The history and content buttons share the menu: the one held down fills it.
  connect(navMenu_, &QMenu::aboutToShow, this, [this] {
    auto* content = navPanel_->findChild<QToolButton*>(QStringLiteral("btn_content"));
    if (content && content->isDown()) ContentDropDown();
    else HistoryDropDown();
  });
  connect(navMenu_, &QMenu::triggered, this, [this](QAction* item) {
    if (TLegitWebbrowser* page = ShownPage(); page && !item->isChecked()) page->GoTo(item->data().toString().toStdString());
  });
  pagePopup_ = new QMenu(this);
  pagePopup_->setObjectName(QStringLiteral("popup_leg"));
  connect(pagePopup_, &QMenu::triggered, this, [this](QAction* item) { PagePopupClick(item->data().toInt()); });
}

// The documents' tabs and browsers, in place of the list.
void TvtLegislativaForm::BuildDocumentsPanel() {
  docs_ = new QWidget(this);
  docs_->setObjectName(QStringLiteral("pnl_documents"));
  auto* docsLayout = new QVBoxLayout(docs_);
  docsLayout->setContentsMargins(0, 0, 0, 0);
  docsLayout->setSpacing(0);
  auto* tabs = new TOfficeTabSet(docs_);
  pageTabs_ = tabs;
  pageTabs_->setObjectName(QStringLiteral("PageTabs"));
  pageTabs_->setTabsClosable(true);
  pageTabs_->setMovable(true);
  pageTabs_->setUsesScrollButtons(true);
  pageTabs_->setExpanding(false);
  pageTabs_->setDrawBase(false);
  host_ = new QStackedWidget(docs_);
  host_->setObjectName(QStringLiteral("pnl_browsers"));
  host_->setStyleSheet(QStringLiteral("#pnl_browsers{background:white;}"));
  docsLayout->addWidget(pageTabs_);
  docsLayout->addWidget(host_, 1);
  // The pages take the place of the list.
  QWidget* listGroup = findChild<QWidget*>(QStringLiteral("gb_vt"));
  // The panel goes right behind the list's group. Only one of the two is visible at a time, so it
  // fills the same room. Without the group it goes before the layout's last item.
  const int listAt = listGroup ? FormLayout()->indexOf(listGroup) : -1;
  FormLayout()->insertWidget(listAt >= 0 ? listAt + 1 : FormLayout()->count() - 1, docs_, 1);
  connect(pageTabs_, &QTabBar::tabCloseRequested, this, [this](int tab) { PageTabClose(tab); });
  connect(pageTabs_, &QTabBar::currentChanged, this, [this](int tab) { SwitchToPage(tab); });
  // Dragging a tab must move its page too, because tab numbers index pages_. Moving 0 to 2 turns
  // A, B, C into B, C, A.
  connect(pageTabs_, &QTabBar::tabMoved, this, [this](int from, int to) {
    auto page = pages_[static_cast<std::size_t>(from)];
    pages_.erase(pages_.begin() + from);
    pages_.insert(pages_.begin() + to, page);
  });
}

std::string TvtLegislativaForm::LegText(const char* key, const char* column) const {
  return TranslatorFieldText(&registry_, key, column);
}

QTabBar* TvtLegislativaForm::MainTabs() const { return OfficeTabSet(); }

void TvtLegislativaForm::BuildStrip() {
  auto* strip = new QWidget(this);
  strip->setObjectName(QStringLiteral("pnl_legstrip"));
  auto* stripLayout = new QHBoxLayout(strip);
  stripLayout->setContentsMargins(16, 6, 16, 6);
  filterPanel_ = new QWidget(strip);
  filterPanel_->setObjectName(QStringLiteral("pnl_filter"));
  auto* grid = new QGridLayout(filterPanel_);
  grid->setContentsMargins(0, 0, 0, 0);
  edt_typ_ = AddLawFilter(grid, "edt_typ", "typ", ldLegislativaTyp, kLawTypePreset, 0);
  edt_part_ = AddLawFilter(grid, "edt_part", "part", ldLegislativaPart, kLawPartPreset, 1);
  stripLayout->addWidget(filterPanel_);

  BuildNavPanel(strip);
  stripLayout->addWidget(navPanel_, 1);
  // The strip sits directly below the main tabs, or at the very top when there are none.
  FormLayout()->insertWidget(MainTabs() ? FormLayout()->indexOf(MainTabs()) + 1 : 0, strip);
}

// A filter of the list: a pick edit over its lookup table, captioned by the column's caption.
TEditBtn* TvtLegislativaForm::AddLawFilter(QGridLayout* grid, const char* name, const char* field, LoadData lookup,
                                           const char* preset, int row) {
  auto* edit = new TEditBtn(filterPanel_);
  edit->setObjectName(QLatin1String(name));
  SetupEditBtn(edit, ekPick, 0);
  // The text is only a readable form of the chosen IDs, so it can't be typed. The IDs themselves
  // are in the Value of the edit's registry entry, which ApplyFilters reads.
  edit->Edit()->setReadOnly(true);
  edit->setMinimumWidth(kLawFilterChars * edit->fontMetrics().averageCharWidth());
  TControlData* entry = AllControls().GetObject(edit);
  entry->SetFieldName(field);
  entry->LookupTable = lookup;
  entry->Value = preset;
  edit->setText(QString::fromStdString(ResolveIdListText(registry_, preset, "t", lookup, "")));
  connect(edit, &TEditBtn::ButtonClicked, this, [this, edit, lookup] {
    OpenLookupList(edit);
    // The entry is read again after the lookup list, so the text and the filter both follow the
    // Value as it is then.
    TControlData* picked = AllControls().GetObject(edit);
    edit->setText(QString::fromStdString(ResolveIdListText(registry_, picked->Value, "t", lookup, "")));
    ApplyFilters();
  });
  std::string caption;
  for (const TColumnInfo& c : table_->ColumnsInfo())
    if (c.FieldName == field) caption = c.Caption;
  // A field without a caption in the table shows its own name.
  auto* label = new QLabel(QString::fromStdString(caption.empty() ? std::string(field) : caption), filterPanel_);
  label->setObjectName(QStringLiteral("lbl_") + QLatin1String(field));
  label->setBuddy(edit->Edit());
  grid->addWidget(label, row, 0);
  grid->addWidget(edit, row, 1);
  return edit;
}

// The browser's buttons: back, forward, refresh, history, contents and export.
void TvtLegislativaForm::BuildNavPanel(QWidget* strip) {
  navPanel_ = new QWidget(strip);
  navPanel_->setObjectName(QStringLiteral("pnl_nav"));
  auto* nav = new QHBoxLayout(navPanel_);
  nav->setContentsMargins(0, 0, 0, 0);
  // These names are object names, translation keys and, for some, the command given to
  // NavButtonClick. The literals last for the whole program, so the handler below may keep the
  // bare pointer.
  for (const char* name : {"btn_back", "btn_forward", "btn_refresh", "btn_history", "btn_content", "btn_exportlaw"}) {
    auto* button = new QToolButton(navPanel_);
    button->setObjectName(QLatin1String(name));
    const std::string caption = LegText(name, "t");
    button->setText(caption.empty() ? QLatin1String(name) : QString::fromStdString(caption));
    button->setToolTip(QString::fromStdString(LegText(name, "h")));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumWidth(kLawButtonChars * button->fontMetrics().averageCharWidth());
    nav->addWidget(button);
    const std::string_view n(name);
    if (n == "btn_history") {
      // A press opens the menu at once, so this button needs no click handler.
      button->setPopupMode(QToolButton::InstantPopup);
    } else if (n == "btn_content") {
      // Here the arrow opens the menu, while a click on the button itself goes to the top of the
      // page.
      button->setPopupMode(QToolButton::MenuButtonPopup);
      connect(button, &QToolButton::clicked, this, [this] {
        if (TLegitWebbrowser* page = ShownPage()) page->GoTo("top");
      });
    } else if (n == "btn_exportlaw") {
      connect(button, &QToolButton::clicked, this, [this] { ExportDocument(); });
    } else {
      connect(button, &QToolButton::clicked, this, [this, name] { NavButtonClick(name); });
    }
  }
  nav->addStretch(1);
}

void TvtLegislativaForm::MainTabChange(int tab) {
  // Every tab but 1 counts as the list.
  const bool list = tab != 1;
  // The history and content buttons share one menu, built as each opens.
  if (auto* history = navPanel_->findChild<QToolButton*>(QStringLiteral("btn_history"))) history->setMenu(navMenu_);
  if (auto* content = navPanel_->findChild<QToolButton*>(QStringLiteral("btn_content"))) content->setMenu(navMenu_);
  for (const char* name : {"gb_vt", "btn_export", "btn_exportfast"})
    if (auto* w = findChild<QWidget*>(QLatin1String(name))) w->setVisible(list);
  Tree()->setVisible(list);
  if (SearchEdit()) SearchEdit()->setVisible(list);
  filterPanel_->setVisible(list);
  navPanel_->setVisible(!list);
  docs_->setVisible(!list);
  // Setting the index can call this method again through the tab handler. The comparison ends
  // that, as the index then already equals tab.
  if (MainTabs() && MainTabs()->currentIndex() != tab) MainTabs()->setCurrentIndex(tab);
  if (list) Tree()->setFocus();
  else if (TLegitWebbrowser* page = ShownPage()) page->View()->setFocus();
  UpdateNavButtons();
}

// The result is also the page's tab number. Pages already destroyed are null in pages_ and are
// passed over; -1 means the row has no page.
int TvtLegislativaForm::PageOfRow(std::int64_t rowId) const {
  for (std::size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i] && pages_[i]->RowID() == rowId) return static_cast<int>(i);
  return -1;
}

void TvtLegislativaForm::OpenDocument(std::int64_t rowId) {
  if (rowId <= 0) return;
  MainTabChange(1);
  // A row that already has a page is not loaded again; its tab is selected.
  int tab = PageOfRow(rowId);
  if (tab < 0) {
    auto* page = new TLegitWebbrowser(host_, registry_, reader_, rowId, fetcher_);
    host_->addWidget(page);
    // The page must be in pages_ before its tab is added: the first tab becomes current at once,
    // and SwitchToPage then looks the page up by tab number.
    pages_.emplace_back(page);
    page->OnOpenLaw = [this](const std::string& id, bool& handled) { OpenLawLink(id, handled); };
    page->OnNavigated = [this, page](const std::string&) {
      // The tab is looked up each time, as it may have been moved or others closed since the page
      // was opened.
      const int at = PageOfRow(page->RowID());
      if (at >= 0) pageTabs_->setTabText(at, QString::fromStdString(page->Record().designation));
      UpdateNavButtons();
    };
    page->OnKey = [this](QKeyEvent* event) { return LegislationKeyDown(event, TKeySource::Browser); };
    connect(page->View(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { PagePopupPopup(at); });
    connect(page, &TLegitWebbrowser::documentComplete, this, [this] { UpdateNavButtons(); });
    tab = pageTabs_->addTab(QString::fromStdString(page->Record().designation));
    // A page that failed to load keeps its tab; the error is logged and shown.
    if (!page->Loaded()) {
      ETolvaException e(TError::Err_connection_server, {page->Record().designation});
      e.LogError();
      e.ShowError();
    }
  }
  pageTabs_->setCurrentIndex(tab);
  // Called directly as well, because setCurrentIndex sends no signal when the tab is already
  // current.
  SwitchToPage(tab);
}

void TvtLegislativaForm::SwitchToPage(int tab) {
  // The tab bar reports -1 when its last tab goes, and a page may have been destroyed; both leave
  // the display as it is.
  if (tab < 0 || tab >= static_cast<int>(pages_.size()) || !pages_[static_cast<std::size_t>(tab)]) return;
  TLegitWebbrowser* page = pages_[static_cast<std::size_t>(tab)];
  host_->setCurrentWidget(page);
  setWindowTitle(QString::fromStdString(page->Caption()));
  UpdateNavButtons();
}

// Null before the tab bar exists, when no tab is open, or when the page has been destroyed, so
// callers must test the result.
TLegitWebbrowser* TvtLegislativaForm::ShownPage() const {
  const int tab = pageTabs_ ? pageTabs_->currentIndex() : -1;
  return tab >= 0 && tab < static_cast<int>(pages_.size()) ? pages_[static_cast<std::size_t>(tab)].data() : nullptr;
}

void TvtLegislativaForm::PageTabClose(int tab) {
  if (tab < 0 || tab >= static_cast<int>(pages_.size())) return;
  QPointer<TLegitWebbrowser> page = pages_[static_cast<std::size_t>(tab)];
  // The page leaves pages_ before its tab goes. removeTab can report a new current tab, and
  // SwitchToPage must then find the shortened list already matching.
  pages_.erase(pages_.begin() + tab);
  pageTabs_->removeTab(tab);
  if (page) {
    host_->removeWidget(page);
    // Deleted later, not here, since the closing key may come from this page's own OnKey handler,
    // which is still running.
    page->deleteLater();
  }
  // With the last page closed the form returns to the list.
  if (pages_.empty()) MainTabChange(0);
  else SwitchToPage(pageTabs_->currentIndex());
}

void TvtLegislativaForm::UpdateNavButtons() {
  TLegitWebbrowser* page = ShownPage();
  // State 0 allows only forward, 2 only back, 1 both and 3 neither. A form without a page counts
  // as 3.
  const int state = page ? page->HistoryPosition() : 3;
  const auto enable = [this](const char* name, bool on) {
    if (auto* b = navPanel_->findChild<QWidget*>(QLatin1String(name))) {
      b->setEnabled(on);
      // A disabled button explains that no page is open. Back and forward keep their own hint,
      // because they may be off merely for lack of history.
      if (!on && std::string_view(name) != "btn_back" && std::string_view(name) != "btn_forward")
        b->setToolTip(QString::fromStdString(LegText("lawnopage", "t")));
      else
        b->setToolTip(QString::fromStdString(LegText(name, "h")));
    }
  };
  enable("btn_back", state == 1 || state == 2);
  enable("btn_forward", state == 0 || state == 1);
  for (const char* name : {"btn_refresh", "btn_history", "btn_content", "btn_exportlaw"}) enable(name, page != nullptr);
  if (page) {
    const int at = PageOfRow(page->RowID());
    if (at >= 0) pageTabs_->setTabText(at, QString::fromStdString(page->Record().designation));
  }
}

void TvtLegislativaForm::OpenLawLink(const std::string& idText, bool& handled) {
  for (std::size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i] && pages_[i]->Record().address == idText && pages_[i] != ShownPage()) {
      pageTabs_->setCurrentIndex(static_cast<int>(i));
      handled = true;
      return;
    }
}

void TvtLegislativaForm::NavButtonClick(const char* name) {
  TLegitWebbrowser* page = ShownPage();
  if (!page) return;
  const std::string_view n(name);
  if (n == "btn_refresh") page->RefreshPage();
  else page->GoBackForward(n == "btn_forward");
  UpdateNavButtons();
}

void TvtLegislativaForm::HistoryDropDown() {
  navMenu_->clear();
  TLegitWebbrowser* page = ShownPage();
  if (!page) return;
  const auto captions = BrowseHistoryCaptions(
      page->History(), [this](const std::string& url) { return LawNameOfUrl(registry_, url); },
      [this](const std::string& id) { return LawLidOfId(registry_, id); });
  const int position = page->History().Position();
  const std::string current =
      position >= 0 ? page->History().Entries()[static_cast<std::size_t>(position)] : std::string();
  for (const THistoryCaption& c : captions) {
    QAction* item = navMenu_->addAction(LawMenuText(c.caption));
    // The prefix tells a history entry from the content menu's links, which are stored without it.
    item->setData(QString::fromStdString("history-" + c.entry));
    item->setCheckable(true);
    // Marks by address, so an address that occurs twice in the history is checked at both places.
    item->setChecked(c.entry == current);
  }
}

void TvtLegislativaForm::ContentDropDown() {
  navMenu_->clear();
  TLegitWebbrowser* page = ShownPage();
  if (!page) return;
  std::vector<std::pair<int, QMenu*>> tops;
  std::vector<std::pair<int, QAction*>> topItems;
  // Top entries are collected in a first pass, so a sub-entry finds its parent even when it is
  // listed before it.
  for (const TWebMenuItem& item : page->Content()) {
    if (item.level != 0) continue;
    QAction* action = navMenu_->addAction(LawMenuText(item.caption));
    action->setData(QString::fromStdString(item.link));
    topItems.emplace_back(item.menuNumber, action);
  }
  for (const TWebMenuItem& item : page->Content()) {
    if (item.level == 0) continue;
    QAction* parent = nullptr;
    // If several top entries share a number, the last one gets the sub-entries. A sub-entry whose
    // number has no top entry is left out.
    for (const auto& [number, action] : topItems)
      if (number == item.menuNumber) parent = action;
    if (!parent) continue;
    QMenu* sub = parent->menu();
    if (!sub) {
      sub = new QMenu(navMenu_);
      parent->setMenu(sub);
      // The top entry opens its sub-entries; its own link goes.
      parent->setData(QString());
    }
    QAction* action = sub->addAction(LawMenuText(item.caption));
    action->setData(QString::fromStdString(item.link));
  }
}

void TvtLegislativaForm::ApplyFilters() {
  if (!Binder() || !edt_typ_) return;
  Tree()->setUpdatesEnabled(false);
  // All rows are shown again before the new choice hides some; otherwise rows hidden by the
  // previous choice would stay hidden. Repainting is off meanwhile, so the full list does not
  // flash up.
  SetRowsHidden(AllRowIds(*table_), false);
  const auto value = [](TEditBtn* e) { return AllControls().GetObject(e)->Value; };
  std::vector<std::int64_t> types = FilterIDs(value(edt_typ_)), parts = FilterIDs(value(edt_part_));
  SetRowsHidden(LawRowsHiddenBy(registry_, types, parts), true);
  Tree()->setUpdatesEnabled(true);
}

// True means the key was used and must go no further. It serves both the list's event filter and
// the pages, which pass their keys through OnKey.
bool TvtLegislativaForm::LegislationKeyDown(QKeyEvent* event, TKeySource source) {
  const Qt::KeyboardModifiers mods = event->modifiers();
  const int key = event->key();
  // Plain Tab is left alone for moving the focus. Shift+Tab goes to the previous main tab,
  // Ctrl+Tab to the next.
  if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && (mods & (Qt::ShiftModifier | Qt::ControlModifier)))) {
    const int step = (key == Qt::Key_Backtab || (mods & Qt::ShiftModifier)) ? -1 : 1;
    const int to = MainTabs()->currentIndex() + step;
    // The main tabs do not wrap round, and the documents tab can't be reached this way while no
    // page is open.
    if (to < 0 || to >= MainTabs()->count() || (to == 1 && pages_.empty())) return false;
    MainTabChange(to);
    return true;
  }
  const bool ctrl = mods & Qt::ControlModifier;
  const auto stepPage = [this](int by) {
    const int n = pageTabs_->count();
    if (n == 0) return;
    // Adding n keeps the left side from going negative: from tab 0 of 3, a step of -1 gives (0 - 1
    // + 3) % 3 = 2, the last tab.
    pageTabs_->setCurrentIndex((pageTabs_->currentIndex() + by + n) % n);
  };
  // Ctrl+Left selects the next page tab, Ctrl+Right the previous one.
  if (ctrl && key == Qt::Key_Left) return stepPage(1), pageTabs_->count() > 0;
  if (ctrl && key == Qt::Key_Right) return stepPage(-1), pageTabs_->count() > 0;
  // The keys below act on documents, so in the list they keep their usual meaning. A key coming
  // from a page needs no such test.
  if (source == TKeySource::Window && MainTabs()->currentIndex() != 1) return false;
  if (key == Qt::Key_Escape || (ctrl && key == Qt::Key_F4)) {
    PageTabClose(pageTabs_->currentIndex());
    return true;
  }
  if (ctrl && key == Qt::Key_1) {
    MainTabChange(0);
    return true;
  }
  return false;
}

bool TvtLegislativaForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter opens the focused row like a double click and is kept from the list's own handling.
    // Without a focused row it goes on to the tests below.
    if (watched == Tree() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        Binder()->FocusedID() > 0) {
      OpenDocument(Binder()->FocusedID());
      return true;
    }
    if (LegislationKeyDown(key, TKeySource::Window)) return true;
  }
  return TvtEditForm::eventFilter(watched, event);
}

void TvtLegislativaForm::PagePopupPopup(const QPoint& at) {
  pagePopup_->clear();
  // Two parallel lists: the caption and the shortcut key of an entry share the same position.
  const QStringList captions = LawJsonTexts(LegText("popup_leg", "v"));
  const QStringList keys = LawJsonTexts(LegText("popup_leg", "s"));
  TLegitWebbrowser* shown = ShownPage();
  for (int k = 0; k < captions.size(); ++k) {
    if (captions[k] == QLatin1String("-") || captions[k].isEmpty()) {
      pagePopup_->addSeparator();
      continue;
    }
    QAction* item = pagePopup_->addAction(captions[k]);
    // Separators use up a position too, so a tag depends on the entry's place in the translated
    // list. Moving or inserting texts there shifts the tags that PagePopupClick compares with.
    item->setData(kPagePopupBase + k);
    const QString key = k < keys.size() ? keys[k] : QString();
    // A single character is combined with Ctrl; of the longer names only F4 is known, and others
    // give no shortcut.
    if (key.size() == 1) item->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + key));
    else if (key == QLatin1String("F4")) item->setShortcut(QKeySequence(QStringLiteral("Ctrl+F4")));
  }
  pagePopup_->addSeparator();
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (!pages_[i]) continue;
    QAction* item = pagePopup_->addAction(LawMenuText(pages_[i]->Record().designation));
    // The position in pages_ is the tag, counted with destroyed pages included, so it still equals
    // the tab number.
    item->setData(static_cast<int>(i));
    item->setCheckable(true);
    item->setChecked(pages_[i] == shown);
  }
  pagePopup_->setToolTipsVisible(true);
  // The point arrives in the view's own coordinates, while a popup needs those of the screen.
  if (shown) pagePopup_->popup(shown->View()->mapToGlobal(at));
}

void TvtLegislativaForm::PagePopupClick(int tag) {
  TLegitWebbrowser* page = ShownPage();
  if (!page) return;
  switch (tag) {
    case 1000: page->View()->page()->triggerAction(QWebEnginePage::SelectAll); break;
    case 1001: page->View()->page()->triggerAction(QWebEnginePage::Copy); break;
    case 1003: {
      // Qt's dialogs get a handle too: should this window go during the run, the handle frees them.
      TFormPtr<QPrintDialog> dialog(new QPrintDialog(&Printer(), this));
      if (!RunModal(*dialog, this).Accepted()) break;
      // PrintLawView waits while events go on, so this window may be destroyed meanwhile. After
      // that no member may be touched, not even printing_.
      QPointer<TvtLegislativaForm> self(this);
      // While this is set, closeEvent refuses to close the window under the running print.
      printing_ = true;
      const bool printed = PrintLawView(*page->View(), Printer());
      if (!self) return;
      printing_ = false;
      if (!printed) ETolvaException(TError::Err_report_create, {page->Record().designation}).ShowError();
      break;
    }
    case 1004: {
      TFormPtr<QPageSetupDialog> dialog(new QPageSetupDialog(&Printer(), this));
      RunModal(*dialog, this);
      break;
    }
    case 1005: {
      TFormPtr<QPrintPreviewDialog> preview(new QPrintPreviewDialog(&Printer(), this));
      // The preview can ask for painting again at any time while it is open, so the page is tested
      // on each request.
      QPointer<TLegitWebbrowser> alive(page);
      connect(preview.get(), &QPrintPreviewDialog::paintRequested, preview.get(), [alive](QPrinter* printer) {
        if (alive) PrintLawView(*alive->View(), *printer);
      });
      RunModal(*preview, this);
      break;
    }
    case 1006: ExportDocument(); break;
    case 1008: PageTabClose(pageTabs_->currentIndex()); break;
    case 1010: MainTabChange(0); break;
    default:
      // Remaining tags are page positions; those out of range, such as a command without a case,
      // do nothing.
      if (tag >= 0 && tag < static_cast<int>(pages_.size())) pageTabs_->setCurrentIndex(tag);
  }
}

void TvtLegislativaForm::closeEvent(QCloseEvent* event) {
  if (printing_) {
    event->ignore();
    return;
  }
  TvtEditForm::closeEvent(event);
}

QPrinter& TvtLegislativaForm::Printer() {
  // Made on first use and then kept, so settings chosen in the print or page setup dialog also
  // hold for later prints and the preview.
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

void TvtLegislativaForm::ExportDocument() {
  TLegitWebbrowser* page = ShownPage();
  if (!page) return;
  // The folder name is appended without a separator, so reportFolder_ has to end with one.
  const QString folder = QString::fromStdString(reportFolder_) + QStringLiteral("legislativa");
  QDir().mkpath(folder);
  const std::string caption = TranslatedText(&registry_, "btn_export");
  // The handle frees the dialog; the window or the page may go while it runs.
  QPointer<TvtLegislativaForm> self(this);
  QPointer<TLegitWebbrowser> alive(page);
  TFormPtr<TFileExportForm> dialog(new TFileExportForm(this, 1, QString::fromStdString(caption),
                                                       QString::fromStdString(page->Record().designation), folder));
  // A RunExportDialog function, when set, runs in place of the dialog's own Execute.
  const bool ok = RunExportDialog ? RunExportDialog(*dialog) : dialog->Execute();
  // The dialog is tested first because it goes with its window. Cancelling ends here too, before
  // anything is written.
  if (!dialog || !self || !alive || !ok) return;
  // The target and the open-after choice are read now, since the dialog is freed before the export
  // starts.
  const std::string target = dialog->FullFileName();
  const bool openAfter = dialog->OpenAfter();
  dialog.reset();
  THtmlToPdfCall call;
  call.html = page->GetDocumentHtml();
  // The page is tested after each of the two reads, in case it went away during the call.
  if (!alive) return;
  call.images = page->CollectImages(call.html);
  if (!alive) return;
  call.targetFile = target;
  // Every page of a saved law carries the program's notice.
  call.footerText = TranslatedText(&registry_, "pdfnotice");
  if (call.footerText.empty()) call.footerText = "Tolva";
  try {
    // Qt stacks override cursors, so each one set needs exactly one restore, on the failing path
    // too. There it comes before the message, which would otherwise appear under the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    HtmlToPdf(this, call, Handle());
    QApplication::restoreOverrideCursor();
  } catch (ETolvaException& e) {
    QApplication::restoreOverrideCursor();
    e.LogError();
    e.ShowError();
    return;
  }
  // Reached only after a successful export, because the handler above returns.
  if (openAfter) RunExternal(target, {});
}
