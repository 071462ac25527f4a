// TMSDSTemplateForm: building the section tabs from the structure rows, the
// phrase picker, the checks and the save of a template.
#include "screens/registers/sds_template_form.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <boost/json.hpp>

#include "foundation/json_list_texts.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/tolva_exception.h"
#include "platform/window_messages.h"
#include "records/editor_queries.h"
#include "records/language_rows.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/json_data.h"
#include "store/result_table.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/label_panel.h"
#include "ui/controls/office_controls.h"
#include "ui/dialogs/modal_run.h"
#include "ui/editor/edit_setup.h"
#include "ui/editor/record_editor.h"
#include "ui/lists/lookup_list.h"
#include "ui/measure_helpers.h"
#include "ui/theme/theme_apply.h"
#include "ui/theme/theme_sheet.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"
#include "ui/window_services.h"

namespace json = boost::json;

namespace {

// Captions and structure sections count from 1 and the tab bar counts from 0, so tab index 0 shows
// section 1 and index 15 shows section 16.
constexpr int kSdsTabCount = 16;
constexpr int kSdsHelpContext = 1500;
// Wide enough for the code beside the pick list's check box.
constexpr int kSdsPhraseLanguageWidth = 70;
// The key column of the phrases is hidden in the picker (display flag 2).
constexpr std::uint8_t kSdsHiddenDisplay = 2;

// A missing or null value gives an empty text. A string is returned as it is, because serialize
// would put it in quotes; other values come back as their JSON text, so the number 5 gives "5".
std::string SdsRecordText(const json::value* v) {
  if (!v || v->is_null()) return {};
  return v->is_string() ? std::string(v->as_string()) : json::serialize(*v);
}

// An empty text for a field: its caption without the trailing colons.
QString SdsEmptyTextOf(const std::string& caption) {
  // Trimmed twice: first so that a colon is really the last character, then to drop a space that
  // stood before it. "Name : " becomes "Name :", then "Name ", then "Name". A caption of colons
  // alone ends up empty.
  std::string text = TrimUTF8(caption);
  while (!text.empty() && text.back() == ':') text.pop_back();
  return UTF8ToStr(TrimUTF8(text));
}

// The look of fields the user can't fill, used by MakeField for pending and fixed rows. Such a
// field is not entered in fields_ and has no change handler, so its text can't reach values_.
void SdsMakeDisabledLook(TEditBtn* edit) {
  SetupEditBtn(edit, ekReadOnly, 0);
  edit->Edit()->setReadOnly(true);
  edit->Edit()->setFrame(false);
  QFont italic = edit->Edit()->font();
  italic.setItalic(true);
  edit->Edit()->setFont(italic);
  edit->setEnabled(false);
}

}  // namespace

// BuildWindow comes first because it finds table_ and makes the name, language and panel controls
// that LoadRecord fills. building_ is true from the start and drops only at the end, so filling
// the controls doesn't count as the user's change. An ETolvaException is logged and shown here,
// and built_ = false then tells EditSDSTemplateRecord not to run the window.
TMSDSTemplateForm::TMSDSTemplateForm(QWidget* owner, const std::string& schema, std::int64_t id)
    : TDialogForm(owner), id_(id), tables_(UiTables()) {
  setObjectName(QStringLiteral("MSDSTemplateForm"));
  setWindowFlag(Qt::Window);
  SetHelpContext(kSdsHelpContext);
  BuildWindow();
  try {
    built_ = LoadRecord(schema);
    if (built_) {
      ReadStructure();
      // Called directly, since the tab bar's own signal is ignored while building_ is true. The
      // focus is not set yet either; showEvent does that.
      TabSetChange(0);
      // A new template counts as changed from the start, so Ok on an untouched one runs the checks
      // and the save instead of closing as cancelled: id -1 gives true, id 12 gives false.
      modified_ = id_ < 0;
    }
  } catch (ETolvaException& e) {
    e.LogError();
    e.ShowError();
    built_ = false;
  }
  building_ = false;
}

// The phrase filter sits in the program's table, not in this window, so it has to be taken off
// before the window goes. The fields are unregistered here while they still exist; the base class
// deletes the child widgets only after this body has run.
TMSDSTemplateForm::~TMSDSTemplateForm() {
  ClearPhraseFilter();
  std::vector<QObject*> registered;
  // fields_ holds just the shown tab's fields, because TabSetChange has already unregistered those
  // of earlier tabs.
  for (const auto& [shortcut, field] : fields_) registered.push_back(field);
  if (phrase_) registered.push_back(phrase_);
  AllControls().Unregister(registered);
}

void TMSDSTemplateForm::BuildWindow() {
  // Found before the controls are made, because BuildNameAndLanguage takes its captions from it.
  // When it stays null the captions fall back to built-in words and LoadRecord refuses.
  table_ = tables_ ? tables_->GetObject(ldMSDSTemplateData) : nullptr;
  panelTop_ = new TLabelPanel(this);
  panelTop_->setObjectName(QStringLiteral("PanelTop"));
  panelTop_->setFixedHeight(BandHeight(*this));
  FormLayout()->addWidget(panelTop_);
  BuildSectionTabs();
  BuildNameAndLanguage();
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("ScrollBox"));
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setFrameShape(QFrame::NoFrame);
  FormLayout()->addWidget(scroll_, 1);

  BuildButtons();
  auto* status = new TFormStatusBar(this);
  status->setObjectName(QStringLiteral("StatusBar"));
  for (int width : {0, 150, 50}) status->AddPanel(width);
  FormLayout()->addWidget(status);

  // The picker's value arrives in this hidden edit, whose lookup table holds the phrases.
  phrase_ = new TEditBtn(this);
  phrase_->setObjectName(QStringLiteral("edt_phrase"));
  phrase_->hide();
  TControlData* entry = AllControls().GetObject(phrase_);
  entry->SetLookupTable(ldMSDSTemplateText);
  // This is how a pick comes back: the handler reads the text from phrase_ and passes it to the
  // field that waitingField_ points at.
  entry->OnValueChanged = [this](QObject*) { OnTemplateBtnJSONChange(); };

  // textEdited fires for typing only, not for setText, so loading the name doesn't mark the
  // template as changed.
  connect(name_->Edit(), &QLineEdit::textEdited, this, [this] { OnEditChange(name_); });
  // Unlike textEdited, currentIndexChanged also fires when code fills the box or selects an entry,
  // hence the check of building_.
  connect(language_, &QComboBox::currentIndexChanged, this, [this] {
    if (!building_) OnEditChange(language_);
  });
  name_->Edit()->installEventFilter(this);

  // The window fits the screen's work area (a small screen loses the margin first).
  const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  const int work = screen ? screen->availableGeometry().height() : 768;
  const int full = screen ? screen->geometry().height() : 768;
  // The height is the work area less 60, kept between 500 and 1020. A screen 1080 high with a work
  // area of 1040 gives max(1040, 728) - 60 = 980; a work area of 1400 gives 1340, cut to 1020.
  resize(FontUnits(*this, 45), std::max(500, std::min(std::max(work, work - full + 768) - 60, 1020)));
  setMinimumSize(SizeInFontUnits(*this, 25, 36));
}

// One tab per section of the sheet, captioned by the word for a section and its number.
void TMSDSTemplateForm::BuildSectionTabs() {
  // The translated entry is an array: its first text is the word on the tabs, its second the hint
  // that MakeField puts in pending fields. A missing first text falls back to the Czech word, a
  // missing second leaves the hint empty.
  const auto tabTexts = JSONArrayToTexts(TranslatorFieldText(tables_, "msdstemplatetext", "v"));
  tabWord_ = tabTexts.size() > 0 ? UTF8ToStr(tabTexts[0]) : QStringLiteral("Oddíl");
  pendingText_ = tabTexts.size() > 1 ? UTF8ToStr(tabTexts[1]) : QString();
  QStringList captions;
  for (int tab = 1; tab <= kSdsTabCount; ++tab) captions << tabWord_ + QLatin1Char(' ') + QString::number(tab);
  auto* tabs = new TOfficeTabSet(this);
  tabs->setObjectName(QStringLiteral("TabSet"));
  tabs->setDrawBase(false);
  tabs->setExpanding(false);
  tabs->setUsesScrollButtons(true);
  for (const QString& caption : captions) tabs->addTab(caption);
  // Connected after the tabs are added, and still guarded by building_, so the first tab is built
  // once, by the constructor's own call.
  connect(tabs, &QTabBar::currentChanged, this, [this](int index) {
    if (!building_) TabSetChange(index);
  });
  FormLayout()->addWidget(tabs);
}

// The template's name and the language of its texts.
void TMSDSTemplateForm::BuildNameAndLanguage() {
  const TColumnsInfo cols = table_ ? table_->ColumnsInfo() : TColumnsInfo{};
  auto* top = new TOfficeGroupBox(this);
  top->setObjectName(QStringLiteral("gbtop"));
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(10, 6, 14, 6);
  name_ = new TEditBtn(top);
  name_->setObjectName(QStringLiteral("edt_name"));
  SetupEditBtn(name_, ekText, 0);
  // The caption comes from the table's column definitions; the Czech word stands in when they give
  // none. The space added behind it is why the checks trim the label before they put it in a
  // message.
  std::string nameCaption = GetColumnCaption(cols, "name");
  name_->SetLabelText(UTF8ToStr(nameCaption.empty() ? std::string("Název šablony") : nameCaption) + QLatin1Char(' '));
  topLayout->addWidget(name_, 1);
  auto* languageColumn = new QVBoxLayout;
  std::string languageCaption = GetColumnCaption(cols, "lng");
  auto* languageLabel = new QLabel(UTF8ToStr(languageCaption.empty() ? std::string("Jaz") : languageCaption), top);
  language_ = new QComboBox(top);
  language_->setObjectName(QStringLiteral("cmb_lng"));
  languageLabel->setBuddy(language_);
  languageColumn->addWidget(languageLabel);
  languageColumn->addWidget(language_);
  topLayout->addLayout(languageColumn);
  FormLayout()->addWidget(top);
}

void TMSDSTemplateForm::BuildButtons() {
  const TDialogButtonRow row = AddButtonRow(TDialogButton::Ok | TDialogButton::Cancel);
  ok_ = row.ok;
  cancel_ = row.cancel;
  // The window is made untranslated: its row takes the program's language here.
  TranslateControls({ok_, cancel_});
}

// Returns false, with record_ empty, when there are no tables or no valid row; StoredField and
// btn_okClick both test for that. Otherwise it fills the name, title, languages and values_, which
// TabSetChange needs before it can make any field.
bool TMSDSTemplateForm::LoadRecord(const std::string& schema) {
  TAllData* tables = tables_;
  if (!tables || !table_) return false;
  record_ = TJSONData::CreateFromTemplate(this, schema, table_, id_, TRecordLanguages::One, {}, "tolva");
  if (!record_ || !record_->Valid || record_->RecordCount < 1) {
    record_.reset();
    return false;
  }
  const QString name = UTF8ToStr(StoredField("name"));
  name_->setText(name);
  panelTop_->setText(name);
  setWindowTitle(UTF8ToStr(TranslatedText(tables, "msdstemplate")));
  for (const std::string& code : ProgramLanguageCodes(*tables)) language_->addItem(UTF8ToStr(code));
  const QString stored = UTF8ToStr(StoredField("lng"));
  // A language no longer offered stays shown, so a save keeps it unless the user picks another.
  if (!stored.isEmpty() && language_->findText(stored) < 0) language_->addItem(stored);
  // The stored language is in the box by now, so findText can't miss it. A template without a
  // language takes the first one offered.
  language_->setCurrentIndex(stored.isEmpty() ? 0 : language_->findText(stored));
  values_ = SdsParseValues(StoredField("value"));
  return true;
}

// Gives an empty text when there is no record, when its document isn't an object or when the field
// is missing, so callers need no checks of their own.
std::string TMSDSTemplateForm::StoredField(const char* field) const {
  if (!record_) return {};
  const TJSONDataRecord record = record_->GetObject(0);
  if (!record.Document.is_object()) return {};
  const json::value* v = record.Document.as_object().if_contains(field);
  // "value" is the text of an object, but an object stored as such is taken too.
  if (v && v->is_object() && std::string_view(field) == "value") return json::serialize(*v);
  return SdsRecordText(v);
}

// Without tables the structure is empty and the tabs simply show no controls.
void TMSDSTemplateForm::ReadStructure() {
  structure_ = tables_ ? SdsStructureRows(*tables_) : std::vector<TSdsStructureRow>{};
}

// Rebuilds the scroll area for one tab. Everything that points at the old controls is let go
// first: the registry entries, fields_, groups_, slots_ and waitingField_. The new controls are
// then made from the structure rows and filled from values_, and putting the new area in place
// deletes the old one.
void TMSDSTemplateForm::TabSetChange(int index) {
  // The bar may still show the text of a field that is about to go.
  if (FormStatusBar()) FormStatusBar()->Panel(0)->clear();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // A local object restores the cursor, so the wait cursor also goes away when building a row
  // throws.
  struct RestoreCursor {
    ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
  } restore;
  // A pick that arrives later must not be written into a field of the tab being left.
  waitingField_ = nullptr;
  std::vector<QObject*> old;
  for (const auto& [shortcut, field] : fields_) old.push_back(field);
  // Has to come before setWidget below, which deletes these fields; the registry would otherwise
  // keep pointers to deleted objects.
  AllControls().Unregister(old);
  fields_.clear();
  groups_.clear();
  slots_.Clear();
  // The previous tab's controls go with their area; their texts live on in the values object.
  area_ = new QWidget;
  area_->setObjectName(QStringLiteral("TemplateArea"));
  auto* layout = new QVBoxLayout(area_);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(5);
  // Rows are taken in structure order, and that matters: a field finds its group box only if the
  // group's row has been handled before it.
  for (const TSdsStructureRow& row : SdsTabRows(structure_, index + 1)) CreateTemplateControl(row, layout);
  layout->addStretch(1);
  // QScrollArea takes ownership of the new widget and deletes the previous one together with its
  // controls.
  scroll_->setWidget(area_);
  // When code rather than a click asks for a tab, the bar has to follow. Its signals are blocked
  // meanwhile, or it would call TabSetChange again and build the tab twice.
  if (auto* tabs = findChild<TOfficeTabSet*>(QStringLiteral("TabSet")); tabs && tabs->currentIndex() != index) {
    const QSignalBlocker quiet(tabs);
    tabs->setCurrentIndex(index);
  }
  SetFirstVisibleFocus();
}

// The slot number is also the index into groups_, because CreateTemplateControl adds a box there
// only when its section got a slot. The two must be cleared and filled together.
TOfficeGroupBox* TMSDSTemplateForm::GroupOfSection(double section) const {
  const int slot = slots_.Find(section);
  return slot < 0 ? nullptr : groups_[static_cast<std::size_t>(slot)];
}

// Pending and fixed rows return early as plain display. Other kinds become editable: they are
// filled from values_, registered under their shortcut, and connected so that typing and the
// picker button both end in OnEditChange.
TEditBtn* TMSDSTemplateForm::MakeField(QWidget* parent, const TSdsStructureRow& row, TSdsRowKind kind,
                                       TFieldCaption caption) {
  auto* field = new TEditBtn(parent);
  field->setObjectName(QStringLiteral("edt_sds"));
  // A fixed row shows its text inside the field, so a label would only repeat it.
  if (caption == TFieldCaption::OwnLabel && kind != TSdsRowKind::Fixed) field->SetLabelText(UTF8ToStr(row.text));
  if (kind == TSdsRowKind::Pending || kind == TSdsRowKind::Fixed) {
    SdsMakeDisabledLook(field);
    if (kind == TSdsRowKind::Pending) field->setEmptyText(pendingText_);
    if (kind == TSdsRowKind::Fixed) field->setText(UTF8ToStr(row.text));
    return field;
  }
  SetupEditBtn(field, ekTextPick, 0);
  field->setEmptyText(SdsEmptyTextOf(row.text));
  field->setText(UTF8ToStr(SdsShortcutValue(values_, kind, row.shortcut)));
  TControlData* entry = AllControls().GetObject(field);
  entry->SetFieldName(row.shortcut);
  // This shortcut is the key for everything that follows: OnEditChange stores the text under it
  // and TemplateBtnClick filters the phrases by it.
  entry->Text = row.shortcut;
  fields_[row.shortcut] = field;
  connect(field->Edit(), &QLineEdit::textEdited, this, [this, field] { OnEditChange(field); });
  connect(field, &TEditBtn::ButtonClicked, this, [this, field] { TemplateBtnClick(field); });
  // Both the inner edit and the outer control are watched, since the focus goes to the edit while
  // the mouse may enter through either. eventFilter leads both back to the same field.
  field->Edit()->installEventFilter(this);
  field->installEventFilter(this);
  return field;
}

// A group kind makes a box and, except for a plain group, one field inside it. Other kinds make a
// label or a field, placed in the box of their section or directly in the tab. Rows of kind None
// make nothing and return null.
QWidget* TMSDSTemplateForm::CreateTemplateControl(const TSdsStructureRow& row, QVBoxLayout* area) {
  const TSdsRowKind kind = SdsRowKind(row.typ);
  if (kind == TSdsRowKind::None) return nullptr;
  if (SdsKindIsGroup(kind)) {
    auto* box = new TOfficeGroupBox(area_);
    box->setObjectName(QStringLiteral("gb_sds"));
    if (kind != TSdsRowKind::GroupField) box->setTitle(UTF8ToStr(" " + row.text + " "));
    // Qt passes a box's font on to its children, so the bold meant for the title would reach the
    // content too. That is why the fields and labels below set bold off for themselves.
    QFont bold = box->font();
    bold.setBold(true);
    box->setFont(bold);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(8, 4, 8, 8);
    // A further group box beyond the slots is shown but takes no fields.
    if (slots_.Register(row.section) >= 0) groups_.push_back(box);
    if (kind != TSdsRowKind::Group) {
      // The copy has no text because the caption belongs to the box; the field inside shows
      // neither a label nor a hint of its own.
      TSdsStructureRow innerRow = row;
      innerRow.text.clear();
      TEditBtn* field = MakeField(box, innerRow, kind == TSdsRowKind::GroupDisabled ? TSdsRowKind::Fixed : kind, TFieldCaption::InGroup);
      QFont normal = field->font();
      normal.setBold(false);
      field->setFont(normal);
      if (kind == TSdsRowKind::GroupDisabled) {
        field->setText({});
        box->setEnabled(false);
      }
      inner->addWidget(field);
    }
    ApplyStyle(box, TPlainStyle::Standard, CurrentTheme());
    area->addWidget(box);
    return box;
  }
  // Section 8 is whole, 8.1 is not. A label of section 8 goes straight into the tab area, while a
  // label of 8.1 looks for a group box first. Fields look for one in either case.
  const bool fraction = row.section != static_cast<double>(static_cast<std::int64_t>(row.section));
  // A row without its group box (the structure names the group first) stays in the tab area, not lost.
  TOfficeGroupBox* group = (kind != TSdsRowKind::Label || fraction) ? GroupOfSection(row.section) : nullptr;
  QWidget* parent = group ? static_cast<QWidget*>(group) : area_;
  QWidget* made = nullptr;
  if (kind == TSdsRowKind::Label) {
    auto* label = new QLabel(UTF8ToStr(row.text), parent);
    label->setObjectName(QStringLiteral("lbl_sds"));
    // The row's text is read as markup, so tags in it format the label instead of being shown.
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    QFont normal = label->font();
    normal.setBold(false);
    label->setFont(normal);
    made = label;
  } else {
    TEditBtn* field = MakeField(parent, row, kind, TFieldCaption::OwnLabel);
    QFont normal = field->font();
    normal.setBold(false);
    field->setFont(normal);
    made = field;
  }
  if (group) group->layout()->addWidget(made);
  else area->addWidget(made);
  return made;
}

TEditBtn* TMSDSTemplateForm::FieldOf(const std::string& shortcut) const {
  const auto it = fields_.find(shortcut);
  return it == fields_.end() ? nullptr : it->second;
}

// Common end of typing, picking and language changes. The name only updates the top panel, and is
// read from its edit on Ok; a field's text goes into values_ at once, which is what lets a tab be
// thrown away without loss.
void TMSDSTemplateForm::OnEditChange(QWidget* sender) {
  if (building_) return;
  modified_ = true;
  if (sender == name_) {
    panelTop_->setText(name_->text());
    return;
  }
  // The language box is no TEditBtn, so it stops here with just modified_ set; its text is read on
  // Ok.
  auto* field = qobject_cast<TEditBtn*>(sender);
  if (!field) return;
  const TControlData* entry = AllControls().GetObject(field);
  // The status bar is refreshed only when the store reports true, and then shows the new text.
  if (!SdsStoreValue(values_, entry->Text, StrToUTF8(field->text()))) return;
  OnEditEnter(field);
}

// A field inside a group has no label of its own, so the title of the box around it is handed over
// as well. A field placed directly in the tab area has no such parent and passes an empty title.
void TMSDSTemplateForm::OnEditEnter(QWidget* sender) {
  auto* field = qobject_cast<TEditBtn*>(sender);
  if (!field || !FormStatusBar()) return;
  const auto* group = qobject_cast<QGroupBox*>(field->parentWidget());
  const std::string caption =
      SdsStatusCaption(StrToUTF8(field->LabelText()), group ? StrToUTF8(group->title()) : std::string());
  // The panel text is markup because of the bold caption, so both parts are escaped; a typed "<"
  // would otherwise be taken for a tag. Both go into one arg call, so a "%2" inside the caption is
  // left alone.
  FormStatusBar()->Panel(0)->setText(QStringLiteral("<b>%1</b>%2").arg(UTF8ToStr(caption).toHtmlEscaped(),
                                                                       field->text().toHtmlEscaped()));
}

// Watches without consuming: the event goes on to the base class in any case. Focus always
// refreshes the status bar. The mouse does so only on reaching another field than last time, so
// moving between the edit and the button of one field changes nothing.
bool TMSDSTemplateForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::Enter) {
    QWidget* field = qobject_cast<TEditBtn*>(watched);
    // The watched object may be the line edit inside the control; its parent is then the field.
    if (!field && watched->parent()) field = qobject_cast<TEditBtn*>(watched->parent());
    if (field && (event->type() == QEvent::FocusIn || field != lastUnderMouse_)) {
      if (event->type() == QEvent::Enter) lastUnderMouse_ = field;
      OnEditEnter(field);
    }
  }
  return TAdvToolBarFormPatched::eventFilter(watched, event);
}

// Narrows the phrases table to this field's shortcut and opens the list on the hidden edit.
// waitingField_ tells the two outcomes apart: a pick runs OnTemplateBtnJSONChange, which empties
// it and lifts the filter, so if it is still set once the list returns, the filter is lifted here.
void TMSDSTemplateForm::TemplateBtnClick(TEditBtn* field) {
  TBasicData* phrases = tables_ ? tables_->GetObject(ldMSDSTemplateText) : nullptr;
  if (!field || !phrases) return;
  waitingField_ = field;
  const std::string shortcut = AllControls().GetObject(field)->Text;
  TColumnsInfo cols = phrases->ColumnsInfo();
  // The language is the one selected in the box now, which may differ from the stored one.
  SetColumnsFilter(cols, {"msdstkey", "lng"}, {shortcut, StrToUTF8(language_->currentText())});
  for (TColumnInfo& c : cols) {
    if (c.FieldName == "msdstkey") {
      c.Visible = false;
      c.Display = kSdsHiddenDisplay;
    }
    if (c.FieldName == "lng") c.Width = kSdsPhraseLanguageWidth;
  }
  phrases->SetColumnsInfo(std::move(cols));
  TControlData* entry = AllControls().GetObject(phrase_);
  entry->Value.clear();
  phrase_->setText({});
  OpenLookupList(phrase_);
  // A list closed without a pick leaves nothing waiting.
  if (waitingField_) ClearPhraseFilter();
  waitingField_ = nullptr;
}

void TMSDSTemplateForm::OnTemplateBtnJSONChange() {
  if (TEditBtn* field = waitingField_.data()) {
    // setText doesn't fire textEdited, so OnEditChange is called by hand; without it the phrase
    // would show in the field but not be in values_.
    field->setText(phrase_->text());
    OnEditChange(field);
    modified_ = true;
    field->Edit()->setFocus();
  }
  waitingField_ = nullptr;
  ClearPhraseFilter();
}

// Undoes what TemplateBtnClick set in the table's columns. Called after a pick, after a list
// closed without one, on close and on destruction; repeated calls do no harm, as each sets the
// same plain state.
void TMSDSTemplateForm::ClearPhraseFilter() {
  TBasicData* phrases = tables_ ? tables_->GetObject(ldMSDSTemplateText) : nullptr;
  if (!phrases) return;
  TColumnsInfo cols = phrases->ColumnsInfo();
  SetColumnsFilter(cols, {}, {});
  for (TColumnInfo& c : cols)
    if (c.FieldName == "msdstkey") {
      c.Visible = true;
      c.Display = 0;
    }
  phrases->SetColumnsInfo(std::move(cols));
}

// A name of spaces alone counts as empty. The exception object is made only for its message and is
// not thrown; the focus goes back to the name and the window stays open.
bool TMSDSTemplateForm::CheckEmpty() {
  if (!TrimUTF8(StrToUTF8(name_->text())).empty()) return true;
  ETolvaException(TError::Err_value_required, {StrToUTF8(name_->LabelText().trimmed())}).ShowError();
  name_->Edit()->setFocus();
  return false;
}

// Tests the trimmed name, the same text btn_okClick writes, so "Paint " is compared as "Paint".
bool TMSDSTemplateForm::CheckUnique() {
  const std::string name = TrimUTF8(StrToUTF8(name_->text()));
  if (!table_ || IsUniqueInTable(*table_, {{"name", name}}, id_, "id")) return true;
  ETolvaException(TError::Err_Unique_Value, {StrToUTF8(name_->LabelText().trimmed())}).ShowError();
  return false;
}

// Closes with kModalOk only after a successful save, so the caller's true means a written record.
// An untouched template, or one whose content ends up the same, closes as cancelled; a failed
// check leaves the window open.
void TMSDSTemplateForm::btn_okClick() {
  if (!record_) return;
  if (!modified_) return EndModal(kModalCancel);
  if (!CheckEmpty() || !CheckUnique()) return;
  const std::string name = TrimUTF8(StrToUTF8(name_->text()));
  const std::string language = StrToUTF8(language_->currentText());
  // modified_ only says that something was touched. Here the contents are compared, so an edit
  // typed and taken back causes no save. A new record skips the comparison.
  if (!record_->IsNew &&
      !SdsTemplateChanged(values_, StoredField("value"), name, StoredField("name"), language, StoredField("lng")))
    return EndModal(kModalCancel);
  record_->SetValue(0, "name", json::string(name));
  record_->SetValue(0, "lng", json::string(language));
  // The object is stored as a string holding its JSON text, the form LoadRecord parses again.
  record_->SetValue(0, "value", json::string(json::serialize(values_)));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool saved = record_->Update(true);
  QApplication::restoreOverrideCursor();
  // A refused or broken answer was shown by the save; the window keeps the user's texts.
  if (saved) EndModal(kModalOk);
}

void TMSDSTemplateForm::btn_cancelClick() { EndModal(kModalCancel); }

// Does nothing while the window is being built; showEvent calls it again. Pending and fixed fields
// are disabled and so passed over. isHidden is asked rather than isVisible, because children of a
// window not yet shown count as not visible.
void TMSDSTemplateForm::SetFirstVisibleFocus() {
  if (building_ || !area_) return;
  for (TEditBtn* field : area_->findChildren<TEditBtn*>()) {
    if (!field->isEnabled() || field->isHidden()) continue;
    field->Edit()->setFocus();
    scroll_->ensureWidgetVisible(field);
    return;
  }
}

void TMSDSTemplateForm::ApplyColours() {
  TAdvToolBarFormPatched::ApplyColours();
  ApplyThemeColours(CurrentTheme(), {ok_, cancel_}, {TButtonStyle::Dialog, TButtonStyle::Dialog});
  if (OfficeTabSet()) ApplyStyle(OfficeTabSet(), TTabSetStyle::Main, CurrentTheme());
  if (ok_) ApplyStyle(ok_->parentWidget(), TStripStyle::Panel, CurrentTheme());
}

void TMSDSTemplateForm::closeEvent(QCloseEvent* event) {
  ClearPhraseFilter();
  // Closing by the title bar leaves no result, which then counts as Cancel; a result already set
  // by Ok stays.
  if (ModalResult() == kModalNone) SetModalResult(kModalCancel);
  TDialogForm::closeEvent(event);
}

void TMSDSTemplateForm::showEvent(QShowEvent* event) {
  TDialogForm::showEvent(event);
  SetFirstVisibleFocus();
  // A window whose top is above its screen comes down to the screen's top.
  if (const QScreen* s = screen(); s && frameGeometry().top() < s->availableGeometry().top())
    move(x(), s->availableGeometry().top());
}

// Returns true only when the template was saved. A call without a table, a window that couldn't
// load its record and a cancelled window all give false. The form finds its own table, so
// call.table is tested only for being there.
bool EditSDSTemplateRecord(const TRecordEditorCall& call) {
  if (!call.table) return false;
  TFormPtr<TMSDSTemplateForm> form =
      MakeFormTranslated<TMSDSTemplateForm>(false, call.owner, call.schema, call.id);
  if (!form || !form->Built()) return false;
  return RunModal(form).Accepted();
}
