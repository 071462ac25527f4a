// The data-file grid: opening, binding, views and workplaces, captions,
// remote changes and the popup commands.
#include "shell/file_grid.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/data_module.h"
#include "foundation/log.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "platform/event_pump.h"
#include "platform/window_messages.h"
#include "records/file_grid_rows.h"
#include "records/hazard_texts.h"
#include "records/item_amounts.h"
#include "records/recent_files.h"
#include "records/row_fields.h"
#include "records/view_queries.h"
#include "shell/copy_item_form.h"
#include "shell/main_form.h"
#include "store/json_data.h"
#include "store/user_rights.h"
#include "ui/measure_helpers.h"
#include "ui/text_units.h"
#include "ui/grid/grid_model.h"
#include "store/all_data.h"
#include "store/aou_row_selection.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/visual_data.h"
#include "ui/control_registry.h"
#include "ui/export_controller.h"
#include "ui/controls/glow_button.h"
#include "ui/window_services.h"
#include "ui/controls/label_panel.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_delegate.h"
#include "ui/grid/grid_view.h"
#include "ui/grid/register_cell_texts.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

namespace {

// Runs the grid of one register file: it queries the columns of the chosen view, binds the rows to
// a tree and carries out commands from buttons, popup entries and shortcuts through RunCommand.
// Open must succeed first, because RunCommand ignores commands until QueryAndBind has created the
// wrap. The current view and workplace are not members but live in the application state's
// FileSlotValues, list 0 for the view and list 1 for the workplace, indexed by the items slot.
// Release stores the layout, unbinds the tree and sets those entries to -1; closing_ then turns
// later calls away.
TAllData* RegistryTables() { return DataModul() ? &DataModul()->Registry() : nullptr; }

QString TextOr(const char* key, const char* fallback) {
  const std::string text = TranslatedText(UiTables(), key);
  return text.empty() ? QString::fromUtf8(fallback) : UTF8ToStr(text);
}

// Position of a file's items table counted from ldtable0, used as the index into each
// FileSlotValues list. Another LoadData value can give a number outside the lists, so CurrentView,
// CurrentAou and Release check the range before they index.
int SlotIndex(LoadData items) { return static_cast<int>(items) - static_cast<int>(ldtable0); }

// The "Funkce" entries are as available as their modules.
bool GridModuleBuilt(int tag) {
  // A command without a module gives -1 and so does not count as built; neither does any command
  // while there is no main window.
  const int module = ModuleOfGridCommand(tag);
  return module >= 0 && MainForm() && MainForm()->ModuleBuilt(module);
}

}  // namespace

// Maps a popup command to the module number that the main window knows, for example fgCmr to 11.
// Other commands give -1, and callers test for 0 or more to tell a module command from the rest.
int ModuleOfGridCommand(int tag) {
  switch (tag) {
    case fgSafetyCard: return 10;
    case fgChes: return 12;
    case fgAdrForm: return 9;
    case fgCmr: return 11;
    case fgLabel: return 13;
    case fgExpScenario: return 14;
    default: return -1;
  }
}

TFileGrid::TFileGrid(std::int64_t fileId, const TFileSlots& fileSlots, QWidget* parent)
    : TAdvToolBarFormPatched(parent), fileId_(fileId), slots_(fileSlots) {
  setObjectName(QStringLiteral("FileGrid"));
  // The controls come first: BuildPopup ends in ApplyCommandStates, which reads the exporter and
  // looks up the export buttons.
  BuildControls();
  BuildPopup();
}

// Release may have run already by an explicit call; closing_ makes the second run return at once.
TFileGrid::~TFileGrid() { Release(); }

// Stacks the edit buttons, the filter panel, the tree and the export buttons from top to bottom.
// Only the tree has a stretch factor, so it takes the spare height. The object names are part of
// the wiring: the connections below and ApplyCommandStates find the buttons by them.
void TFileGrid::BuildControls() {
  auto* edit = new QWidget(this);
  edit->setObjectName(QStringLiteral("PanelEdit"));
  auto* editLayout = new QHBoxLayout(edit);
  editLayout->setContentsMargins(4, 2, 4, 2);
  const std::pair<const char*, const char*> buttons[] = {{"btn_add", "Přidat"},     {"btn_edt", "Upravit"},
                                                         {"btn_del", "Smazat"},     {"btn_copy", "Kopírovat"},
                                                         {"btn_move", "Přestěhovat"}};
  for (const auto& [name, caption] : buttons) {
    auto* button = new TTolvaGlowButton(QString::fromUtf8(caption), edit);
    button->setObjectName(QLatin1String(name));
    button->setMinimumWidth(FontUnits(*button, 6));
    editLayout->addWidget(button);
  }
  editLayout->addStretch(1);
  FormLayout()->addWidget(edit);
  BuildFilterPanel();
  FormLayout()->addWidget(panelFilter_);
  vt_ = new TGridView(this);
  vt_->setObjectName(QStringLiteral("vt"));
  vt_->SetDefaultHeight(23);
  vt_->SetEmptyText(TextOr("vtempty", "Data nenalezena"));
  vt_->setContextMenuPolicy(Qt::CustomContextMenu);
  vt_->viewport()->setMouseTracking(true);  // the hand cursor over link texts
  vt_->viewport()->installEventFilter(this);
  FormLayout()->addWidget(vt_, 1);
  auto* bottom = new QWidget(this);
  bottom->setObjectName(QStringLiteral("PanelBottom"));
  auto* bottomLayout = new QHBoxLayout(bottom);
  bottomLayout->setContentsMargins(4, 2, 4, 2);
  bottomLayout->addStretch(1);
  for (const auto& [name, caption] : {std::pair{"btn_exportfast", "Rychlý export"}, std::pair{"btn_export", "Export"}}) {
    auto* button = new TTolvaGlowButton(QString::fromUtf8(caption), bottom);
    button->setObjectName(QLatin1String(name));
    button->setMinimumWidth(FontUnits(*button, 6));
    bottomLayout->addWidget(button);
  }
  FormLayout()->addWidget(bottom);
  BuildExporter();
  if (auto* add = findChild<QWidget*>(QStringLiteral("btn_add")))
    connect(static_cast<TTolvaGlowButton*>(add), &QAbstractButton::clicked, this, [this] { RunCommand(fgAdd); });
  if (auto* edit = findChild<QWidget*>(QStringLiteral("btn_edt")))
    connect(static_cast<TTolvaGlowButton*>(edit), &QAbstractButton::clicked, this, [this] { RunCommand(fgEdit); });
  // The capture tag = tag copies the number into the lambda, since C++17 does not allow a
  // structured binding to be captured by its plain name.
  for (const auto& [name, tag] : {std::pair{"btn_copy", int(fgCopy)}, std::pair{"btn_move", int(fgMove)},
                                  std::pair{"btn_del", int(fgDelete)}})
    if (auto* button = findChild<TTolvaGlowButton*>(QLatin1String(name)))
      connect(button, &QAbstractButton::clicked, this, [this, tag = tag] { RunCommand(tag); });
  // A double click or Enter on a row opens its product.
  connect(vt_, &QAbstractItemView::activated, this, [this] { RunCommand(fgEdit); });
  connect(vt_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    // States, texts and submenus are refreshed for the cell focused now, so this must come before
    // the menu is shown.
    vtPopupPopup();
    vtPopup_->popup(vt_->viewport()->mapToGlobal(p));
  });
}

// Creates one command entry. The command number is kept as the action's data, from which
// ApplyCommandStates later decides what to disable. The timer that runs the command has the grid
// as its context, so a command still waiting is dropped when the grid is destroyed.
QAction* TFileGrid::AddPopupItem(QMenu* menu, const char* name, const char* caption, int tag,
                                 const QKeySequence& keys) {
  QAction* item = menu->addAction(QString::fromUtf8(caption));
  item->setObjectName(QLatin1String(name));
  item->setData(tag);
  if (!keys.isEmpty()) {
    item->setShortcut(keys);
    // The action is also added to the grid, so the keys work while the popup is closed. The
    // context limits them to focus within the grid or its children, which keeps several open grids
    // from competing for the same keys.
    item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(item);
  }
  // Run after the menu has closed, as the user saw it close.
  connect(item, &QAction::triggered, this, [this, tag] { QTimer::singleShot(30, this, [this, tag] { RunCommand(tag); }); });
  return item;
}

// Builds the popup once; vtPopupPopup later finds the entries by object name and only adjusts
// them. The view and workplace submenus stay empty here, because FillSelectMenu fills them at each
// opening. The first entry has a second use: RunModuleCommand registers its parameters on it.
void TFileGrid::BuildPopup() {
  vtPopup_ = new QMenu(this);
  vtPopup_->setObjectName(QStringLiteral("vtPopup"));
  QMenu* m = vtPopup_;
  AddPopupItem(m, "popup_add2", "Přidat", fgAdd, QKeySequence(Qt::CTRL | Qt::Key_N));
  AddPopupItem(m, "popup_edititem", "Upravit", fgEdit, QKeySequence(Qt::CTRL | Qt::Key_E));
  AddPopupItem(m, "popup_delitem", "Smazat", fgDelete, QKeySequence(Qt::CTRL | Qt::Key_Delete));
  AddPopupItem(m, "popup_copy", "Kopírovat", fgCopy, QKeySequence(Qt::CTRL | Qt::Key_C));
  AddPopupItem(m, "popup_move", "Přestěhovat", fgMove, QKeySequence(Qt::CTRL | Qt::Key_X));
  m->addSeparator()->setObjectName(QStringLiteral("N1"));
  viewMenu_ = m->addMenu(QStringLiteral("Zobrazení"));
  viewMenu_->setObjectName(QStringLiteral("popup_view"));
  viewMenu_->menuAction()->setObjectName(QStringLiteral("popup_view"));
  aouMenu_ = m->addMenu(QStringLiteral("Provoz"));
  aouMenu_->setObjectName(QStringLiteral("popup_aou"));
  aouMenu_->menuAction()->setObjectName(QStringLiteral("popup_aou"));
  QMenu* filter = m->addMenu(QStringLiteral("Filtr"));
  filter->setObjectName(QStringLiteral("popup_filter"));
  filter->menuAction()->setObjectName(QStringLiteral("popup_filter"));
  AddPopupItem(filter, "popup_filter2", "Filtr", fgFilter, QKeySequence(Qt::CTRL | Qt::Key_R));
  AddPopupItem(filter, "popup_filter3", "Filtrovat", fgFilterCell, QKeySequence(Qt::CTRL | Qt::Key_Q));
  AddPopupItem(filter, "popup_fmarked", "Filtrovat řádky", fgFilterMarked, {});
  AddPopupItem(filter, "popup_fbozp", "Filtrovat BOZP", fgFilterBozp, QKeySequence(Qt::CTRL | Qt::Key_B));
  AddPopupItem(filter, "popup_filtercancel", "Zrušit filtry", fgFilterCancel, QKeySequence(Qt::CTRL | Qt::Key_Z));
  AddPopupItem(m, "popup_history", "Historie", fgHistory, QKeySequence(Qt::CTRL | Qt::Key_H));
  AddPopupItem(m, "popup_export", "Export", fgExport, QKeySequence(Qt::CTRL | Qt::Key_T));
  AddPopupItem(m, "popup_search", "Hledat", fgSearch, QKeySequence(Qt::CTRL | Qt::Key_F));
  QMenu* modules = m->addMenu(QStringLiteral("Funkce"));
  modules->setObjectName(QStringLiteral("popup_funkce"));
  modules->menuAction()->setObjectName(QStringLiteral("popup_funkce"));
  AddPopupItem(modules, "popup_bk", "Bezpečnostní karta", fgSafetyCard, {});
  AddPopupItem(modules, "popup_chlap", "IS CHLAP", fgChes, {});
  AddPopupItem(modules, "popup_adr", "ADR formulář", fgAdrForm, {});
  AddPopupItem(modules, "popup_cmr", "CMR", fgCmr, {});
  AddPopupItem(modules, "popup_etk", "Etiketa", fgLabel, {});
  AddPopupItem(modules, "popup_expscenar", "Expoziční scénář", fgExpScenario, {});
  m->addSeparator()->setObjectName(QStringLiteral("N3"));
  AddPopupItem(m, "popup_anchor", "Ukotvit sloupce", fgAnchor, {});
  AddPopupItem(m, "popup_mark", "Označit řádek", fgMark, QKeySequence(Qt::CTRL | Qt::Key_M));
  ApplyCommandStates();
}

// Commands whose windows are not built yet are disabled, their hint says so.
void TFileGrid::ApplyCommandStates() {
  const QString notYet = NotAvailableYetText();
  auto disable = [&notYet](QAction* item) {
    item->setEnabled(false);
    item->setToolTip(notYet);
    item->setStatusTip(notYet);
  };
  for (QAction* item : findChildren<QAction*>()) {
    bool ok = false;
    const int tag = item->data().toInt(&ok);
    // Separators, submenu actions and the view and workplace entries carry no number, so the
    // conversion fails and they keep their state.
    if (!ok) continue;
    // A module command can have been disabled by an earlier call or by the focus check in
    // vtPopupPopup, so a built one is enabled again and loses its hint. Commands that belong to no
    // module are left alone, apart from the export.
    if (tag == fgExport && !exporter_)
      disable(item);
    else if (ModuleOfGridCommand(tag) >= 0 && !GridModuleBuilt(tag))
      disable(item);
    else if (ModuleOfGridCommand(tag) >= 0)
      item->setEnabled(true), item->setToolTip({}), item->setStatusTip({});
  }
  // A QMenu does not show the tooltips of its actions by default, so without this the hints would
  // stay unseen.
  for (QMenu* menu : vtPopup_->findChildren<QMenu*>()) menu->setToolTipsVisible(true);
  vtPopup_->setToolTipsVisible(true);
  // Without a service there is nobody to build the document.
  for (const char* name : {"btn_exportfast", "btn_export"})
    if (auto* button = findChild<QWidget*>(QLatin1String(name)); button && !exporter_) {
      button->setEnabled(false);
      button->setToolTip(notYet);
    }
}

// ---- opening

bool TFileGrid::Open() {
  TAllData* tables = RegistryTables();
  if (!tables) return false;
  items_ = tables->GetObject(slots_.items);
  aous_ = tables->GetObject(slots_.list);
  if (!items_ || !aous_) return false;
  // A missing file row does not stop the opening; the name and company then simply keep their
  // previous values.
  if (const std::optional<TRegisterFileRow> file = RegisterFileById(*tables, fileId_)) {
    fileName_ = UTF8ToStr(file->name);
    companyId_ = file->companyId;
  }
  // Without a named view there are no columns to query, so the opening ends here, before the
  // layout is loaded or the state is touched.
  if (NamedRows(tables->GetObject(ldView), "n").empty()) {
    ETolvaException(TError::Err_no_valid_view, {"TFileGrid", "no view"}).ShowError();
    return false;
  }
  // Must precede SelectView, which takes the last used view from layout_.lvid and applies the
  // stored layout to the tree.
  layout_.Load(*tables, slots_.items, items_->TableName(), {}, {}, 0);
  // While this is set, QueryAndBind insists on a complete set of rows, SelectView leaves the
  // workplace to Open, and SelectAou sends no captionsChanged of its own.
  opening_ = true;
  auto& views = tables->State().FileSlotValues[0];
  views[static_cast<std::size_t>(SlotIndex(slots_.items))] = kNoView;
  SelectView(kNoView);
  // SelectView returns nothing, so a missing wrap is the sign that the first bind failed.
  if (!wrap_) {
    opening_ = false;
    return false;
  }
  // The workplace entry is not cleared above and can already hold kAllAou; with IfChanged the
  // selection would then be skipped.
  SelectAou(kAllAou, TAouReselect::Always);
  opening_ = false;
  emit captionsChanged();
  return true;
}

// Reads the view from the application state. Missing tables or a slot outside the data-file range
// give kNoView, so callers need no check of their own.
std::int64_t TFileGrid::CurrentView() const {
  TAllData* tables = RegistryTables();
  const int slot = SlotIndex(slots_.items);
  if (!tables || slot < 0 || slot >= kDataFileSlots) return kNoView;
  return tables->State().FileSlotValues[0][static_cast<std::size_t>(slot)];
}

// The counterpart of CurrentView for the workplace, read from list 1 of the same state.
std::int64_t TFileGrid::CurrentAou() const {
  TAllData* tables = RegistryTables();
  const int slot = SlotIndex(slots_.items);
  if (!tables || slot < 0 || slot >= kDataFileSlots) return kNoAou;
  return tables->State().FileSlotValues[1][static_cast<std::size_t>(slot)];
}

// Switches the grid to a view. An already bound view is not bound again, and a view whose columns
// are missing or cannot be parsed shows an error and leaves the present grid as it is. Otherwise
// the old layout is stored, the rows are queried anew and the workplace filter is put back.
void TFileGrid::SelectView(std::int64_t viewId) {
  TAllData* tables = RegistryTables();
  if (closing_ || !tables || !items_) return;
  TBasicData* views = tables->GetObject(ldView);
  const std::vector<TNamedRow> named = NamedRows(views, "n");
  if (named.empty()) return;
  auto known = [&named](std::int64_t id) {
    return std::any_of(named.begin(), named.end(), [id](const TNamedRow& r) { return r.id == id; });
  };
  // A negative request means the last used view, and anything unknown ends at the first named one.
  // With views 4 and 7 in that order, a request of -1 gives 7 if the layout remembers 7, but 4 if
  // it remembers 9; a request of 9 gives 4 too.
  if (viewId < 0) viewId = known(layout_.lvid) ? layout_.lvid : named.front().id;
  if (!known(viewId)) viewId = named.front().id;
  // The wrap is tested as well, because a first bind has to run even when the state already names
  // this view.
  if (viewId == CurrentView() && wrap_) return;
  const std::optional<std::string> cols = StoredViewColumns(*views, viewId);
  TColViewItems parsed = cols ? ParseViewColumns(*cols) : TColViewItems{};
  if (parsed.empty()) {
    ETolvaException(TError::Err_no_valid_view, {"TFileGrid", "view " + std::to_string(viewId)}).ShowError();
    return;
  }
  // Paired with the restore below; a return added in between would leave the wait cursor on.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The layout belongs to the old view, so it is stored while the state and the wrap's field names
  // still describe that view. After the next lines it would be filed under the new view's number.
  if (wrap_) StoreLayout();
  viewColumns_ = std::move(parsed);
  tables->State().FileSlotValues[0][static_cast<std::size_t>(SlotIndex(slots_.items))] = viewId;
  layout_.lvid = static_cast<std::int32_t>(viewId);
  // Open takes an existing wrap for success, so none may remain after a failed query during
  // opening. Later on the wrap stays, only unbound, and the next successful query binds to it
  // again.
  if (!QueryAndBind(opening_) && opening_) UnbindGrid();
  // The workplace has not changed but the rows have, hence Always. During opening, Open makes this
  // call itself once the bind has succeeded.
  if (!opening_) SelectAou(CurrentAou(), TAouReselect::Always);
  QApplication::restoreOverrideCursor();
  emit captionsChanged();
}

// Reads the rows for viewColumns_ and binds them, creating the wrap on the first success and
// reusing it afterwards. It returns false when there are no rows to bind; an existing wrap is then
// unbound and the old rows are dropped. The caller sets viewColumns_ and the view's entry in the
// state beforehand, since both are read here.
bool TFileGrid::QueryAndBind(bool opening) {
  TAllData* tables = RegistryTables();
  const std::vector<std::string> fields = ViewFieldNames(viewColumns_);
  std::unique_ptr<TSQLTolvaTableDB> rows = FileGridRows(*items_, fields);
  // A pull may still be merging: one more read after a short wait.
  if (rows && rows->RowCount() != items_->Count()) {
    PumpEvents(200);
    rows = FileGridRows(*items_, fields);
  }
  // A count that still differs after the second read fails only during opening. With 120 rows read
  // and 123 in the table, opening logs "rows 120 of 123" and returns false, while a later change
  // of view shows the 120.
  if (!rows || (opening && rows->RowCount() != items_->Count())) {
    if (rows)
      TTolvaLog::Write(TLogLevel::Warning, "TFileGrid.Open",
                       "rows " + std::to_string(rows->RowCount()) + " of " + std::to_string(items_->Count()));
    if (wrap_) wrap_->Unbind();
    rows_.reset();
    return false;
  }
  if (!wrap_) {
    // Ownership moves to the visual table with AddWrap; wrap_ is only a plain pointer to it, which
    // UnbindGrid clears when it calls RemoveWrap.
    auto wrap = std::make_unique<TVgWrap>(this, slots_.items, rows.get(), vt_);
    wrap_ = wrap.get();
    if (auto* visual = dynamic_cast<TVisualData*>(items_)) visual->AddWrap(std::move(wrap));
    // The wrap receives a bare pointer to this provider, so the grid has to keep the object alive
    // for as long as the wrap uses it.
    cellTexts_ = std::make_unique<TRegisterCellTexts>(*tables, items_);
    wrap_->SetProvider(cellTexts_.get());
    wrap_->SetCheckSupport(false);
    connect(wrap_, &TVgWrap::CountsChanged, this, [this](int, int, int, int) { emit captionsChanged(); });
    ConnectDrag();
    wrap_->SetPictureRows(true);
    vt_->Delegate()->State().sheetLabels = {TextOr("date", "Datum") + QLatin1Char(':'),
                                            TextOr("revision", "Revize") + QLatin1Char(':'),
                                            TextOr("typ", "Typ") + QLatin1Char(':')};
  } else {
    // The wrap still refers to the old rows, and the assignment to rows_ below destroys them, so
    // it has to let go of them first.
    wrap_->Unbind();
  }
  rows_ = std::move(rows);
  const TComputedColumns split = SplitComputedColumns(fields);
  TGridRowQuery query;
  query.columns = split.Fields;
  query.aliases = split.Names;
  wrap_->SetRowQuery(query);
  std::vector<QString> captions;
  for (const std::string& c : FileGridCaptions(*tables, *items_, fields)) captions.push_back(UTF8ToStr(c));
  wrap_->Bind(rows_.get());
  wrap_->SetFieldNames(fields);
  wrap_->SetCaptions(captions);
  // Sort types, widths and alignments come from viewColumns_, as the field names do, so one view
  // definition describes the whole header.
  wrap_->SetSortTypes(ViewSortTypes(viewColumns_));
  wrap_->SetWidths(ViewWidths(viewColumns_));
  wrap_->SetAlignments(ViewAlignments(viewColumns_));
  wrap_->BuildHeader();
  wrap_->SetColumnSizing(tables->State().AppSetting.AutoColumn);
  // When the layout has nothing to apply, one column is fixed as the default. Otherwise a sort
  // mark restored on the header is passed on to the wrap, so that the order of the rows agrees
  // with what the header shows.
  if (!layout_.ApplyToTree(*vt_, fields, static_cast<int>(CurrentView()), -1)) {
    vt_->SetFixedCount(1);
  } else if (vt_->header()->isSortIndicatorShown()) {
    wrap_->SetSortColumn(vt_->header()->sortIndicatorSection(), vt_->header()->sortIndicatorOrder());
  }
  wrap_->Refresh();
  // nullopt is what SearchColumnsOf returns for all columns, so each bind starts with an
  // unrestricted search; the remembered text is then applied to the new rows.
  wrap_->SetSearchColumns(std::nullopt);
  if (!rememberedSearch_.isEmpty()) SetSearchText(rememberedSearch_);
  return true;
}

// The order runs from user to used: the tree drops its model, then the wrap goes, then the rows it
// was bound to. A second call finds no wrap and returns.
void TFileGrid::UnbindGrid() {
  if (!wrap_) return;
  vt_->setModel(nullptr);
  if (auto* visual = dynamic_cast<TVisualData*>(items_)) visual->RemoveWrap(wrap_);
  wrap_ = nullptr;
  rows_.reset();
}

// Copies the tree's present layout into layout_ under the current view. This stays in memory;
// Release writes it out with Save. Nothing is stored without a wrap or while the state holds no
// view, as there would be no number to file it under.
void TFileGrid::StoreLayout() {
  TAllData* tables = RegistryTables();
  if (!wrap_ || !tables || CurrentView() < 0) return;
  layout_.ld = slots_.items;
  layout_.StoreView(*vt_, wrap_->FieldNames(), static_cast<int>(CurrentView()), -1);
}

void TFileGrid::Release() {
  if (closing_) return;
  // Set before any work, so that calls arriving during the teardown return early.
  closing_ = true;
  try {
    TAllData* tables = RegistryTables();
    if (wrap_ && tables) {
      // Needs the wrap's field names and the view's entry in the state, so it comes before
      // UnbindGrid and before the entries are reset.
      StoreLayout();
      layout_.Save(*tables, items_->TableName(), 0);
    }
    UnbindGrid();
    const int slot = SlotIndex(slots_.items);
    // Both the view and the workplace are cleared, so the next file opened in this slot does not
    // inherit them.
    if (tables && slot >= 0 && slot < kDataFileSlots)
      for (auto& values : tables->State().FileSlotValues) values[static_cast<std::size_t>(slot)] = -1;
  } catch (const std::exception& e) {
    // Release also runs from the destructor, and an exception leaving a destructor would end the
    // program; it is logged instead.
    TTolvaLog::Write(TLogLevel::Warning, "TFileGrid.Close", e.what());
  }
}

// ---- workplaces and search

void TFileGrid::SelectAou(std::int64_t aouId, TAouReselect reselect) {
  TAllData* tables = RegistryTables();
  if (closing_ || !tables || !items_) return;
  // CurrentAou gives kNoAou when it cannot read the state; passed back in here, it counts as all
  // workplaces.
  if (aouId == kNoAou) aouId = kAllAou;
  if (aouId == CurrentAou() && reselect == TAouReselect::IfChanged) return;
  // Recorded even when there is no wrap yet, so the choice is known without any rows to filter.
  tables->State().FileSlotValues[1][static_cast<std::size_t>(SlotIndex(slots_.items))] = aouId;
  if (!wrap_) return;
  // Repainting is held back until the new selection is complete, so the half-filtered rows are not
  // drawn.
  vt_->setUpdatesEnabled(false);
  // An empty list lifts the restriction and shows all rows; it does not mean that none are to be
  // shown.
  if (aouId == kAllAou) wrap_->ShowIDs({});
  else SelectRowsByAouIDs(items_, {aouId});
  vt_->setUpdatesEnabled(true);
  // The search text is unchanged but the rows under it are not, so it is set again after the last
  // filter has been reset. The counts come last, after the flush, so that they describe the
  // searched rows.
  wrap_->ResetLastFilter();
  wrap_->SetSearchText(rememberedSearch_);
  wrap_->FlushSearch();
  wrap_->ReportCounts();
  if (!opening_) emit captionsChanged();
}

// Cuts leading characters with a code below 33, that is blanks and control characters, and keeps
// trailing ones: "  abc " becomes "abc ". The result is remembered even without a wrap, and
// QueryAndBind applies it at the next bind.
void TFileGrid::SetSearchText(const QString& text) {
  QString trimmed = text;
  while (!trimmed.isEmpty() && trimmed.front().unicode() < 33) trimmed.remove(0, 1);
  rememberedSearch_ = trimmed;
  if (wrap_) wrap_->SetSearchText(trimmed);
}

// Gives -1 without a wrap. Callers accept only values above 0 as a product.
std::int64_t TFileGrid::FocusedRowID() const { return wrap_ ? wrap_->FocusedID() : -1; }

// Collects the texts and counts anew at each call, so a renamed view or company shows up without
// being stored here; only the file's name is a kept copy. The total counts the wrap's rows and
// shown those in its model; without a model both are equal. Without tables everything stays at its
// defaults.
TFileGridCaptions TFileGrid::Captions() const {
  TFileGridCaptions c;
  TAllData* tables = RegistryTables();
  if (!tables) return c;
  c.file = fileName_;
  if (const std::optional<TCompanyName> company = CompanyNameOf(*tables, companyId_))
    c.company = UTF8ToStr(company->name);
  if (CurrentView() >= 0) c.view = UTF8ToStr(NameOfRow(tables->GetObject(ldView), "n", CurrentView()));
  c.aou = CurrentAou() == kAllAou ? TextOr("all", "Vše") : UTF8ToStr(NameOfRow(aous_, "aou", CurrentAou()));
  if (wrap_) {
    c.total = wrap_->RowCount();
    c.shown = wrap_->Model() ? wrap_->Model()->rowCount() : c.total;
  }
  return c;
}

// ---- rows changed elsewhere

bool TFileGrid::RemoteUpdate(LoadData ld, const TUpdateRecord& record) {
  // True keeps the caller from treating a grid that is already closing as one to be closed.
  if (closing_) return true;
  // The workplace table differs from file to file, so it is recognised by this file's own slot and
  // not by a fixed table number.
  const bool isAou = ld == slots_.list;
  // A deleted company or file takes the ground from under the grid, so false asks the caller to
  // close it. A deleted view or workplace only makes the grid change to another selection, and the
  // answer stays true. The message comes first in each case, while the old names can still be
  // read.
  if (record.Action == uaDeleted) {
    if (ld == ldCompany && record.ID == companyId_) {
      ShowNumberedMessage(7, {StrToUTF8(Captions().company)}, {mrOk}, this, "Společnost byla smazána.");
      return false;
    }
    if (ld == ldFiles && record.ID == fileId_) {
      ShowNumberedMessage(6, {StrToUTF8(fileName_)}, {mrOk}, this, "Datový soubor byl smazán.");
      return false;
    }
    if (ld == ldView && record.ID == CurrentView()) {
      ShowNumberedMessage(8, {StrToUTF8(Captions().view)}, {mrOk}, this, "Pohled byl smazán.");
      layout_.DeleteView(static_cast<int>(record.ID));
      SelectView(kNoView);
      return true;
    }
    if (isAou && record.ID == CurrentAou()) {
      ShowNumberedMessage(8, {}, {mrOk}, this, "Pracoviště bylo smazáno.");
      SelectAou(kAllAou, TAouReselect::Always);
    }
    return true;
  }
  if (record.Action != uaUpdated) return true;
  if (ld == ldFiles && record.ID == fileId_) {
    if (TAllData* tables = RegistryTables())
      if (const std::optional<TRegisterFileRow> file = RegisterFileById(*tables, fileId_)) fileName_ = UTF8ToStr(file->name);
  }
  if (ld == ldView && record.ID == CurrentView()) {
    TAllData* tables = RegistryTables();
    const std::optional<std::string> cols = tables ? StoredViewColumns(*tables->GetObject(ldView), record.ID) : std::nullopt;
    // Only changed columns need a new query. A view that was merely renamed falls through to
    // captionsChanged below.
    if (cols && ParseViewColumns(*cols) != viewColumns_) {
      // The columns changed: query and bind them anew.
      tables->State().FileSlotValues[0][static_cast<std::size_t>(SlotIndex(slots_.items))] = kNoView;
      // The entry in the state was cleared just before, because SelectView returns early for a
      // view that is already current and bound.
      SelectView(record.ID);
    }
  }
  if (ld == ldCompany || ld == ldFiles || ld == ldView || isAou) emit captionsChanged();
  return true;
}

// ---- popup and commands

void TFileGrid::FillSelectMenu(QMenu* menu, bool views) {
  TAllData* tables = RegistryTables();
  // Clearing also deletes the menu's own entries from the last opening together with their
  // connections, so nothing piles up.
  menu->clear();
  if (!tables) return;
  const std::int64_t current = views ? CurrentView() : CurrentAou();
  const std::vector<TNamedRow> named = views ? NamedRows(tables->GetObject(ldView), "n") : NamedRows(aous_, "aou");
  for (const TNamedRow& row : named) {
    QAction* item = menu->addAction(UTF8ToStr(row.name));
    item->setCheckable(true);
    item->setChecked(row.id == current);
    const std::int64_t id = row.id;
    connect(item, &QAction::triggered, this, [this, id, views] { views ? SelectView(id) : SelectAou(id); });
  }
  // A grid always shows one particular view, so the entry for all exists only for workplaces.
  if (views) return;
  menu->addSeparator();
  QAction* all = menu->addAction(TextOr("all", "Vše"));
  all->setObjectName(QStringLiteral("popup_aouall"));
  all->setCheckable(true);
  all->setChecked(current == kAllAou);
  connect(all, &QAction::triggered, this, [this] { SelectAou(kAllAou); });
}

// Brings the popup up to date for the cell focused now. The order matters: ApplyCommandStates
// first enables the module entries by what is built, and the focus checks after it may only narrow
// that. Without the editing right the editing entries are hidden, with no message, while a missing
// focus merely greys entries out.
void TFileGrid::vtPopupPopup() {
  FillSelectMenu(viewMenu_, true);
  FillSelectMenu(aouMenu_, false);
  const bool canEdit = DataModul() && DataModul()->State().HasRight({TUserRight::uRedit}, TReport::Silent);
  for (const char* name : {"popup_add2", "popup_edititem", "popup_copy", "popup_move", "popup_delitem", "N1"})
    if (auto* item = findChild<QAction*>(QLatin1String(name))) item->setVisible(canEdit);
  const bool focused = FocusedRowID() > 0;
  for (const char* name : {"popup_anchor", "popup_filter2", "popup_filter3"})
    if (auto* item = findChild<QAction*>(QLatin1String(name))) item->setEnabled(focused);
  if (auto* filter = findChild<QAction*>(QStringLiteral("popup_filter2")))
    filter->setText(TextOr("popup_filter2", "Filtr") + QStringLiteral(" ..."));
  if (auto* byCell = findChild<QAction*>(QStringLiteral("popup_filter3"))) {
    const QModelIndex index = vt_->currentIndex();
    // The entry spells out the filter it would set: for a cell "12 " in a column captioned Kód it
    // reads Filtrovat: Kód = "12". Without a valid cell only the bare caption remains.
    QString text = TextOr("popup_filter3", "Filtrovat");
    if (index.isValid() && wrap_ && index.column() < wrap_->ColumnCount())
      text += QStringLiteral(": ") + wrap_->Captions()[static_cast<std::size_t>(index.column())] +
              QStringLiteral(" = \"") + index.data(Qt::DisplayRole).toString().trimmed() + QLatin1Char('"');
    byCell->setText(text);
  }
  if (auto* anchor = findChild<QAction*>(QStringLiteral("popup_anchor"))) {
    // Visual positions are compared, because columns can be moved. With two fixed columns, a cell
    // at position 1 offers to release them and a cell at position 2 offers to anchor; without a
    // current cell, position 0 counts.
    const int column = vt_->currentIndex().isValid() ? vt_->header()->visualIndex(vt_->currentIndex().column()) : 0;
    anchor->setText(column < vt_->FixedCount() ? TextOr("unfixcol", "Uvolnit sloupce")
                                               : TextOr("fixcol", "Ukotvit sloupce"));
  }
  ApplyCommandStates();
  // Commands on the focused product need one; the modules also need their window.
  for (const char* name : {"popup_copy", "popup_move", "popup_mark", "popup_delitem"})
    if (auto* item = findChild<QAction*>(QLatin1String(name))) item->setEnabled(focused);
  // Only entries that are still enabled are set by focus; otherwise a focused row would switch on
  // a module that is not built.
  for (const char* name : {"popup_bk", "popup_etk", "popup_expscenar"})
    if (auto* item = findChild<QAction*>(QLatin1String(name)); item && item->isEnabled()) item->setEnabled(focused);
  // The notification register and the ADR forms only for products they concern.
  TAllData* tables = RegistryTables();
  const std::int64_t id = FocusedRowID();
  if (auto* ches = findChild<QAction*>(QStringLiteral("popup_chlap")))
    ches->setVisible(tables && id > 0 && HasCHESStatement(*tables, slots_.items, id));
  if (auto* adr = findChild<QAction*>(QStringLiteral("popup_adr")))
    adr->setVisible(tables && id > 0 && HasADRTransport(*tables, slots_.items, id));
  AddCopyItemMenu();
}

// Up to 30 characters are shown whole. Longer texts keep 27 and get three dots, so the result is
// 30 again; a text of 31 characters loses its last four.
QString CopyCellCaption(const QString& prefix, const QString& text) {
  const QString shown = text.size() > 30 ? text.left(27) + QStringLiteral("...") : text;
  return prefix + QStringLiteral("   ") + shown;
}

// Offers the current cell's text for the clipboard. The entry is made for one particular text, so
// the separator and entry of the previous opening are removed first; without a valid cell or with
// an empty one nothing takes their place.
void TFileGrid::AddCopyItemMenu() {
  // actions() returns a copy of the list, so removing entries inside the loop does not disturb it.
  for (QAction* item : vtPopup_->actions())
    if (item->objectName() == QLatin1String("popup_copycell") || item->objectName() == QLatin1String("N_copycell")) {
      vtPopup_->removeAction(item);
      item->deleteLater();
    }
  const QModelIndex index = vt_->currentIndex();
  if (!index.isValid()) return;
  const QString text = index.data(Qt::DisplayRole).toString().trimmed();
  if (text.isEmpty()) return;
  vtPopup_->addSeparator()->setObjectName(QStringLiteral("N_copycell"));
  QString prefix = TextOr("copy_item", "Kopírovat");
  QAction* item = vtPopup_->addAction(CopyCellCaption(prefix, text));
  item->setObjectName(QStringLiteral("popup_copycell"));
  item->setData(int(fgCopyCell));
  item->setToolTip(text);
  // The full text is captured, not the shortened caption. This entry acts directly; RunCommand has
  // no case for its number.
  connect(item, &QAction::triggered, this, [text] { QApplication::clipboard()->setText(text); });
}

// Anchors up to and including the current column, or releases from it onwards. With two fixed
// columns, a cell at position 3 makes four fixed, and a cell at position 1 leaves one.
void TFileGrid::ToggleAnchor() {
  if (!vt_->currentIndex().isValid()) return;
  const int visual = vt_->header()->visualIndex(vt_->currentIndex().column());
  vt_->SetFixedCount(visual < vt_->FixedCount() ? visual : visual + 1);
}

// Shared entry point of the edit buttons, the numbered popup entries, their shortcuts and
// activated rows. A shortcut arrives without vtPopupPopup having refreshed the states, so methods
// such as Copy and Delete check the focus and the rights themselves.
void TFileGrid::RunCommand(int tag) {
  if (closing_ || !wrap_) return;
  switch (tag) {
    case fgSearch:
      emit searchRequested();
      break;
    case fgAnchor:
      ToggleAnchor();
      break;
    case fgAdd:
    case fgEdit:
      UpdateItem(tag == fgAdd);
      break;
    case fgCopy:
    case fgMove:
      Copy(tag == fgMove ? TItemTransfer::Move : TItemTransfer::Copy);
      break;
    case fgDelete:
      Delete();
      break;
    case fgHistory:
      if (MainForm()) MainForm()->btn_historyClick();
      break;
    case fgMark:
      SetMarkedRow(wrap_->FocusedRow());
      break;
    case fgFilter:
      if (FocusedRowID() > 0) Filter();
      break;
    case fgFilterCell:
      FilterByCell();
      break;
    case fgFilterMarked:
      Filter("<#Row>");
      break;
    case fgFilterBozp:
      Filter("<#BOZP>");
      break;
    case fgFilterCancel:
      FilterCancel();
      break;
    case fgExport:
      if (exporter_) exporter_->RunFirstOutput(true);
      break;
    case fgSafetyCard:
    case fgChes:
    case fgAdrForm:
    case fgCmr:
    case fgLabel:
    case fgExpScenario:
      RunModuleCommand(tag);
      break;
    default:
      break;
  }
}

// The module commands go to the main window's dispatcher, registered on the
// popup's first item as the side bar's buttons are.
void TFileGrid::RunModuleCommand(int tag) {
  TMainForm* main = MainForm();
  QAction* first = vtPopup_->actions().isEmpty() ? nullptr : vtPopup_->actions().front();
  if (!main || !first || !GridModuleBuilt(tag)) return;
  // The click handler receives only the action, so the module number and the focused product are
  // put into that action's registry entry before the call.
  TControlData* entry = AllControls().GetObject(first);
  entry->SetLookup(ldtable0, 5, ModuleOfGridCommand(tag), FocusedRowID());
  entry->Flag = tag == fgSafetyCard;  // safety cards for the focused product
  main->CentralMenuClick(first);
  // The entry is shared by the module commands and outlives the call, so the safety card mark is
  // taken off again.
  entry->Flag = false;
}

// Checks the editing right with a message to the user, then hands the focused product to the copy
// form. The target is left null, unlike in CopyDraggedRow, where the drop already decides the
// file.
void TFileGrid::Copy(TItemTransfer transfer) {
  TDataModul* dm = DataModul();
  if (!dm || !items_ || !dm->State().HasRight({TUserRight::uRedit}, TReport::Show, this)) return;
  const std::int64_t id = FocusedRowID();
  if (id <= 0) return;
  TCopyFrm form(this, transfer, id, nullptr, *items_);
  if (form.RowExists()) form.ExecuteCopy();
}

// Copies or moves the product recorded at the start of the drag; a null target stands for the
// grid's own file. The identifier is taken and reset before anything is asked, so one drag is used
// at most once, even when the right is missing. True only when the form has carried the copy out.
bool TFileGrid::CopyDraggedRow(TItemTransfer transfer, TBasicData* target) {
  TDataModul* dm = DataModul();
  if (!dm || !items_ || draggedId_ <= 0) return false;
  const std::int64_t id = draggedId_;
  draggedId_ = -1;
  if (!dm->State().HasRight({TUserRight::uRedit}, TReport::Show, this)) return false;
  TCopyFrm form(this, transfer, id, target ? target : items_, *items_);
  return form.RowExists() && form.ExecuteCopy();
}

// Rows drag onto another row (a copy within the file) or onto a file's tab.
void TFileGrid::ConnectDrag() {
  wrap_->SetEndDragHandler(true);
  vt_->setDragDropMode(QAbstractItemView::DragDrop);
  // Decides whether a row may be dragged and, on the way, records its identifier for the later
  // drop. Rows below 1, a pressed right button and a missing right refuse the drag; the right is
  // checked silently, since no command was given yet.
  vt_->DragAllowed = [this](int tableRow) {
    TDataModul* dm = DataModul();
    if (!wrap_ || tableRow < 1 || !dm || (QApplication::mouseButtons() & Qt::RightButton)) return false;
    if (!dm->State().HasRight({TUserRight::uRedit}, TReport::Silent)) return false;
    draggedId_ = wrap_->Model()->RowID(tableRow);
    QString text;
    for (int c = 0; c < std::min(2, wrap_->Model()->columnCount()); ++c)
      text += (c ? QStringLiteral("\n") : QString()) + wrap_->Model()->CellString(tableRow, c);
    // The drag text consists of the first two cells, with each hyphen turned into a line break:
    // "12-AB" and "Lak" give three lines.
    wrap_->SetDragSource(tableRow, text.replace(QLatin1Char('-'), QLatin1Char('\n')));
    return draggedId_ > 0;
  };
  // Within the grid only a copy onto another row is accepted; the dragged row itself and rows
  // below 1 are refused.
  vt_->DropAllowed = [this](int target, bool copy) {
    return wrap_ && copy && target >= 1 && target != wrap_->DragNode();
  };
  // The copy's question runs after the drag has ended.
  vt_->Dropped = [this](int) {
    // The identifier is kept in the lambda and put back when the timer fires, because draggedId_
    // can change in between.
    const std::int64_t id = draggedId_;
    QTimer::singleShot(0, this, [this, id] {
      draggedId_ = id;
      CopyDraggedRow(TItemTransfer::Copy, nullptr);
    });
  };
}


namespace {

// A write of the grid that failed or was refused: said to the user.
void ShowGridWriteFailure(TJSONData& record) {
  // The value 1 is reported, and logged, as a missing connection; for other failures the record
  // shows its own error.
  if (record.Failed() == 1) {
    ETolvaException e(TError::Err_no_connection);
    e.LogError();
    e.ShowError();
    return;
  }
  record.ShowUpdateError();
}

}  // namespace

// Runs from the cheapest check to the write: right, focused row, existing product, question,
// deletion. The row is not taken out of the grid here.
void TFileGrid::Delete() {
  TDataModul* dm = DataModul();
  if (!dm || !items_ || !dm->State().HasRight({TUserRight::uRedit}, TReport::Show, this)) return;
  const std::int64_t id = FocusedRowID();
  if (id <= 0) return;
  // A row deleted meanwhile: no question.
  const std::optional<TItemProduct> product = ItemProductOf(*items_, id);
  if (!product) return;
  const std::string question = TranslatedText(UiTables(), "deldlg") + " ?";
  const std::string content = product->id + " - " + product->name;
  // The dialog runs its own event loop, in which the grid can be closed. The guarded pointer is
  // therefore tested before the member items_ is read again.
  QPointer<TFileGrid> self(this);
  if (ShowTaskDialog(content, question, {mrYes, mrNo}, this, {}, 2) != mrYes || !self || !items_) return;
  // The grid learns of the deletion through the pull.
  std::unique_ptr<TJSONData> record =
      TJSONData::CreateFromTemplate(nullptr, items_->GetSchemaOfID(id), items_, id, TRecordLanguages::One, {});
  if (!record || !record->Valid) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool sent = record->Delete(true);
  QApplication::restoreOverrideCursor();
  if (sent && record->Failed() == 0) return;
  ShowGridWriteFailure(*record);
}

// Toggles the mark of one row, in the model first and then in the stored record. Rows below 1 are
// ignored.
void TFileGrid::SetMarkedRow(int tableRow) {
  if (!wrap_ || tableRow < 1 || !items_) return;
  TGridModel* model = wrap_->Model();
  const std::uint8_t marks = model->Marks(tableRow);
  const bool wasMarked = (marks & rmMarked) != 0;
  // Only the rmMarked bit is changed; the other marks of the row share the same byte and must
  // survive.
  model->SetMarks(tableRow, static_cast<std::uint8_t>(wasMarked ? marks & ~rmMarked : marks | rmMarked));
  vt_->viewport()->update();
  const std::int64_t id = model->RowID(tableRow);
  // A row without an identifier keeps its mark on the screen, but there is no record to write.
  if (id <= 0) return;
  // The grid shows the mark at once; a failed save is told, the bit stays.
  lastMarkSent_ = wasMarked ? 0 : 1;
  std::unique_ptr<TJSONData> record =
      TJSONData::CreateFromTemplate(nullptr, items_->GetSchemaOfID(id), items_, id, TRecordLanguages::One, {});
  if (!record || !record->Valid) return;
  record->SetValue(0, "mark", lastMarkSent_);
  if (record->Update(true) && record->Failed() == 0) return;
  ShowGridWriteFailure(*record);
}

// Opens the product editor on a new item or the focused one.
void TFileGrid::UpdateItem(bool add) {
  if (!items_) return;
  // An identifier of -1 stands for a new item; editing needs a focused product and ends quietly
  // without one.
  const std::int64_t id = add ? -1 : FocusedRowID();
  if (!add && id <= 0) return;
  TRecordEditorCall call;
  call.owner = window();
  call.table = items_;
  call.caption = fileName_;
  call.schema = items_->GetSchema(1);
  call.id = id;
  call.command = add ? "btn_add" : "btn_edt";
  WindowServices().EditRecord(call);
}

// Works out the check marks after a click, where a negative number means the entry for all and
// others a column. At least one column stays checked. With three checked columns, clicking column
// 1 leaves only column 1; clicking it again would leave none, so column 0 is checked instead. An
// empty set comes back unchanged.
TSearchColumnChecks ChangeSearchColumns(TSearchColumnChecks checks, int clicked) {
  std::vector<bool>& columns = checks.columns;
  if (columns.empty()) return checks;
  const auto checkedCount = [&columns] { return static_cast<std::size_t>(std::count(columns.begin(), columns.end(), true)); };
  if (clicked < 0) {
    checks.all = !checks.all;
    std::fill(columns.begin(), columns.end(), checks.all);
  } else if (static_cast<std::size_t>(clicked) < columns.size()) {
    const std::size_t c = static_cast<std::size_t>(clicked);
    if (columns[c] && checkedCount() == columns.size()) {
      // Unchecking one of all: that column alone is searched.
      std::fill(columns.begin(), columns.end(), false);
      columns[c] = true;
    } else {
      columns[c] = !columns[c];
    }
  }
  if (checkedCount() == 0) columns.front() = true;
  // After a click on a column the entry for all follows the columns. After a click on that entry
  // it is corrected only when some column is left unchecked, as when unchecking it leaves just the
  // first of several.
  if (clicked >= 0 || checkedCount() != columns.size()) checks.all = checkedCount() == columns.size();
  return checks;
}

// Turns the checks into column numbers: checked, unchecked, checked gives 0 and 2. When all are
// checked the result is nullopt, meaning no restriction, and not a full list.
std::optional<std::vector<int>> SearchColumnsOf(const TSearchColumnChecks& checks) {
  std::vector<int> columns;
  for (std::size_t c = 0; c < checks.columns.size(); ++c)
    if (checks.columns[c]) columns.push_back(static_cast<int>(c));
  if (columns.size() == checks.columns.size()) return std::nullopt;
  return columns;
}

void TFileGrid::FillSearchPopup(QMenu* menu) {
  menu->clear();
  if (closing_ || !wrap_) return;
  const std::size_t count = static_cast<std::size_t>(wrap_->ColumnCount());
  // Checks remembered for a different number of columns do not fit this view, so they start anew
  // with all checked.
  if (searchChecks_.columns.size() != count) searchChecks_ = {std::vector<bool>(count, true), true};
  auto apply = [this] {
    wrap_->SetSearchColumns(SearchColumnsOf(searchChecks_));
    wrap_->ResetLastFilter();
    wrap_->SetSearchText(rememberedSearch_);
  };
  QList<QAction*> columnItems;
  for (std::size_t c = 0; c < count; ++c) {
    QAction* item = menu->addAction(wrap_->Captions()[c]);
    item->setCheckable(true);
    item->setChecked(searchChecks_.columns[c]);
    item->setData(static_cast<int>(c));
    columnItems << item;
  }
  menu->addSeparator();
  QAction* all = menu->addAction(TextOr("all", "Vše"));
  all->setObjectName(QStringLiteral("popup_searchall"));
  all->setCheckable(true);
  all->setChecked(searchChecks_.all);
  // The negative number is what ChangeSearchColumns takes for a click on this entry; column
  // entries carry their index.
  all->setData(-1);
  columnItems << all;
  // One click can change other entries too, so all check marks are set from the new state.
  // setChecked does not emit triggered, hence no recursion. The captures are copies, because the
  // slot runs after this method has returned.
  for (QAction* item : columnItems)
    connect(item, &QAction::triggered, this, [this, item, columnItems, all, apply] {
      searchChecks_ = ChangeSearchColumns(searchChecks_, item->data().toInt());
      for (QAction* other : columnItems)
        other->setChecked(other == all ? searchChecks_.all
                                       : searchChecks_.columns[static_cast<std::size_t>(other->data().toInt())]);
      apply();
    });
  menu->addSeparator();
  QAction* words = menu->addAction(TextOr("popup_words", "Hledat slova"));
  words->setObjectName(QStringLiteral("popup_words"));
  words->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
  words->setCheckable(true);
  words->setChecked(wrap_->WordSearch());
  words->setData(-1000);
  connect(words, &QAction::triggered, this, [this] { ToggleWordSearch(); });
}

// The same text can match other rows once word search is switched, so the last filter is reset and
// the remembered text is set again.
void TFileGrid::ToggleWordSearch() {
  if (!wrap_) return;
  wrap_->SetWordSearch(!wrap_->WordSearch());
  wrap_->ResetLastFilter();
  wrap_->SetSearchText(rememberedSearch_);
}

void TFileGrid::keyPressEvent(QKeyEvent* event) {
  // Ctrl+W belongs to the word search of the search box; F8 is left to the program.
  if (event->key() == Qt::Key_W && (event->modifiers() & Qt::ControlModifier)) {
    // The key is used up here; other keys go on to the base class.
    ToggleWordSearch();
    return;
  }
  TAdvToolBarFormPatched::keyPressEvent(event);
}
