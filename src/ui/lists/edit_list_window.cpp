/*
 * Builds the list window over one table and turns its buttons, popup items and double clicks into
 * commands. The constructor shows or hides controls by the option bits and connects them; most
 * popup items click the matching button, so both take the same path. Commands that run a dialog
 * find out afterwards whether the list still exists and touch no member if it is gone. The write
 * buttons follow the user's right and the focused row. Free functions ahead of the class turn
 * usage answers and workplace cells into text for the deletion check.
 */
#include "ui/lists/edit_list_window.h"

#include "foundation/json_writing.h"
#include "store/visual_data.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QEvent>
#include <algorithm>
#include <boost/json.hpp>

#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/tolva_exception.h"
#include "platform/window_messages.h"
#include "ui/grid/grid_delegate.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "store/record_saver.h"
#include "store/result_table.h"
#include "store/table_catalogue.h"
#include "store/user_rights.h"
#include "store/write_rights.h"
#include "ui/editor/record_editor.h"
#include "ui/lists/write_refusal.h"
#include "ui/dialogs/adv_filter_form.h"
#include "ui/controls/form_status_bar.h"
#include "ui/controls/glow_button.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_view.h"
#include "ui/controls/label_panel.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/modal_run.h"
#include "ui/measure_helpers.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

namespace json = boost::json;

namespace {

// In a table with two schemas, RefuseSuppliedRow turns away rows numbered below this: 1999999 is
// refused, 2000000 is not.
constexpr std::int64_t kFirstOwnID = 2000000;

// Popup positions (separators included).
enum { piAdd = 0, piAddUser = 1, piEdit = 2, piCopy = 3, piDelete = 4, piN1 = 5, piShowFile = 6, piHistory = 7,
       piExport = 8, piSearch = 9, piN2 = 10, piSelect = 11 };

// Translates the option bits into the base form's three-way settings. Check mode is stated either
// way, 1 or -1; for multiple checks 0 means that neither bit was given, and eoMultiCheck wins when
// both are set.
TvtFormOptions ListOptions(std::uint16_t queryOptions, std::uint16_t options, const std::string& layoutSuffix) {
  TvtFormOptions o;
  o.layoutSuffix = layoutSuffix;
  o.queryOptions = queryOptions;
  o.checkMode = (options & eoCheckMode) ? 1 : -1;
  o.multiCheck = (options & eoMultiCheck) ? 1 : ((options & eoSingleCheck) ? -1 : 0);
  return o;
}

}  // namespace

// The values are sums of editor flag bits, for example 33 = 32 + 1 and 72 = 64 + 8, and EditRecord
// joins them with the extra flags by a bitwise or. A mixture list gets 128 just when its query
// options carry 0x80. Kinds not named here need no flags.
std::uint16_t EditorFlagsFor(LoadData kind, std::uint16_t queryOptions) {
  switch (kind) {
    case ldLegislativa: return 33;
    case ldEccs: return 72;
    case ldDocTemplate: case ldTemplate: case ldAddon: case ldDistributor: return 1;
    case ldSVHC: case ldMSDSTemplateText: case ldCMR: case ldHGHS: case ldDossierNote: return 64;
    case ldClassI: case ldAddonCategory: return 2;
    case ldMSDSMixture: return (queryOptions & 0x80) ? 128 : 0;
    case ldPelNpk: case ldPelNpkEU: return 12;
    case ldModule: return 16;
    default: return 0;
  }
}

// Has three outcomes the deletion check must keep apart: no value when the answer cannot be read,
// an empty text when the record is not in use, and otherwise one line for each place of use.
std::optional<std::string> UsageOfFindAnswer(std::string_view answer) {
  std::string text = TrimUTF8(answer);
  // The object may come wrapped in a one-element array; dropping the outer brackets turns
  // [{"Count":2}] into {"Count":2}, which the test for an object below accepts.
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  json::error_code ec;
  json::value v = json::parse(text, ec);
  if (ec || !v.is_object()) return std::nullopt;
  const json::object& o = v.as_object();
  const json::value* count = o.if_contains("Count");
  if (!count || (count->is_number() && count->to_number<double>() == 0)) return std::string();
  const json::value* data = o.if_contains("Data");
  json::value rows;
  // Data may be the array itself or a string holding the array as JSON text, which needs a second
  // parse. With a count but no Data, rows stays null and the answer counts as unreadable.
  if (data && data->is_string()) rows = json::parse(std::string(data->as_string()), ec);
  else if (data) rows = *data;
  if (ec || !rows.is_array()) return std::nullopt;
  std::string usage;
  const json::array& a = rows.as_array();
  // Eight rows at most are listed, to keep the question short; 11 rows give the first eight and
  // then "... (3)".
  for (std::size_t i = 0; i < a.size() && i < 8; ++i) {
    if (!a[i].is_object()) continue;
    const json::object& r = a[i].as_object();
    std::string line;
    // Empty or missing cells leave no stray comma: n "Glue", an empty name and prod_id "A7" give
    // "Glue, A7".
    for (const char* f : {"n", "name", "prod_id"}) {
      const json::value* cell = r.if_contains(f);
      const std::string t = cell ? JsonValueText(*cell) : std::string();
      if (t.empty()) continue;
      line += (line.empty() ? "" : ", ") + t;
    }
    usage += line + "\n";
  }
  if (a.size() > 8) usage += "... (" + std::to_string(a.size() - 8) + ")";
  return TrimUTF8(usage);
}

// Reads both forms of a workplace cell. In a JSON array an item is an ID or an array whose first
// element is the ID, as number or text: [[5,"x"],"7",9] gives 5, 7 and 9. Anything else is split
// at semicolons. Pieces that are not numbers are dropped, and a broken array gives an empty list.
std::vector<std::int64_t> WorkplaceIDs(std::string_view aou) {
  std::vector<std::int64_t> ids;
  const std::string text = TrimUTF8(aou);
  const auto add = [&ids](const json::value& v) {
    std::int64_t id = 0;
    if (v.is_int64()) ids.push_back(v.as_int64());
    else if (v.is_string() && TryTextToInt64(TrimUTF8(std::string(v.as_string())), id)) ids.push_back(id);
  };
  if (!text.empty() && text.front() == '[') {
    json::error_code ec;
    const json::value v = json::parse(text, ec);
    if (!ec && v.is_array())
      for (const json::value& item : v.as_array()) {
        if (item.is_array()) {
          if (!item.as_array().empty()) add(item.as_array().front());
        } else {
          add(item);
        }
      }
    return ids;
  }
  std::size_t start = 0;
  while (start <= text.size()) {
    // Without a further semicolon, find returns npos and min cuts it to the text's end. For "5;7"
    // the pieces start at 0 and 2; start then becomes 4, past the size of 3, and the loop ends.
    const std::size_t end = std::min(text.find(';', start), text.size());
    std::int64_t id = 0;
    if (TryTextToInt64(TrimUTF8(text.substr(start, end - start)), id)) ids.push_back(id);
    start = end + 1;
  }
  return ids;
}

// Lists the rows whose workplace cell contains id. A row with no other workplace settles the
// matter: onlyPlace is set, that single line is returned, and CheckWorkplaceUse refuses the
// deletion. Otherwise up to eight lines are kept while the count goes on, so ten uses end with
// "... (2)".
std::string WorkplaceUse(const TSQLTolvaTableDB& rows, std::int64_t id, bool& onlyPlace) {
  onlyPlace = false;
  const int aou = rows.FieldIndex("aou"), code = rows.FieldIndex("prod_id"), name = rows.FieldIndex("nazev_prod");
  if (aou < 0) return {};
  std::string usage;
  int count = 0;
  for (int r = 1; r <= rows.RowCount(); ++r) {
    const std::vector<std::int64_t> ids = WorkplaceIDs(rows.GetU(r, aou));
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) continue;
    const std::string line = std::string(code >= 0 ? rows.GetU(r, code) : "") + ", " +
                             std::string(name >= 0 ? rows.GetU(r, name) : "");
    if (ids.size() == 1) {
      onlyPlace = true;
      return line;
    }
    if (++count <= 8) usage += line + "\n";
  }
  if (count > 8) usage += "... (" + std::to_string(count - 8) + ")";
  return TrimUTF8(usage);
}

namespace {

// Add and copy need the right to write the table; delete, the right to change
// the focused row too. Edit needs the right to write the table: a row of the
// shared register then opens read-only (the editor keeps what is the
// customer's own changeable), so the keys reach what a double click reaches.
// A command refused is off, its hint says why; an edit that opens read-only
// is on with the reason as its hint.
void ApplyWriteCommands(TvtForm& list, TBasicData& table) {
  // The ID -1 asks about the table as a whole, without a row.
  const QString forTable = WriteRefusal(table, -1);
  const std::int64_t focused = list.Binder() ? list.Binder()->FocusedID() : -1;
  // A refusal for the table also holds for the row; the row is asked about separately just when
  // the table may be written and a row is focused.
  const QString forRow = forTable.isEmpty() && focused >= 0 ? WriteRefusal(table, focused) : forTable;
  // With the table's right, only a shared row is refused.
  const bool readOnlyRow = forTable.isEmpty() && focused >= 0 && !forRow.isEmpty();
  // The button's own tooltip is stored in a property the first time, before a refusal can
  // overwrite it; later calls find the property and do not store the refusal as the button's hint.
  const auto apply = [&list](const char* name, const QString& why, bool usable) {
    auto* button = list.findChild<QWidget*>(QLatin1String(name));
    if (!button) return;
    // The button's own hint comes back once it may be used again.
    if (!button->property("allowedHint").isValid()) button->setProperty("allowedHint", button->toolTip());
    button->setEnabled(usable);
    button->setToolTip(why.isEmpty() ? button->property("allowedHint").toString() : why);
  };
  apply("btn_add", forTable, forTable.isEmpty());
  apply("btn_copy", forTable, forTable.isEmpty());
  apply("btn_edt", forRow, forRow.isEmpty() || readOnlyRow);
  apply("btn_del", forRow, forRow.isEmpty());
}

// Shown again, a kept list may serve another user: its commands follow him.
class TWriteCommandsOnShow : public QObject {
 public:
  TWriteCommandsOnShow(TvtForm* list, TBasicData* table) : QObject(list), list_(list), table_(table) {
    list->installEventFilter(this);
  }
  // Returning false lets the list handle its show event as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == list_ && event->type() == QEvent::Show) ApplyWriteCommands(*list_, *table_);
    return false;
  }

 private:
  TvtForm* list_;
  TBasicData* table_;
};

}  // namespace

// Shows, hides and connects the controls the base form has built, by the option bits. The checked
// table is kept only in check mode, and it stays the caller's: the list holds a plain pointer that
// DetachForRelease clears on closing.
TvtEditForm::TvtEditForm(QWidget* owner, TBasicData* data, TSQLTolvaTableDB* checkedTable, std::uint16_t queryOptions,
                         std::uint16_t options, const std::string& layoutSuffix)
    : TvtForm(owner, data, ListOptions(queryOptions, options, layoutSuffix)),
      data_(data),
      checkedTable_((options & eoCheckMode) ? checkedTable : nullptr),
      queryOptions_(queryOptions),
      options_(options) {
  setObjectName(QStringLiteral("vtEditForm"));
  // Without a usable form there are no controls to set up; the creator has to ask CreateOK before
  // using the list.
  if (!CreateOK()) return;
  auto* menu = findChild<QMenu*>(QStringLiteral("vtPopup"));
  const QList<QAction*> items = menu ? menu->actions() : QList<QAction*>{};
  // Gives null for a position the menu does not have, so a missing or shorter popup needs no
  // further tests.
  const auto item = [&items](int index) { return index < items.size() ? items[index] : nullptr; };
  const auto show = [](QWidget* w, bool on) { if (w) w->setVisible(on); };
  const auto showItem = [&item](int index, bool on) { if (QAction* a = item(index)) a->setVisible(on); };

  if (options_ & eoFilter) {
    if (auto* bottom = findChild<QWidget*>(QStringLiteral("PanelBottom"))) {
      auto* button = new TTolvaGlowButton(UTF8ToStr(TranslatedText(UiTables(), "btn_filter2")), bottom);
      button->setObjectName(QStringLiteral("btn_filter2"));
      if (auto* layout = qobject_cast<QBoxLayout*>(bottom->layout())) layout->insertWidget(2, button);
      connect(button, &QPushButton::clicked, this, &TvtEditForm::FilterClick);
    }
  }
  if (!(options_ & eoCheckMode))
    for (int i = piN2; i < items.size(); ++i) showItem(i, false);
  const bool editStrip = (options_ & eoEditStrip) && !(options_ & eoNoEditStrip);
  SetEditPanelWanted(editStrip);
  show(findChild<QWidget*>(QStringLiteral("PanelEdit")), editStrip);
  if (editStrip) {
    // Any of these bits turns the strip into a selection: what is not named is hidden. With
    // eoOnlyAdd and eoOnlyEdit, Add and Edit stay while Delete goes, and so does Copy, which has
    // no bit of its own.
    if (options_ & (eoOnlyAdd | eoOnlyDelete | eoOnlyEdit)) {
      const std::pair<const char*, std::pair<int, std::uint16_t>> commands[] = {
          {"btn_add", {piAdd, eoOnlyAdd}}, {"btn_del", {piDelete, eoOnlyDelete}}, {"btn_edt", {piEdit, eoOnlyEdit}},
          {"btn_copy", {piCopy, 0}}};
      for (const auto& [name, what] : commands) {
        const bool on = what.second && (options_ & what.second);
        show(Button(name), on);
        showItem(what.first, on);
      }
    }
    if (options_ & eoNoCopy) {
      show(Button("btn_copy"), false);
      showItem(piCopy, false);
    } else if (auto* copy = qobject_cast<QPushButton*>(Button("btn_copy"))) {
      connect(copy, &QPushButton::clicked, this, &TvtEditForm::CopyRecord);
    }
    // Each button passes itself along, because EditRecord takes the command from the sender's
    // object name.
    for (const char* name : {"btn_add", "btn_edt", "btn_function", "btn_merge"})
      if (auto* b = qobject_cast<QPushButton*>(Button(name)))
        connect(b, &QPushButton::clicked, this, [this, b] { EditRecord(b); });
    if (auto* del = qobject_cast<QPushButton*>(Button("btn_del")))
      connect(del, &QPushButton::clicked, this, [this, del] { DeleteRecord(del); });
    showItem(piAddUser, false);
  } else {
    for (int i = piAdd; i <= piN1; ++i) showItem(i, false);
  }
  showItem(piHistory, (options_ & eoHistory) != 0);
  if (options_ & eoNoExport) showItem(piExport, false);
  showItem(piShowFile, (options_ & eoShowFile) != 0);
  if (options_ & eoShowFile) {
    if (auto* bottom = findChild<QWidget*>(QStringLiteral("PanelBottom"))) {
      auto* button = new TTolvaGlowButton(UTF8ToStr(TranslatedText(UiTables(), "btn_showfile")), bottom);
      button->setObjectName(QStringLiteral("btn_showfile"));
      button->setFixedWidth(FontUnits(*button, 8));
      if (auto* layout = qobject_cast<QBoxLayout*>(bottom->layout())) layout->insertWidget(0, button);
      connect(button, &QPushButton::clicked, this, &TvtEditForm::ShowFile);
    }
  }
  if (auto* order = qobject_cast<QPushButton*>(Button("btn_sortresult"))) {
    // Ordering makes sense just where several rows can be checked. Rebind disconnects and connects
    // this same slot when a kept list changes its mode, so it must stay a plain member slot.
    if (IsCheckMode() && Binder()->MultiCheck()) connect(order, &QPushButton::clicked, this, &TvtEditForm::OrderChecked);
    else order->hide();
  }
  if (menu) {
    for (int i = 0; i < items.size(); ++i)
      connect(items[i], &QAction::triggered, this, [this, i] { PopupCommand(i); });
  }
  connect(Tree(), &QAbstractItemView::doubleClicked, this, [this] { NodeDblClick(); });
  Tree()->Delegate()->PaintText = [this](const QModelIndex& index, QFont& font, QColor& color) {
    PaintRowText(index, font, color);
  };
  if (data_->GetLoadData() == ldMSDS) SetHelpContext(900);
  if (data_->GetLoadData() == ldDocTemplate) SetHelpContext(1100);
  if (checkedTable_ && checkedTable_->RowCount() > 0) ApplyCheckedTable();
  // Add, copy, edit and delete follow the user's right and the focused row.
  if (QItemSelectionModel* rows = Tree()->selectionModel())
    connect(rows, &QItemSelectionModel::selectionChanged, this, [this] { ApplyWriteCommands(*this, *data_); });
  new TWriteCommandsOnShow(this, data_);
  // The first state has to be set by hand, since the connection above reacts to later changes of
  // the selection.
  ApplyWriteCommands(*this, *data_);
}

// A legislation deletion still under way has left its wait cursor on, and LegislationDeleted can
// no longer take it off. Open requests are dropped so that no answer is meant for a list that is
// gone.
TvtEditForm::~TvtEditForm() {
  WindowServices().DropRequests(this);
  if (DeleteRecordDoc) QApplication::restoreOverrideCursor();
}

QWidget* TvtEditForm::Button(const char* name) const { return findChild<QWidget*>(QLatin1String(name)); }

std::int64_t TvtEditForm::SelectedID() const { return Binder()->FocusedID(); }

// In a customer-only table all rows share schema 1; in other tables the schema is looked up from
// the row's ID.
std::string TvtEditForm::SchemaOfRow(std::int64_t id) const {
  return data_->HasFlag(cfCustomerOnly) ? data_->GetSchema(1) : data_->GetSchemaOfID(id);
}

// Shows the refusal itself, so the caller just leaves when this returns true. It applies to tables
// with two schemas except ldEccs.
bool TvtEditForm::RefuseSuppliedRow(std::int64_t id) const {
  if (!data_->HasFlag(cfTwoSchemas) || data_->GetLoadData() == ldEccs || id >= kFirstOwnID) return false;
  ETolvaException(TError::Err_baselist_edit, {}).ShowError();
  return true;
}

bool TvtEditForm::HasEditRight() {
  return data_->State().HasRight(TUserRights{WriteRightOf(data_->ServiceName())}, TReport::Show, this);
}

// A runner that has been set takes the place of the modal run. A dialog that ends without an
// answer counts as cancelled.
int TvtEditForm::ShowDialog(TAdvFilterForm& dialog) {
  if (runFilterDialog_) return runFilterDialog_(dialog);
  const TModalAnswer answer = RunModalWindow(&dialog, this);
  return answer.Answered() ? answer.result : mrCancel;
}

// Fills one call for the record editor from the sender: a menu action carrying a schema, the Add
// button, or a command on the focused row. The list is busy until the editor returns. If the list
// was destroyed meanwhile, the method leaves at once, since even clearing the busy mark would
// touch freed memory.
void TvtEditForm::EditRecord(QObject* sender) {
  const std::string command = sender ? StrToUTF8(sender->objectName()) : std::string();
  // An existing row opens for any user who may see it; changing it needs the right.
  const bool opensRow = command == "btn_edt";
  if (Busy() || (!opensRow && !HasEditRight())) return;
  SetBusy(true);
  TRecordEditorCall call;
  call.owner = Host();
  call.table = data_;
  call.command = command;
  call.flags = EditorFlagsFor(data_->GetLoadData(), queryOptions_) | extraEditorFlags_;
  call.caption = windowTitle().trimmed();
  if (auto* menuItem = qobject_cast<QAction*>(sender); menuItem && menuItem->property("schema").isValid()) {
    call.schema = data_->GetSchema(menuItem->property("schema").toInt());
  } else if (command == "btn_add") {
    // New rows go to schema 1 where the table is the customer's or has two schemas, otherwise to
    // schema 0.
    const bool customer = data_->HasFlag(cfCustomerOnly) || data_->HasFlag(cfTwoSchemas);
    call.schema = data_->GetSchema(customer ? 1 : 0);
  } else {
    call.id = SelectedID();
    if (call.id < 0) {
      SetBusy(false);
      return;
    }
    // A row the user may not change opens read-only, saying why.
    call.flags |= EditorFlag::efShowIfRefused;
    call.schema = SchemaOfRow(call.id);
  }
  bool saved = false;
  // Saved views are edited in the filter dialog instead of the record editor; saved stays false,
  // so no recordChanged follows.
  if (data_->GetLoadData() == ldView) {
    TAdvFilterArg arg;
    arg.viewId = call.id;
    TFormPtr<TAdvFilterForm> dialog = MakeForm<TAdvFilterForm>(this, -1, std::string(), arg, afView, nullptr);
    QPointer<TvtEditForm> self(this);
    ShowDialog(*dialog);
    if (!self) return;  // closed with its owner while the dialog ran
  } else {
    QPointer<TvtEditForm> self(this);
    saved = WindowServices().EditRecord(call);
    if (!self) return;
  }
  if (saved) emit recordChanged(sender);
  SetBusy(false);
}

void TvtEditForm::CopyRecord() {
  if (Busy() || !HasEditRight()) return;
  SetBusy(true);
  const std::int64_t id = SelectedID();
  if (id >= 0) WindowServices().CopyRecord(data_, id, this);
  SetBusy(false);
}

// ApplyCheckedTable adds checks and takes none away, so a null or empty table is the way to clear
// them; Requery uses it like that to reset a kept list.
void TvtEditForm::SetCheckedTable(TSQLTolvaTableDB* table) {
  checkedTable_ = table;
  if (table && table->RowCount() > 0) {
    ApplyCheckedTable();
    return;
  }
  Binder()->UncheckAll();
  Binder()->ReportCounts();
}

// Checks the rows whose IDs are in the checked table and focuses the first of them in grid order.
// The IDs are sorted for the binary search, and each one found is removed, so the walk can stop
// early: with 7, 3 and 9, finding 7 leaves 3 and 9. IDs the grid does not have are passed over.
void TvtEditForm::ApplyCheckedTable() {
  if (!checkedTable_) return;
  std::vector<std::int64_t> ids;
  checkedTable_->GetIDs(ids);
  std::sort(ids.begin(), ids.end());
  TGridModel* model = Binder()->Model();
  int first = -1;
  for (int r : model->OrderedRows()) {
    if (ids.empty()) break;
    const auto it = std::lower_bound(ids.begin(), ids.end(), model->RowID(r));
    if (it == ids.end() || *it != model->RowID(r)) continue;
    model->SetCheckState(r, Qt::Checked);
    ids.erase(it);
    if (first < 0) first = r;
  }
  // With no match the focus goes to the first row shown; an empty grid gets no focus.
  if (first < 0 && model->rowCount() > 0) first = model->TableRowOf(0);
  if (first >= 0) Binder()->SelectNode(first);
  Binder()->ReportCounts();
}

// Returns whether the key was used; on false the caller may treat it in its own way.
bool TvtEditForm::OpenRowByKey() {
  // A pick list keeps Return for its Ok; an edit list opens the row as a double
  // click does, read-only where the user may not change it (the editor decides).
  auto* edit = Button("btn_edt");
  if (IsCheckMode() || !edit || !edit->isVisible() || SelectedID() < 0) return false;
  // Not inside the key's own handling: the editor runs its own loop.
  QMetaObject::invokeMethod(this, [self = QPointer<TvtEditForm>(this)] {
    // This runs later from the event loop, when the list may be gone or another command may have
    // started.
    if (self && !self->Busy()) self->EditRecord(self->Button("btn_edt"));
  }, Qt::QueuedConnection);
  return true;
}

// The edit strip decides: with it a double click edits the row even if the list can also show
// files.
void TvtEditForm::NodeDblClick() {
  if (SelectedID() < 0) return;
  const bool editStrip = (options_ & eoEditStrip) && !(options_ & eoNoEditStrip);
  if (editStrip) EditRecord(Button("btn_edt"));
  else if (options_ & eoShowFile) ShowFile();
}

void TvtEditForm::FilterClick() {
  if (FilterBusy()) return;
  SetFilterBusy(true);
  TAdvFilterArg arg;
  // The dialog starts from the rules confirmed last time, so a filter can be changed step by step;
  // Cancel leaves them as they were.
  arg.filterRules = filterRules_;
  TFormPtr<TAdvFilterForm> dialog = MakeForm<TAdvFilterForm>(this, -1, std::string(), arg, afFilter, data_);
  QPointer<TvtEditForm> self(this);
  const int answer = ShowDialog(*dialog);
  if (!self || !dialog) return;  // closed with its owner while the dialog ran
  if (answer == mrOk) {
    filterRules_ = dialog->FilterRules();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The pass reports its progress to this list while it runs.
    auto* visual = dynamic_cast<TVisualData*>(data_);
    // The callback holds a plain pointer to this list, so it must not stay in the table after the
    // pass; it is cleared below, and DetachForRelease clears it as well.
    if (visual) visual->FilterProgress = [this](int value, int total) { ShowFilterProgress(value, total); };
    try {
      WindowServices().ApplyFilters(data_, filterRules_);
    } catch (ETolvaException& e) {
      e.ShowError();
    }
    if (visual) visual->FilterProgress = nullptr;
    QApplication::restoreOverrideCursor();
    if (auto* strip = findChild<TLabelPanel*>(QStringLiteral("PanelFilter"))) {
      strip->setText(UTF8ToStr(TranslatedText(UiTables(), "flt") + ": " + ActiveFilterNames(filterRules_)));
      strip->setVisible(HasActiveFilters(filterRules_));
    }
  }
  SetFilterBusy(false);
}

// A form without a status bar shows no progress; otherwise the third panel reads, for example, the
// word for filter followed by ": 50/200".
void TvtEditForm::ShowFilterProgress(int value, int total) {
  if (QLabel* panel = FormStatusBar() ? FormStatusBar()->Panel(2) : nullptr)
    panel->setText(UTF8ToStr(TranslatedText(UiTables(), "flt")) + QStringLiteral(": %1/%2").arg(value).arg(total));
}

// Fewer than two checked rows leave nothing to order. The dialog gets a plain pointer to the
// checked rows, so they are declared before it and outlive it.
void TvtEditForm::OrderChecked() {
  std::unique_ptr<TSQLTolvaTableDB> checked = VTGetValues();
  if (!checked || checked->RowCount() < 2) return;
  TAdvFilterArg arg;
  arg.orderTable = checked.get();
  TFormPtr<TAdvFilterForm> dialog = MakeForm<TAdvFilterForm>(this, -1, std::string(), arg, afOrder, data_);
  QPointer<TvtEditForm> self(this);
  const int answer = ShowDialog(*dialog);
  if (!self || !dialog) return;  // closed with its owner while the dialog ran
  if (answer == mrOk) Binder()->SetCheckedOrder(dialog->IDOrder());
}

void TvtEditForm::ShowHistory() {
  if (FilterBusy()) return;
  SetFilterBusy(true);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string schema = data_->GetSchema(0);
  // Query option 0x100 is tested first and wins over 0x80 when both are set; without either,
  // schema 0 is used.
  if (queryOptions_ & 0x100) schema = data_->GetSchema(1);
  else if (queryOptions_ & 0x80) schema = "tolva";
  bool loaded = false;
  try {
    loaded = data_->LoadHistory(-1, schema, THistoryLog::Replace, TNoHistory::Fails);
    // The second log is appended to the first, so it has to be loaded after it: the first load
    // replaces what the change log held.
    if (data_->GetLoadData() == ldEccs)
      if (TBasicData* info = data_->Registry().GetObject(ldECCSInfo)) info->LoadHistory(-1, info->GetSchema(1), THistoryLog::Append, TNoHistory::Answers);
  } catch (ETolvaException& e) {
    e.ShowError();
  }
  QApplication::restoreOverrideCursor();
  TBasicData* log = data_->Registry().GetObject(ldChangeLog);
  if (loaded && log) {
    // The history is itself a list of this class, made with no options, so it has neither an edit
    // strip nor check boxes.
    TFormPtr<TvtEditForm> history = MakeForm<TvtEditForm>(this, log, nullptr, 0, 0);
    history->setWindowFlag(Qt::Window);
    if (auto* top = history->findChild<TLabelPanel*>(QStringLiteral("PanelTop"))) top->setText(windowTitle());
    if (RunModal(*history, this, mrCancel).end == TModalEnd::CallerGone) return;  // closed while the history ran
  }
  Tree()->setFocus();
  SetFilterBusy(false);
}

// Hidden items are refused here too, as an index may come from elsewhere than a click. Commands go
// through their buttons where there is one: a hidden button is passed over, and click does nothing
// on a disabled one, so the write rights hold for the popup as well.
void TvtEditForm::PopupCommand(int index) {
  auto* menu = findChild<QMenu*>(QStringLiteral("vtPopup"));
  if (!menu || index >= menu->actions().size() || !menu->actions()[index]->isVisible()) return;
  menu->close();
  const auto click = [this](const char* name) {
    if (auto* b = qobject_cast<QPushButton*>(Button(name)); b && b->isVisible()) b->click();
  };
  switch (index) {
    case piAdd: click("btn_add"); break;
    case piEdit: click("btn_edt"); break;
    case piCopy:
      // With the focus in the search field, Copy means the selected text there and not the record.
      if (SearchEdit()->hasFocus()) QApplication::clipboard()->setText(SearchEdit()->selectedText());
      else click("btn_copy");
      break;
    case piDelete: click("btn_del"); break;
    case piShowFile: ShowFile(); break;
    case piHistory: ShowHistory(); break;
    case piSearch: SearchEdit()->setFocus(); break;
    case piSelect: click("btn_check"); break;
    default: break;
  }
}
