// The product editor: its window, group boxes, fields, tabs, rights and closing.
#include "screens/products/item_form.h"
#include "screens/classification/classification_overview_box.h"
#include "screens/classification/product_classify.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <boost/json.hpp>

#include "foundation/json_arrays.h"
#include "foundation/json_list_texts.h"
#include "foundation/json_writing.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "platform/window_messages.h"
#include "records/item_info.h"
#include "records/lookup_texts.h"
#include "records/hazard_texts.h"
#include "records/product_fields.h"
#include "records/substance_classification.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/columns_info.h"
#include "store/json_data.h"
#include "store/table_catalogue.h"
#include "ui/control_registry.h"
#include "ui/controls/date_edit.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/label_panel.h"
#include "ui/controls/list_combo.h"
#include "ui/controls/office_controls.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/controls/glow_button.h"
#include "ui/dialogs/modal_run.h"
#include "ui/editor/row_watchers.h"
#include "ui/editor/editor_field.h"
#include "ui/form_ptr.h"
#include "ui/lists/write_refusal.h"
#include "ui/lists/lookup_list.h"
#include "ui/measure_helpers.h"
#include "ui/translation_rows.h"
#include "ui/window_services.h"
#include "ui/window_helpers.h"

namespace json = boost::json;

namespace {

// The group boxes of the form with their Tag in item and SDS mode; the
// sheet-file list and the "other" group swap places in SDS mode.
struct TItemBoxDef {
  // Becomes the box's objectName, which is the key GroupBox() searches by, so it has to match the
  // box names in kItemFields.
  const char* name;
  const char* caption;
  // The tens digit is the tab and the units digit is free: tab t shows the tags t*10 to t*10+9, so
  // 23 lies on tab 2 and 2 on tab 0.
  int tagItem;
  int tagSDS;
};
// The order of the rows is the order of the boxes down the page; the tags decide the tab but not
// the position.
constexpr TItemBoxDef kItemBoxes[] = {
    {"gb_infolatky", "Produkt", 1, 1},
    {"gb_msds", "Bezpečnostní list", 2, 2},
    {"gb_item", "Složky", 10, 10},
    {"gb_fyz", "Fyzikální vlastnosti", 20, 20},
    {"gb_other", "Ostatní", 22, 52},
    {"gb_msdsfile", "Soubory bezpečnostního listu", 52, 22},
    {"gb_adr", "Přepravní informace", 23, 23},
    {"gb_factory", "Informace z výroby", 30, 30},
    {"gb_aou", "Provoz", 32, 32},
    {"gb_repinfo", "Dodatečné info průmyslové havárie", 33, 33},
    {"gb_etkinfo", "Dodatečné info etiketa", 34, 34},
};
// As a tag this would belong to tab 5, past the last one, so the box is shown nowhere. TagOf also
// answers it for an unknown box, which keeps such fields out of the per-tab building.
constexpr int kHiddenTag = 52;

// Which group box a record field is shown in; fields not listed have no control.
struct TItemFieldDef {
  const char* field;
  // Has to name a row of kItemBoxes, because MakeField uses the box's layout without testing the
  // box for null.
  const char* box;
  bool itemOnly;  // hidden in SDS mode
  bool sdsOnly;   // shown in SDS mode only
};
// Fields of one box fill its grid from top to bottom in this order. At most one of the two flags
// may be true, as a row with both would be skipped in either mode.
constexpr TItemFieldDef kItemFields[] = {
    {"prod_id", "gb_infolatky", true, false},
    {"nazev_prod", "gb_infolatky", false, false},
    {"id_latky", "gb_infolatky", false, false},
    {"reg_no", "gb_infolatky", false, false},
    {"urceni", "gb_infolatky", true, false},
    {"ches", "gb_infolatky", true, false},
    {"ov", "gb_infolatky", false, true},
    {"sap", "gb_infolatky", true, false},
    {"kategorie", "gb_infolatky", false, true},
    {"statusl", "gb_infolatky", true, false},
    {"msdsnote", "gb_infolatky", false, true},
    {"datum_expirace", "gb_infolatky", false, true},
    {"bl", "gb_msds", true, false},
    {"producer_id", "gb_msds", false, false},
    {"supplier", "gb_msds", false, false},
    {"class", "gb_msds", false, false},
    {"h", "gb_msds", false, false},
    {"p", "gb_msds", false, false},
    {"datum_bl", "gb_msds", true, false},
    {"bkneed", "gb_msds", true, false},
    {"scenar", "gb_msds", true, false},
    {"hustota", "gb_fyz", false, false},
    {"skupenstvi", "gb_fyz", false, false},
    {"barva", "gb_fyz", false, false},
    {"vzplanuti", "gb_fyz", false, false},
    {"bvaru", "gb_fyz", false, false},
    {"voc", "gb_fyz", false, false},
    {"trida_horlavosti", "gb_fyz", false, false},
    {"rozp_voda", "gb_fyz", false, false},
    {"lzv", "gb_fyz", false, false},
    {"ph", "gb_fyz", false, false},
    {"min_t_skladovani", "gb_fyz", false, false},
    {"teplota_skladovani", "gb_fyz", false, false},
    {"exp_limit", "gb_fyz", false, false},
    {"expozice", "gb_fyz", false, false},
    {"oel", "gb_fyz", false, false},
    {"stel", "gb_fyz", false, false},
    {"stav_pouzivani", "gb_other", true, false},
    {"poznamka", "gb_other", true, false},
    {"poznamka2", "gb_other", true, false},
    {"datum_uziti", "gb_other", true, false},
    {"addonpublic", "gb_other", true, false},
    {"customfile", "gb_other", true, false},
    {"adr", "gb_adr", false, false},
    {"baleni", "gb_factory", false, false},
    {"jn", "gb_factory", false, false},
    {"typ_obalu", "gb_factory", false, false},
    {"pouziti", "gb_factory", false, false},
    {"skl_trida", "gb_factory", false, false},
    {"zpusob_skladovani", "gb_factory", false, false},
    {"rep_sp", "gb_repinfo", false, false},
    {"sarze", "gb_etkinfo", false, false},
};

// The default workplace of a new item: the first customer identifier.
constexpr std::int64_t kDefaultWorkplace = 2000001;
// Milliseconds from creation to the load of the later tabs.
constexpr int kDeferredLoadMs = 150;
// Widths in units of "XX" in the window's font.
constexpr int kLabelUnits = 9;
constexpr int kDefaultInputUnits = 14;
constexpr int kWidestInputUnits = 26;

constexpr const char* kDropChangesFallback = "Záznam byl změněn. Zavřít okno bez uložení změn?";

// The prefix plus the field name is the control's objectName. Both list types share "cmb_" because
// MakeField looks up their translation row under that same name.
QString ControlPrefix(TColumnType type) {
  switch (type) {
    case TColumnType::Flag: return QStringLiteral("chck_");
    case TColumnType::Date: return QStringLiteral("dt_");
    case TColumnType::Language:
    case TColumnType::ListText:
    case TColumnType::ListIndex: return QStringLiteral("cmb_");
    default: return QStringLiteral("edt_");
  }
}

}  // namespace

// Each early return leaves the form constructed but not usable, so a caller has to test Usable()
// before running it, as EditProduct does. An id of -1 means a new record.
TItemForm::TItemForm(QWidget* owner, const std::string& schema, std::int64_t id, TBasicData* table)
    : TDialogForm(owner), schema_(schema), recordId_(id), table_(table) {
  setWindowFlag(Qt::Window, true);
  setObjectName(QStringLiteral("ItemForm"));
  setMinimumSize(SizeInFontUnits(*this, 37, 40));
  isMSDS_ = table_ && table_->GetLoadData() == ldMSDS;
  // Gives 1900 for a new item and 1910 for an existing one, 1950 and 1960 in SDS mode.
  SetHelpContext((isMSDS_ ? 1950 : 1900) + (id == -1 ? 0 : 10));
  SetUsable(false);
  askDelete_ = [this](const QString& row) {
    return ShowTaskDialog(row.toStdString(), Text("deldlg", "Smazat").toStdString() + " ?", {mrYes, mrNo}, this) ==
           mrYes;
  };
  // Number 13 asks whether to stop a running save and has No as its default, so a stray Enter does
  // not break the save. Number 31 asks about unsaved changes and brings its own text in case the
  // message has none.
  ask_ = [this](int number) {
    const int byDefault = number == 13 ? mrNo : mrYes;
    const char* fallback = number == 31 ? kDropChangesFallback : nullptr;
    return ShowNumberedMessage(number, {}, {mrYes, mrNo}, this, fallback ? fallback : "", byDefault) == mrYes;
  };
  // Has to exist before LoadAndBuild, which hands its window handle to the record loader.
  messages_ = new TMessageWindow([this](TWindowMessage& m) { HandleMessage(m); }, this);
  if (!table_) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Puts the cursor back on each way out of the constructor, the early returns below included.
  struct Restore {
    ~Restore() { QApplication::restoreOverrideCursor(); }
  } restore;
  const tState& state = table_->State();
  // A first value from the user's right alone; ApplyRights replaces it with the verdict for this
  // particular record.
  canEdit_ = state.HasRight({TUserRight::uRedit}, TReport::Silent);
  // A new record needs the edit right; the rights message says so.
  if (id == -1 && !state.HasRight({TUserRight::uRedit}, TReport::Show, this)) return;
  if (!LoadAndBuild(id)) return;
  const std::string name = JsonMemberText(data_->Records[0].Document, "nazev_prod");
  panelTop_->setText(id == -1 ? Text("newitem", "Nová položka", isMSDS_ ? "t2" : "t") : UTF8ToStr(name));
  setWindowTitle(panelTop_->text());
  // A new record can be applied at once, though nothing was typed yet. The questions on closing
  // look at edited_ instead, so this alone does not make them appear. It must be set before
  // ApplyRights, which enables the Apply button from it.
  modified_ = id == -1;
  ApplyRights();
  WatchRemoteChanges();
  // The first tab appears without waiting for the rest. If the user opens a later tab before the
  // timer fires, TabChanged does the load itself and the timer's call then returns at once.
  deferredTimer_ = new QTimer(this);
  deferredTimer_->setSingleShot(true);
  connect(deferredTimer_, &QTimer::timeout, this, [this] { DeferredLoad(); });
  deferredTimer_->start(kDeferredLoadMs);
}

// Reads the record and builds the window over it; false (the failure shown) when it cannot.
bool TItemForm::LoadAndBuild(std::int64_t id) {
  // The order matters: the record comes first, then the group boxes, then the fields, which are
  // placed in those boxes and filled from the record.
  try {
    data_ = TJSONData::CreateFromTemplate(this, schema_, table_, id, TRecordLanguages::One, Handle(), "tolva");
    if (!data_ || !data_->Valid) {
      data_.reset();
      return false;
    }
    BuildForm();
    // Set in the record before BuildFields(0), so that the prod_id control is filled with the
    // proposed code like any stored value.
    if (id == -1 && !isMSDS_)
      data_->SetValue(0, "prod_id", json::string(std::to_string(NextProductCode(ProductCodes(*table_)))));
    InitWorkplaces();
    LoadSheetFiles();
    InitMixture();
    RefreshSubList();
    ShowSheetKind();
    // Builds the fields of the first tab only; DeferredLoad adds those of the others.
    BuildFields(0);
    TabChanged(0);
    SetUsable(true);
  } catch (ETolvaException& e) {
    ETolvaException err(TError::Err_init_form, {"TItemForm.Create", e.what()});
    err.LogError();
    err.ShowError();
    SetUsable(false);
    return false;
  }
  return true;
}

// The control registry is shared by the whole program, so the entries of this form's controls have
// to leave it while the controls still exist. The table's row message flag is cleared only if this
// form had set it.
TItemForm::~TItemForm() {
  rowWatch_.reset();
  if (rowMessagesSet_ && table_) table_->SetFlag(cfRowMessages, false);
  std::vector<QObject*> objects;
  for (const auto& f : fields_) objects.push_back(f->Control());
  for (const TComponentRow& row : componentRows_)
    for (TEditBtn* cell : row.cells)
      if (cell) objects.push_back(cell);
  AllControls().Unregister(objects);
}

// The handle belongs to the helper message window, not to the form, so messages sent to it arrive
// in HandleMessage.
TWindowHandle TItemForm::Handle() const { return messages_->Handle(); }

bool TItemForm::Saving() const { return data_ && data_->Operation != joNone; }

QString TItemForm::Caption() const { return panelTop_ ? panelTop_->text() : QString(); }

// Looks up the translation row by key and column and takes the fallback, read as UTF-8, when there
// is no table or the text is empty.
QString TItemForm::Text(const char* key, const char* fallback, const char* column) const {
  const std::string text = table_ ? TranslatorFieldText(&table_->Registry(), key, column) : std::string();
  return text.empty() ? QString::fromUtf8(fallback) : UTF8ToStr(text);
}

int TItemForm::Unit() const { return fontMetrics().horizontalAdvance(QStringLiteral("XX")); }

// --- building

void TItemForm::BuildForm() {
  resize(SizeInFontUnits(*this, 47, 53));
  panelTop_ = new TLabelPanel(this);
  panelTop_->setObjectName(QStringLiteral("PanelTop"));
  panelTop_->setFixedHeight(BandHeight(*this));
  FormLayout()->addWidget(panelTop_);
  // The tab captions come as a JSON list of texts.
  const std::string key = isMSDS_ ? "tabsetitemsds" : "tabsetitem";
  QStringList captions = JSONToStringList(TranslatorFieldText(&table_->Registry(), key, "v"));
  const char* fallback[] = {"Produkt", "Složení", "Fyzikální a přepravní údaje", "Provozní údaje"};
  // Fills up only the captions that are absent: a translated list of two keeps both and takes the
  // last two from the fallback. The fallback needs an entry for each tab.
  for (int t = static_cast<int>(captions.size()); t < kItemTabCount; ++t) captions << QString::fromUtf8(fallback[t]);
  tabs_ = new TOfficeTabSet(this);
  tabs_->setObjectName(QStringLiteral("TabSet"));
  tabs_->setDrawBase(false);
  tabs_->setExpanding(false);
  for (int t = 0; t < kItemTabCount; ++t) tabs_->addTab(captions[t]);
  FormLayout()->addWidget(tabs_);
  pages_ = new QWidget(this);
  pages_->setObjectName(QStringLiteral("PanelMain"));
  auto* stack = new QVBoxLayout(pages_);
  stack->setContentsMargins(12, 6, 12, 6);
  stack->setSpacing(6);
  FormLayout()->addWidget(pages_, 1);
  BuildGroupBoxes();
  BuildButtons();
  auto* status = new TFormStatusBar(this);
  status->setObjectName(QStringLiteral("StatusBar"));
  for (int width : {350, 150, 0}) status->AddPanel(width);
  FormLayout()->addWidget(status);
  // Connected after the tabs were added, because QTabBar reports a change of the current tab when
  // it gets its first one, and TabChanged should not run that early.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) { TabChanged(tab); });
  // The application signals focus changes for all its windows, hence the test that the widget
  // belongs to this form.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now && now->window() == this) ShowFieldStatus(now);
  });
}

void TItemForm::BuildGroupBoxes() {
  auto* stack = static_cast<QVBoxLayout*>(pages_->layout());
  for (const TItemBoxDef& def : kItemBoxes) {
    auto* box = new TOfficeGroupBox(QString::fromUtf8(def.caption), pages_);
    box->setObjectName(QLatin1String(def.name));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(8, 4, 8, 8);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(2, 1);
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    box->hide();
    stack->addWidget(box);
    // Both tags are kept with the box, and the mode picks one of them when it is read.
    boxes_.push_back({box, def.tagItem, def.tagSDS});
    boxRows_[box] = 0;
  }
  stack->addStretch(1);
  // These parts find their box through boxes_, so they can be built only after the loop has filled
  // it.
  BuildComposition(GroupBox(QStringLiteral("gb_item")));
  BuildMixtureButton(GroupBox(QStringLiteral("gb_item")));
  BuildSubList(GroupBox(isMSDS_ ? QStringLiteral("gb_msdsfile") : QStringLiteral("gb_aou")));
}

void TItemForm::BuildButtons() {
  const TDialogButtonRow row = AddButtonRow(TDialogButton::Ok | TDialogButton::Apply | TDialogButton::Cancel);
  btnOk_ = row.ok;
  btnUse_ = row.apply;
  // Použít keeps the product editor's own text row.
  btnUse_->setObjectName(QStringLiteral("btn_use"));
  btnCancel_ = row.cancel;
  AddSaveKeys(this, btnUse_, btnOk_);
}

QGroupBox* TItemForm::GroupBox(const QString& name) const {
  for (const TBox& b : boxes_)
    if (b.box->objectName() == name) return b.box;
  return nullptr;
}

int TItemForm::TagOf(const QGroupBox* box) const {
  for (const TBox& b : boxes_)
    if (b.box == box) return isMSDS_ ? b.tagSDS : b.tagItem;
  return kHiddenTag;
}

// Builds the fields whose group box lies on tab (all of them for -1); false when none was new.
bool TItemForm::BuildFields(int tab) {
  // May be called again for the same tab, since fields that already exist are skipped. For tab 2
  // it takes the boxes tagged 20 to 29; with -1 the tag test is left out.
  bool any = false;
  const json::value& document = data_->Records[0].Document;
  const TColumnsInfo columns = table_->ColumnsInfo();
  for (const TItemFieldDef& def : kItemFields) {
    if ((def.itemOnly && isMSDS_) || (def.sdsOnly && !isMSDS_) || FieldOf(def.field)) continue;
    QGroupBox* box = GroupBox(QLatin1String(def.box));
    const int tag = TagOf(box);
    if (tab >= 0 && (tag < tab * 10 || tag > tab * 10 + 9)) continue;
    const auto column = std::find_if(columns.begin(), columns.end(),
                                     [&def](const TColumnInfo& c) { return c.FieldName == def.field; });
    TColumnInfo info;
    if (column != columns.end()) {
      info = *column;
    } else if (document.is_object() && document.as_object().contains(def.field)) {
      // A field of the record without a column definition shows read-only.
      info.FieldName = def.field;
      info.Caption = def.field;
      info.TypeCode = static_cast<std::uint8_t>(TColumnType::Text);
      info.Display = 1;
    } else {
      // Neither the table nor this record knows the field, so it gets no control and FieldOf
      // answers null for it.
      continue;
    }
    TEditorField* field = MakeField(info, box);
    if (field && column == columns.end()) field->Control()->setProperty("noColumn", true);
    any = any || field;
  }
  // Both calls run after each batch of fields, four times in the life of a fully loaded form, so
  // they have to cope with being repeated.
  AttachClassifyButton(*this);
  AttachClassificationOverview(*this);
  return any;
}

// Turns a column into a registered, filled, placed and connected control. The field is owned by
// fields_; the returned pointer is only borrowed, and it is null for column types that have no
// editor here.
TEditorField* TItemForm::MakeField(const TColumnInfo& column, QGroupBox* box) {
  TAllData& registry = table_->Registry();
  TColumnType type = ColumnTypeOf(column);
  if (type == TColumnType::None || type == TColumnType::Calculated || type == TColumnType::MultiLang) return nullptr;
  TFieldSetup setup;
  setup.column = column;
  setup.parent = box;
  setup.label = UTF8ToStr(column.Caption).simplified();
  std::string stored = JsonMemberText(data_->Records[0].Document, column.FieldName);
  if (type == TColumnType::Language) {
    // A state of matter: the index of its row in the state table.
    setup.column.TypeCode = static_cast<std::uint8_t>(TColumnType::ListIndex);
    setup.items = StateNamesJSON(registry);
    std::int64_t index = 0;
    // Text that is no number, or a negative index such as -3, is shown as the first state. This
    // changes the local copy for the control, not the record.
    if (!TryTextToInt64(stored, index) || index < 0) stored = "0";
  } else if (type == TColumnType::ListText || type == TColumnType::ListIndex) {
    // The list comes from the translation row named like the control.
    const std::string listKey = "cmb_" + column.FieldName;
    setup.items = TranslatorFieldText(&registry, listKey, "v");
  }
  const LoadData lookupTable = type == TColumnType::Lookup ? TableIdByName(registry, column.FieldName) : ldNone;
  if (type == TColumnType::Lookup && column.FieldName == "class")
    // Classes of one short name ("Acute Tox. 4") tell their routes apart by their statements.
    setup.lookupText = [this, &registry](const std::string& value) {
      return UTF8ToStr(ClassesWithStatementsText(registry, value, JSONArrayToTexts(CurrentHCodes()),
                                                 registry.State().GetLanguage()));
    };
  else if (type == TColumnType::Lookup)
    setup.lookupText = [&registry, field = column.FieldName, lookupTable](const std::string& value) {
      return UTF8ToStr(ResolveIdListText(registry, value, field, lookupTable, registry.State().GetLanguage()));
    };
  std::unique_ptr<TEditorField> field = MakeEditorField(setup);
  if (!field) return nullptr;
  QWidget* control = field->Control();
  // Uses the type in setup.column, which may have been changed above: a state of matter is a list
  // by now and gets "cmb_".
  control->setObjectName(ControlPrefix(ColumnTypeOf(setup.column)) + UTF8ToStr(column.FieldName));
  // The registry entry ties the bare control to its field: FieldChanged and LookupChanged receive
  // just the widget and read the field name from here.
  TControlData* entry = AllControls().GetObject(control);
  entry->Form = this;
  entry->FieldName = column.FieldName;
  if (type == TColumnType::Lookup) entry->LookupTable = lookupTable;
  // Written before ConnectField attaches the handlers, so the first filling does not count as a
  // change by the user.
  field->Write(stored);
  field->SetDisplay(FieldDisplayOf(column.Display));
  field->FollowShownItem();
  // A third of the maximum length, held between 5 and 26 units: 30 characters give 10 units, 9
  // give 5 and 200 give 26. Without a length it is 14.
  int units = column.MaxLength > 0 ? std::clamp(column.MaxLength / 3, 5, kWidestInputUnits) : kDefaultInputUnits;
  // A date shows whole in any locale's format with its button.
  if (type == TColumnType::Date) units = std::max(units, 8);
  field->SizeTo(kLabelUnits * Unit(), (type == TColumnType::Lookup ? kWidestInputUnits : units) * Unit());
  auto* grid = static_cast<QGridLayout*>(box->layout());
  // A reference into the map, so the row count carries on when a later call adds more fields to
  // the same box.
  int& row = boxRows_[box];
  // The composition and workplace summaries take the first row of their boxes.
  if (row == 0 && (box->objectName() == QLatin1String("gb_item") || box->objectName() == QLatin1String("gb_aou")))
    row = 1;
  field->PlaceInRow(*grid, row++, 0, 2);
  if (field->IsHidden()) control->hide();
  // The handlers keep a reference to the field. Moving the unique_ptr into fields_ afterwards
  // leaves the field at its address, so the reference stays good.
  ConnectField(*field);
  fields_.push_back(std::move(field));
  return fields_.back().get();
}

void TItemForm::ConnectField(TEditorField& field) {
  if (field.Type() == TColumnType::Flag) field.Control()->setFocusPolicy(Qt::StrongFocus);
  TFieldHandlers handlers;
  handlers.edited = [this](QWidget* control) { FieldChanged(control); };
  handlers.itemShown = [this, &field](QWidget* control) {
    // A list also reports its item when code selects it; loading, switching tabs and the computed
    // flammability class must not pass for user changes.
    if (loading_ || tabChanging_) return;
    field.FollowShownItem();
    FieldChanged(control);
  };
  handlers.picked = [this](QWidget* control) { LookupChanged(control); };
  field.Connect(this, handlers);
}

// Answers null for fields of later tabs until DeferredLoad has built them, so callers have to test
// the result.
TEditorField* TItemForm::FieldOf(const std::string& name) const {
  for (const auto& f : fields_)
    if (f->FieldName() == name) return f.get();
  return nullptr;
}

// Prefers the value in the control, so a choice not yet saved counts. "class" stands before "h" in
// kItemFields, so while the class field is being made the codes still come from the record.
std::string TItemForm::CurrentHCodes() const {
  const TEditorField* h = FieldOf("h");
  return h && h->Type() == TColumnType::Lookup ? AllControls().GetObject(h->Control())->Value
                                               : JsonMemberText(data_->Records[0].Document, "h");
}

QWidget* TItemForm::FieldControl(const std::string& name) const {
  const TEditorField* field = FieldOf(name);
  return field ? field->Control() : nullptr;
}

// --- the later tabs

void TItemForm::DeferredLoad() {
  if (deferredDone_ || !data_) return;
  const bool wasLoading = loading_;
  // Filling the later tabs must not mark the record as changed. The former value is put back at
  // the end, as the load may run before the window was first shown.
  loading_ = true;
  // Set before the work starts, because TabChanged, called below, would otherwise start this load
  // again.
  deferredDone_ = true;
  for (int tab = 1; tab < kItemTabCount; ++tab) BuildFields(tab);
  BuildTransportView();
  BuildVocCalculator();
  LoadExposureLimits();
  ShowTransportData();
  LoadComponents();
  // Needed a second time: the first call in the constructor could lock just the fields that
  // existed then.
  ApplyRights();
  // The controls of the later tabs exist only now.
  ApplyColours();
  // Boxes that were empty have rows now, and this shows those of the current tab.
  TabChanged(tabs_->currentIndex());
  loading_ = wasLoading;
}

// --- tabs, rights, changes

void TItemForm::TabChanged(int tab) {
  if (!tabs_ || tab < 0) return;
  tabChanging_ = true;
  setUpdatesEnabled(false);
  if (tab > 0 && !deferredDone_) DeferredLoad();
  for (const TBox& b : boxes_) {
    const int tag = isMSDS_ ? b.tagSDS : b.tagItem;
    const bool shown = tag >= tab * 10 && tag <= tab * 10 + 9 && tag != kHiddenTag;
    const QGridLayout* grid = static_cast<QGridLayout*>(b.box->layout());
    // An empty box of this mode has nothing to show.
    const bool filled = grid->count() > 0 && (b.box != GroupBox(QStringLiteral("gb_aou")) || !isMSDS_);
    b.box->setVisible(shown && filled);
  }
  resizePending_[tab] = false;
  setUpdatesEnabled(true);
  tabChanging_ = false;
  // Focus can be set only in a visible window; showEvent calls this method again once the form is
  // on screen.
  if (!isVisible()) return;
  // One entry for each tab, the field that gets the focus; the composition tab has none.
  const char* focus[] = {isMSDS_ ? "nazev_prod" : "prod_id", nullptr, "hustota", "baleni"};
  QWidget* target = focus[tab] ? FieldControl(focus[tab]) : nullptr;
  if (target && target->isVisible()) {
    // An edit with a button is a compound control, so the focus goes to the line edit inside it.
    if (auto* e = qobject_cast<TEditBtn*>(target)) e->Edit()->setFocus();
    else target->setFocus();
  }
}

void TItemForm::ActivateTab(int tab) {
  if (tabs_ && tab >= 0 && tab < tabs_->count()) tabs_->setCurrentIndex(tab);
}

// Runs after building, after the deferred load and on each SetModified, so it has to be
// repeatable; that is why the notice label is created only once.
void TItemForm::ApplyRights() {
  if (!table_) return;
  const tState& state = table_->State();
  // Also the rows of the shared register are not the customer's to change.
  const QString refusal = WriteRefusal(*table_, recordId_);
  canEdit_ = refusal.isEmpty();
  if (!canEdit_) {
    for (const auto& f : fields_) {
      // A hidden field stays hidden instead of being turned into a visible read-only one.
      if (f->IsHidden()) continue;
      f->SetDisplay(TFieldDisplay::ReadOnly);
      // Texts stay readable and can be copied, as in the record editor.
      if (auto* edit = qobject_cast<TEditBtn*>(f->Control())) {
        // Has to follow SetDisplay so that these settings win over the ones it made.
        edit->setEnabled(true);
        edit->Edit()->setReadOnly(true);
        edit->SetButtonVisible(false);
      }
    }
    for (const TComponentRow& row : componentRows_)
      if (row.cells[kComponentColumns - 1]) row.cells[kComponentColumns - 1]->Edit()->setReadOnly(true);
    for (const char* name : {"btn_add", "btn_edt", "btn_del", "btn_mixture", "btn_classm"})
      if (auto* button = findChild<QPushButton*>(QLatin1String(name))) {
        button->setEnabled(false);
        button->setToolTip(refusal);
      }
    btnOk_->setEnabled(false);
    btnOk_->hide();
    btnUse_->hide();
    if (!readOnlyLabel_) {
      readOnlyLabel_ = new QLabel(refusal, this);
      readOnlyLabel_->setObjectName(QStringLiteral("lbl_readonly"));
      readOnlyLabel_->setWordWrap(true);
      readOnlyLabel_->setContentsMargins(12, 4, 12, 0);
      FormLayout()->insertWidget(FormLayout()->indexOf(panelTop_) + 1, readOnlyLabel_);
    }
  }
  // The operations tab needs a right of its own in item mode; in SDS mode it is left alone.
  if (!isMSDS_ && tabs_) tabs_->setTabVisible(3, state.HasRight({TUserRight::urProvoz}, TReport::Silent));
  if (QWidget* custom = FieldControl("customfile")) {
    // The add-on fields need both the permission to change this record and the separate add-on
    // right. They lie on tab 2, so they are found only after the deferred load.
    const bool addons = canEdit_ && state.HasRight({TUserRight::urAddons}, TReport::Silent);
    custom->setEnabled(addons);
    if (QWidget* pub = FieldControl("addonpublic")) pub->setEnabled(addons);
  }
  // The sheet date cannot be typed here, whatever rights the user has.
  if (QWidget* sheetDate = FieldControl("datum_bl")) sheetDate->setEnabled(false);
  btnUse_->setEnabled(modified_ && canEdit_);
}

// The two flags differ in use: modified_ enables the Apply button, edited_ makes closing ask
// first.
void TItemForm::SetModified(bool value) {
  modified_ = value;
  edited_ = value;
  ApplyRights();
}

void TItemForm::FieldChanged(QWidget* control) {
  if (loading_ || tabChanging_ || !control) return;
  const std::string& name = AllControls().GetObject(control)->FieldName;
  if (name == "nazev_prod") {
    if (auto* e = qobject_cast<TEditBtn*>(control)) panelTop_->setText(e->text());
  }
  if (name == "baleni" || name == "jn") PackagingChanged();
  if (name == "vzplanuti" || name == "bvaru" || name == "skupenstvi") UpdateFlammabilityClass();
  // The transport view is built by DeferredLoad, so there is nothing to refresh before that.
  if (deferredDone_ && (name == "adr" || name == "h" || name == "baleni" || name == "jn")) ShowTransportData();
  SetModified(true);
  MarkModified(control, true);
}

// Liquids take their flammability class from the flash and boiling points.
void TItemForm::UpdateFlammabilityClass() {
  const TEditorField* state = FieldOf("skupenstvi");
  const TEditorField* flash = FieldOf("vzplanuti");
  const TEditorField* boiling = FieldOf("bvaru");
  auto* target = qobject_cast<TListCombo*>(FieldControl("trida_horlavosti"));
  if (!state || !target) return;
  const auto* stateCombo = qobject_cast<TListCombo*>(state->Control());
  if (!stateCombo) return;
  const int computed = FlammabilityClass(stateCombo->Combo()->currentIndex(),
                                         flash ? flash->Text().trimmed().toStdString() : std::string(),
                                         boiling ? boiling->Text().trimmed().toStdString() : std::string());
  // Leaves the list alone when no class results, when it is already selected, or when the index
  // lies past the end of the list.
  if (computed < 0 || computed == target->Combo()->currentIndex() || computed >= target->Combo()->count()) return;
  const bool wasChanging = tabChanging_;
  // Borrowed to silence the list's own change report, which would lead back into FieldChanged. The
  // shown item and the change mark are therefore updated by hand below.
  tabChanging_ = true;
  target->Combo()->setCurrentIndex(computed);
  tabChanging_ = wasChanging;
  if (TEditorField* field = FieldOf("trida_horlavosti")) field->FollowShownItem();
  MarkModified(target, true);
}

void TItemForm::LookupChanged(QWidget* control) {
  FieldChanged(control);
  if (control && !loading_) {
    const std::string& name = AllControls().GetObject(control)->FieldName;
    if (name == "exp_limit" || name == "expozice" || name == "oel" || name == "stel") ExposureLimitPicked();
    if (name == "bl" && !isMSDS_) {
      ShowSheetKind();
      // The form may be destroyed while the transfer from the sheet runs. After that no member may
      // be touched, not even to move the focus.
      QPointer<TItemForm> alive(this);
      TransferFromSheet(AllControls().GetObject(control)->Value);
      if (!alive) return;
    }
  }
  focusNextChild();
}

void TItemForm::HandleMessage(TWindowMessage& message) {
  if (message.message == WM_SAVE_PROGRESS) UpdateCallBack(message);
}

// --- window events and closing

void TItemForm::Accept() { SaveClick(true); }

void TItemForm::Apply() { SaveClick(false); }

void TItemForm::Reject() { CancelClick(); }

void TItemForm::showEvent(QShowEvent* event) {
  TDialogForm::showEvent(event);
  // Only the first show after loading goes on; from here on changes in the fields count as the
  // user's.
  if (!loading_) return;
  loading_ = false;
  TabChanged(tabs_ ? tabs_->currentIndex() : 0);
}

void TItemForm::keyPressEvent(QKeyEvent* event) {
  // Ctrl+Tab and Ctrl+Shift+Tab step through the main tabs.
  if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && (event->modifiers() & Qt::ControlModifier) &&
      tabs_) {
    // Qt reports Shift+Tab as Backtab, so both signs of the backward direction are tested. The
    // search skips hidden tabs and stops at the ends without wrapping: from tab 2 with tab 3
    // hidden, Ctrl+Tab stays where it is.
    const int step = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier) ? -1 : 1;
    for (int t = tabs_->currentIndex() + step; t >= 0 && t < tabs_->count(); t += step)
      if (tabs_->isTabVisible(t)) {
        tabs_->setCurrentIndex(t);
        break;
      }
    event->accept();
    return;
  }
  TDialogForm::keyPressEvent(event);
}

void TItemForm::CancelClick() {
  // Changes are not dropped without asking: no keeps the window with them.
  if (edited_ && canEdit_ && !(ask_ && ask_(31))) {
    SetModalResult(kModalNone);
    return;
  }
  // The flags are cleared and the result set before close(), otherwise closeEvent would ask the
  // same question a second time.
  modified_ = false;
  edited_ = false;
  SetModalResult(kModalCancel);
  close();
}

// Up to two questions can come in a row, first about a running save, then about unsaved changes; a
// no to either keeps the window open. closingAllowed_ skips both for one close and is then reset.
void TItemForm::closeEvent(QCloseEvent* event) {
  if (!closingAllowed_ && Saving()) {
    // A save runs: no keeps waiting for it, yes stops it and closes.
    if (!ask_ || !ask_(13)) {
      event->ignore();
      return;
    }
    data_->Cancel();
  }
  // With no result set yet, the window is being closed directly, for example from its title bar,
  // and the user has not been asked. A result already set means the decision was made elsewhere.
  if (!closingAllowed_ && edited_ && canEdit_ && ModalResult() == kModalNone) {
    if (!ask_ || !ask_(31)) {
      event->ignore();
      return;
    }
  }
  closingAllowed_ = false;
  if (ModalResult() == kModalNone) SetModalResult(kModalCancel);
  TDialogForm::closeEvent(event);
}

// True if any of the editors opened here saved, also when a later one after a reload was cancelled
// or could not open.
bool EditProduct(QWidget* owner, TBasicData* table, const std::string& schema, std::int64_t id) {
  if (!table) return false;
  // The owner may go while the editor runs and take the editor with it: the handle then reads null.
  bool saved = false;
  int tab = 0;
  for (;;) {
    TFormPtr<TItemForm> form = MakeForm<TItemForm>(owner, schema, id, table);
    // The table's refusal or a failed load leaves an unusable form; the answer then reflects the
    // earlier rounds only.
    if (!form->Usable()) return saved;
    if (tab > 0) form->ActivateTab(tab);
    const TModalAnswer answer = RunModal(form);
    if (!form) return saved;
    saved = saved || form->Saved();
    // The colleague's version: the same record opens again, on the tab the user was on.
    if (!answer.Answered() || answer.result != kItemModalReload) return saved;
    // Read from the form instead of reusing the argument, so the next round opens the record the
    // form ended on.
    id = form->RecordID();
    tab = form->MainTabs() ? form->MainTabs()->currentIndex() : 0;
  }
}
