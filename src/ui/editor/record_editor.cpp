// The record editor: the window, its controls built from the column
// definitions, and the window's own events.
#include "ui/editor/record_editor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFontMetrics>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QAbstractSpinBox>
#include <QTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>
#include <boost/json.hpp>

#include "foundation/json_writing.h"
#include "foundation/text_conversion.h"
#include "foundation/typed_number.h"
#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "foundation/unique_id.h"
#include "records/language_rows.h"
#include "records/lookup_texts.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/columns_info.h"
#include "store/json_data.h"
#include "store/result_table.h"
#include "ui/control_registry.h"
#include "ui/controls/date_edit.h"
#include "ui/controls/edit_btn.h"
#include "ui/dialogs/modal_run.h"
#include "ui/lists/edit_form_pool.h"
#include "ui/editor/edit_setup.h"
#include "ui/editor/editor_field.h"
#include "ui/editor/editor_registry.h"
#include "ui/controls/label_panel.h"
#include "ui/controls/list_combo.h"
#include "ui/lists/lookup_list.h"
#include "ui/lists/write_refusal.h"
#include "ui/measure_helpers.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/controls/office_controls.h"
#include "ui/editor/record_editor_values.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"
#include "ui/window_services.h"
#include "ui/window_helpers.h"

namespace json = boost::json;

namespace {

// Widths in units of "XX" in the window's font, so that they follow the font.
constexpr int kUsableUnits = 40;      // the widest input with its label
constexpr int kDefaultInputUnits = 14;  // an input without a maximum length
constexpr int kMaxLabelUnits = 8;     // the labels' column at most
constexpr int kNarrowUnits = 14;      // inputs narrower than this may share a row
constexpr int kWideInputUnits = 28;   // wider inputs give up the indent
// The label's inset and its gap to the input.
constexpr int kLabelInset = 14;

}  // namespace

// Builds the empty window first, then loads the record and makes its controls. A failed load does
// not throw out of the constructor: the window exists, but loaded_ is false, and EditRecord checks
// that before it shows anything.
TvtEditDetailForm::TvtEditDetailForm(QWidget* owner, std::uint16_t flags, TBasicData* data, const QString& caption,
                                     const std::string& key, std::int64_t id)
    : TDialogForm(owner),
      flags_(flags),
      table_(data),
      key_(key),
      id_(id),
      translateKey_(NewGUIDText()) {
  setWindowFlag(Qt::Window, true);
  setObjectName(QStringLiteral("vtEditDetailForm"));
  SetHelpContext(1800);
  BuildForm(caption);
  // Must exist before InitControls, which passes Handle() to the record's loading, and Handle()
  // reads messages_.
  messages_ = new TMessageWindow([this](TWindowMessage& m) { HandleMessage(m); }, this);
  try {
    loaded_ = InitControls();
  } catch (ETolvaException& e) {
    // The error is logged and shown here, so the caller needs no message of its own. Resetting
    // data_ keeps a half-loaded record from being read later; GetValue then answers with an empty
    // text.
    ETolvaException err(TError::Err_init_form, {"TvtEditDetailForm.InitControls", e.what()});
    err.LogError();
    err.ShowError();
    data_.reset();
    loaded_ = false;
  } catch (const std::exception& e) {
    ETolvaException err(TError::Err_init_form, {"TvtEditDetailForm.InitControls", e.what()});
    err.LogError();
    err.ShowError();
    data_.reset();
    loaded_ = false;
  }
  if (loaded_) {
    AfterCreate();
    // The window is titled with what it shows: the list the record belongs to.
    if (!caption.trimmed().isEmpty()) setWindowTitle(caption.trimmed());
    // Runs after the controls are built, because SetReadOnly works on the widgets it finds at that
    // moment. An empty refusal text leaves the record editable, and a new record is not asked
    // about.
    if ((flags_ & EditorFlag::efShowIfRefused) && !IsNew() && table_)
      if (const QString why = WriteRefusal(*table_, id_); !why.isEmpty()) SetReadOnly(why);
    // Entering a field shows its label and value in the status bar.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
      // The signal reports focus changes of the whole application, so those of other windows are
      // dropped. The focus usually lands on an input inside a control, hence the search for the
      // control that contains it.
      if (!now || now->window() != this) return;
      for (QWidget* c : controls_)
        if (c->isAncestorOf(now)) return OnEditEnter(c);
    });
  }
  // Until here OnChange returns at once, so filling the fields does not count as an edit by the
  // user.
  building_ = false;
  ask_ = [this](int number) {
    // Only an explicit Yes counts as agreement; No is also the preset answer.
    return ShowNumberedMessage(number, {}, {mrYes, mrNo}, this, {}, mrNo) == mrYes;
  };
}

TvtEditDetailForm::~TvtEditDetailForm() {
  // The registry's entries are dropped while the widgets are still alive: Qt deletes the child
  // widgets only later, in the base class destructor.
  std::vector<QObject*> objects(controls_.begin(), controls_.end());
  AllControls().Unregister(objects);
}

// Falls back to ldNone when the window was opened without a table, so callers need not test table_
// themselves.
LoadData TvtEditDetailForm::TableKind() const { return table_ ? table_->GetLoadData() : ldNone; }

TWindowHandle TvtEditDetailForm::Handle() const { return messages_->Handle(); }

// Stacks the window from top to bottom: title band, fields, button band, status bar. The tabs and
// the text box start hidden, and PlaceTextBox shows them only when the record has multi-language
// fields.
void TvtEditDetailForm::BuildForm(const QString& caption) {
  resize(SizeInFontUnits(*this, 37, 31));
  panelTop_ = new TLabelPanel(this);
  panelTop_->setObjectName(QStringLiteral("PanelTop"));
  panelTop_->setText(caption);
  panelTop_->setFixedHeight(BandHeight(*this));
  FormLayout()->addWidget(panelTop_);

  tabSet_ = new TOfficeTabSet(this);
  tabSet_->setObjectName(QStringLiteral("FieldTabs"));
  tabSet_->hide();
  gb_ = new TOfficeGroupBox(this);
  gb_->setObjectName(QStringLiteral("gb"));
  gb2_ = new TOfficeGroupBox(QStringLiteral("Texty"), this);
  gb2_->setObjectName(QStringLiteral("gb2"));
  gb2_->hide();
  // SetReadOnly reaches this widget as the parent of gb_ and inserts its reason at the top of the
  // layout, so gb_ has to stay directly inside it and the layout has to stay a QVBoxLayout.
  auto* outer = new QWidget(this);
  auto* outerLayout = new QVBoxLayout(outer);
  outerLayout->setContentsMargins(12, 12, 12, 0);
  outerLayout->setSpacing(6);
  outerLayout->addWidget(gb_);
  outerLayout->addWidget(tabSet_);
  // The stretch gives spare height to the text box; the main box keeps its own height.
  outerLayout->addWidget(gb2_, 1);
  auto* gb2Layout = new QVBoxLayout(gb2_);
  gb2Layout->setContentsMargins(1, 2, 4, 10);
  FormLayout()->addWidget(outer, 1);

  auto* bottom = new QWidget(this);
  bottom->setObjectName(QStringLiteral("PanelBottom"));
  bottom->setFixedHeight(BandHeight(*this));
  auto* bottomLayout = new QHBoxLayout(bottom);
  bottomLayout->setContentsMargins(8, 8, 8, 8);
  bottomLayout->addStretch(1);
  btnOk_ = new QPushButton(QStringLiteral("&Ok"), bottom);
  btnOk_->setObjectName(QStringLiteral("btn_ok"));
  btnCancel_ = new QPushButton(QStringLiteral("Zrušit"), bottom);
  btnCancel_->setObjectName(QStringLiteral("btn_cancel"));
  bottomLayout->addWidget(btnOk_);
  bottomLayout->addWidget(btnCancel_);
  // Outside a dialog only these press with Return when focused.
  for (QPushButton* b : {btnOk_, btnCancel_}) b->setAutoDefault(true);
  SetDefaultButton(btnOk_);
  connect(btnOk_, &QPushButton::clicked, this, [this] { btn_okClick(); });
  connect(btnCancel_, &QPushButton::clicked, this, [this] { btn_cancelClick(); });
  AddSaveKeys(this, btnOk_, btnOk_);
  FormLayout()->addWidget(bottom);
  BuildStatusBar();
}

void TvtEditDetailForm::BuildStatusBar() {
  auto* status = new TFormStatusBar(this);
  status->setObjectName(QStringLiteral("StatusBar"));
  for (int width : {350, 150, 0}) status->AddPanel(width);
  FormLayout()->addWidget(status);
  // Panels 0 and 1 turn into progress bars while an upload or a save runs.
  for (int panel = 0; panel < 2; ++panel) {
    auto* bar = new QProgressBar(status->Panel(panel));
    bar->setObjectName(panel == 0 ? QStringLiteral("UploadProgress") : QStringLiteral("SaveProgress"));
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    // The bar fits into the panel: shown, it must not make the status bar (and the window) taller.
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    auto* fill = new QHBoxLayout(status->Panel(panel));
    // Without a size constraint the layout does not force the bar's minimum size on the panel.
    fill->setSizeConstraint(QLayout::SetNoConstraint);
    fill->setContentsMargins(2, 3, 2, 3);
    fill->addWidget(bar);
    bar->hide();
    panelProgress_[panel] = bar;
  }
  // Fixed once the bars are hidden, so showing one later cannot change the height.
  status->setFixedHeight(status->sizeHint().height());
}

void TvtEditDetailForm::ShowPanelProgress(int panel, int percent) {
  // The panel must be 0 or 1, the two entries BuildStatusBar fills. The percentage is held within
  // the bar's range, so 120 shows as 100 and -5 as 0.
  QProgressBar* bar = panelProgress_[panel];
  bar->setValue(std::clamp(percent, 0, 100));
  bar->show();
}

void TvtEditDetailForm::HidePanelProgress(int panel) {
  QProgressBar* bar = panelProgress_[panel];
  bar->setValue(0);
  bar->hide();
}

// --- building the controls

void TvtEditDetailForm::MeasureLabelWidth(const std::vector<TColumnInfo>& columns) {
  // Finds the widest line among the wrapped labels and adds the inset. With a Unit() of 16 px the
  // cap is 128: a widest line of 90 gives 104, one of 120 gives 128. FitLabel already wraps at 114
  // px there, so the cap takes effect only for a single word too wide to break.
  const QFontMetrics metrics(font());
  int widest = 0;
  for (const TColumnInfo& c : columns) {
    const TColumnType type = ColumnTypeOf(c);
    // The first two kinds get no control, and a check box carries its text itself, so none of them
    // may widen the label column.
    if (type == TColumnType::None || type == TColumnType::Calculated || type == TColumnType::Flag) continue;
    const QString label = LabelMultiLang(UTF8ToStr(c.Caption), QStringLiteral("CZ"), type == TColumnType::MultiLang, c.FieldName);
    for (const QString& line : FitLabel(label).split('\n'))
      widest = std::max(widest, metrics.horizontalAdvance(line));
  }
  // The label sits in labelWidth_ less the field's 8 px inset and 6 px gap.
  labelWidth_ = std::min(widest + kLabelInset, kMaxLabelUnits * Unit());
}

// Loads the record and builds its controls in a fixed order: data, label width, languages,
// controls, placement. Each step reads what the one before it left. False means that there is no
// table or the record could not be loaded; exceptions go on to the constructor.
bool TvtEditDetailForm::InitControls() {
  if (!table_) return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Restores the cursor on every way out, including an exception from the loading or from a
  // control.
  struct Restore {
    ~Restore() { QApplication::restoreOverrideCursor(); }
  } restore;
  data_ = TJSONData::CreateFromTemplate(this, key_, table_, id_, TRecordLanguages::All, Handle(), "tolva");
  if (!data_ || !data_->Valid) {
    data_.reset();
    return false;
  }
  const TColumnsInfo columns = table_->ColumnsInfo();
  // Measured before the first control is made, because MakeControl derives the input widths from
  // labelWidth_.
  if (labelWidth_ < 9) MeasureLabelWidth(columns);
  languages_.clear();
  // Position n holds the language of data_->Records[n]. MakeControl and RecordLanguage rely on the
  // two lists matching.
  for (const TJSONDataRecord& r : data_->Records) languages_.push_back(r.Lang);
  int index = 0;
  // The first language yields a control for each usable column, the later ones only for
  // multi-language columns. With three languages and the columns code, name (multi-language) and
  // weight, that makes 3 + 1 + 1 = 5 controls.
  for (int language = 0; language < data_->RecordCount; ++language) {
    for (const TColumnInfo& column : columns) {
      const TColumnType type = ColumnTypeOf(column);
      if (type == TColumnType::None || type == TColumnType::Calculated) continue;
      if (language > 0 && type != TColumnType::MultiLang) continue;
      // The index moves on only when a control was made, so it equals the control's position in
      // controls_. The hooks' besidePartners count by the same positions.
      if (QWidget* control = MakeControl(column, language, index)) {
        controls_.push_back(control);
        ++index;
      }
    }
  }
  PlaceControls();
  return true;
}

// Makes one field for a column in one language: gathers label, list items and lookup, lets
// MakeEditorField choose the control, then fills and connects it. Returns null when the column
// gets no field, and the caller then skips it. The language must be a valid index into
// data_->Records.
QWidget* TvtEditDetailForm::MakeControl(const TColumnInfo& column, int language, int index) {
  const json::value& document = data_->Records[static_cast<std::size_t>(language)].Document;
  const TColumnType type = ColumnTypeOf(column);
  const std::string stored = JsonMemberText(document, column.FieldName);
  TAllData& registry = table_->Registry();
  TFieldSetup setup;
  setup.column = column;
  setup.language = language;
  setup.parent = gb_;
  const QString caption = UTF8ToStr(column.Caption);
  // A check box keeps its caption unwrapped, as it does not use the label column. A multi-language
  // label is extended by its record's language before it is wrapped.
  setup.label = type == TColumnType::Flag ? caption
                : type == TColumnType::MultiLang
                    ? FitLabel(LabelMultiLang(caption, UTF8ToStr(languages_[static_cast<std::size_t>(language)]), true,
                                              column.FieldName))
                    : FitLabel(caption);
  if (type == TColumnType::Language) {
    json::array names;
    for (const std::string& code : ProgramLanguageCodes(registry)) names.emplace_back(code);
    if (!names.empty()) setup.items = json::serialize(names);
  } else if (type == TColumnType::ListText || type == TColumnType::ListIndex) {
    // The list and its title come from the translation row "cmb_<field>".
    const std::string key = "cmb_" + column.FieldName;
    setup.items = TranslatorFieldText(&registry, key, "v");
    // A list without a translated title keeps the column's caption.
    if (const std::string title = TranslatedText(&registry, key); !title.empty()) setup.label = FitLabel(UTF8ToStr(title));
  }
  const LoadData lookupTable = type == TColumnType::Lookup || type == TColumnType::Language
                                   ? TableIdByName(registry, column.FieldName)
                                   : ldNone;
  if (type == TColumnType::Lookup)
    setup.lookupText = [&registry, field = column.FieldName, lookupTable](const std::string& value) {
      return UTF8ToStr(ResolveIdListText(registry, value, field, lookupTable, registry.State().GetLanguage()));
    };
  std::unique_ptr<TEditorField> field = MakeEditorField(setup);
  if (!field) return nullptr;
  QWidget* control = field->Control();
  control->setObjectName(QStringLiteral("ctrl_%1%2%3").arg(UTF8ToStr(table_->TableName())).arg(language).arg(index));
  // The entry is used without a test: MakeEditorField must have registered the control by now.
  // EntryOf is also how the rest of the window finds a control's field name and language index.
  TControlData* entry = EntryOf(control);
  entry->Form = this;
  if (type == TColumnType::Lookup || type == TColumnType::Language) entry->LookupTable = lookupTable;
  // The stored text goes in before the handlers are connected.
  field->Write(stored);
  field->SetDisplay(FieldDisplayOf(column.Display));
  ConnectControl(*field);
  // A list's stored value follows its shown item from the start (changes are ignored while building).
  field->FollowShownItem();
  // Width from the maximum length; combos and check boxes keep theirs.
  if (auto* edit = qobject_cast<TEditBtn*>(control); edit && column.MaxLength > 0) {
    // The minimum is lifted so that a short field can become narrow. The width is only noted here
    // as a property; FieldWidth reads it during placement, when equal widths and the indent are
    // also taken into account.
    edit->Edit()->setMinimumWidth(0);
    edit->setProperty("fieldWidth", EditWidthFor(column.MaxLength, Unit(), UsableWidth(), labelWidth_,
                                                 type == TColumnType::MultiLang));
  }
  // The window owns the field object through this list, while controls_ holds just the widget.
  // FieldOf leads from the widget back to the field.
  fields_.push_back(std::move(field));
  return control;
}

// What the window does when the user changes a field.
void TvtEditDetailForm::ConnectControl(TEditorField& field) {
  // Typing only marks the change, showing another list item also updates the stored value, and a
  // picked value also moves the focus on. OnChange is part of all three paths.
  TFieldHandlers handlers;
  handlers.edited = [this](QWidget* control) { OnChange(control); };
  handlers.itemShown = [this](QWidget* control) { ComboClick(control); };
  handlers.picked = [this](QWidget* control) { OnJSONValueChange(control); };
  handlers.translate = [this](QWidget* control) { Translate(control); };
  field.Connect(this, handlers);
  // Collected in creation order, thus language by language. TextEditsInReadingOrder regroups them
  // by field for display.
  if (field.Type() == TColumnType::MultiLang) multiLangEdits_.push_back(field.Control());
}

// Null for a widget that is not a record field, such as the "current file" box, which is in
// neither fields_ nor controls_.
TEditorField* TvtEditDetailForm::FieldOf(QWidget* control) const {
  for (const auto& f : fields_)
    if (f->Control() == control) return f.get();
  return nullptr;
}

int TvtEditDetailForm::Unit() const { return fontMetrics().horizontalAdvance(QStringLiteral("XX")); }

int TvtEditDetailForm::UsableWidth() const { return kUsableUnits * Unit(); }

// A label wrapped at its words to the widest label room, so no line is cut off.
QString TvtEditDetailForm::FitLabel(const QString& text) const {
  // Wraps twice: first with the general text helper, then word by word against the real pixel
  // width. With a Unit() of 16 px the room is 8 * 16 - 14 = 114, so words of 60 and 70 px go on
  // separate lines. A word wider than the room stays whole on its own line, and runs of spaces
  // shrink to one.
  const QFontMetrics metrics(font());
  const int room = kMaxLabelUnits * Unit() - kLabelInset;
  QStringList lines;
  for (const QString& line : WrapTextToWidth(text, 55).split('\n')) {
    QString current;
    for (const QString& word : line.split(' ', Qt::SkipEmptyParts)) {
      const QString joined = current.isEmpty() ? word : current + ' ' + word;
      if (!current.isEmpty() && metrics.horizontalAdvance(joined) > room) {
        lines << current;
        current = word;
      } else {
        current = joined;
      }
    }
    // Adds the last, still open line; for an empty paragraph this is an empty line, so intended
    // line breaks survive.
    lines << current;
  }
  return lines.join('\n');
}

// --- placing the controls

namespace {
// Where keyboard focus goes inside a control: its input, not the labelled wrapper.
QWidget* FocusTarget(QWidget* control) { return control->focusProxy() ? control->focusProxy() : control; }
}  // namespace

int TvtEditDetailForm::Indent() const { return (flags_ & EditorFlag::efIndent) ? 20 : 0; }

// With labelWidth_ 104 this gives 96, or 116 with the indent of 20. InputWidthOf and SetInputWidth
// convert with the same value, so the three have to agree.
int TvtEditDetailForm::LabelPartWidth() const { return labelWidth_ + Indent() - 8; }

// Main box: a grid whose rows hold one control across both columns, or a
// pair of narrow ones; the file controls close it.
void TvtEditDetailForm::PlaceControls() {
  // Columns 0 and 1 hold the fields, and column 2 only takes up spare width. Rows are planned
  // first and added afterwards, because a later control may still join an earlier row.
  auto* grid = new QGridLayout(gb_);
  grid->setContentsMargins(8, 0, 8, 8);  // the box keeps a title's room above
  grid->setHorizontalSpacing(12);
  const TEditorHooks* hooks = Hooks();
  grid->setVerticalSpacing(hooks && hooks->rowSpacing > 0 ? hooks->rowSpacing : 4);
  // A fixed vertical policy keeps the main box at its needed height, so enlarging the window
  // benefits the text box.
  gb_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  const std::vector<TMainRow> rows = PlanMainRows();
  for (std::size_t r = 0; r < rows.size(); ++r) AddMainRow(*grid, static_cast<int>(r), rows[r]);
  const bool files = AddFileControls(*grid, static_cast<int>(rows.size()));
  // Extra width goes right of the fields.
  grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
  // A record with only multi-language fields and no file controls would otherwise show an empty
  // frame.
  gb_->setVisible(!rows.empty() || files);
  if (!multiLangEdits_.empty()) PlaceTextBox();
  SetTabOrderByReading(rows);
}

int TvtEditDetailForm::FieldWidth(QWidget* control) const {
  // A missing property reads as 0 and falls back to 14 units, which is 224 px with a Unit() of 16.
  const int w = control->property("fieldWidth").toInt();
  return w > 0 ? w : kDefaultInputUnits * Unit();
}

bool TvtEditDetailForm::InTextBox(QWidget* control) const {
  const TEditorField* field = FieldOf(control);
  return field && field->PerLanguage();
}

// A main-box control's width: the label part and the input; its height is its own.
void TvtEditDetailForm::SizeMainControl(TEditorField& field, int widest) {
  // The indent widens the label part, so a wide input gives up the same amount and keeps its right
  // edge. With a Unit() of 16 the limit is 448: an input of 500 becomes 480, one of 400 stays as
  // it is.
  int width = (flags_ & EditorFlag::efEqualWidths) ? widest : FieldWidth(field.Control());
  if (Indent() && width > kWideInputUnits * Unit()) width -= Indent();
  field.SizeTo(LabelPartWidth(), width);
}

// The main box's rows in reading order; hidden controls take none.
std::vector<TvtEditDetailForm::TMainRow> TvtEditDetailForm::PlanMainRows() {
  // The widest input has to be known before the first control is sized, since efEqualWidths gives
  // it to all of the main box. Hidden controls count in this maximum although they take no row.
  int widest = 0;
  for (QWidget* c : controls_)
    if (!InTextBox(c)) widest = std::max(widest, FieldWidth(c));
  std::vector<TMainRow> rows;
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    QWidget* c = controls_[i];
    TEditorField* field = FieldOf(c);
    if (InTextBox(c) || field->IsHidden()) continue;
    // Sizing comes before pairing, because PlaceBeside judges the widths the widgets really have.
    SizeMainControl(*field, widest);
    // A read-only control never joins the row of another, but it can be the left one that an
    // editable control joins.
    if ((flags_ & EditorFlag::efPlaceBeside) && !field->IsReadOnly() && PlaceBeside(rows, i))
      continue;
    rows.push_back({c, nullptr});
  }
  return rows;
}

// With efPlaceBeside a narrow control joins the row of a narrow one alone
// before it; a few fields join a given row of their table.
bool TvtEditDetailForm::PlaceBeside(std::vector<TMainRow>& rows, std::size_t index) const {
  // Tries two ways in turn: by width into the last row, then by the kind's own partner list, where
  // the width does not matter. False leaves the caller to open a new row.
  QWidget* control = controls_[index];
  const int narrow = kNarrowUnits * Unit();
  // Both inputs must be strictly below the limit. With a Unit() of 16 that is 224, so 200 and 180
  // share a row while 200 and 224 do not.
  if (!rows.empty() && !rows.back().right && InputWidthOf(rows.back().left) < narrow &&
      InputWidthOf(control) < narrow) {
    rows.back().right = control;
    return true;
  }
  const TEditorHooks* hooks = Hooks();
  if (!hooks) return false;
  const std::string& field = EntryOf(control)->FieldName;
  const auto pair = std::find_if(hooks->besidePartners.begin(), hooks->besidePartners.end(),
                                 [&field](const auto& p) { return p.first == field; });
  if (pair == hooks->besidePartners.end()) return false;
  const std::size_t partner = pair->second;
  // The partner has to come earlier in controls_, as only then can its row be planned already.
  if (partner >= index) return false;
  // Joins only when the partner is the left control of a row whose right half is free. A hidden
  // partner has no row, so the control then gets one of its own.
  for (TMainRow& row : rows)
    if (row.left == controls_[partner] && !row.right) {
      row.right = control;
      return true;
    }
  return false;
}

// The second controls of pairs line up in a column of their own.
void TvtEditDetailForm::AddMainRow(QGridLayout& grid, int row, const TMainRow& cells) {
  // A control alone spans both field columns, so its width does not push the second column of the
  // pairs to the right.
  FieldOf(cells.left)->PlaceInRow(grid, row, 0, cells.right ? 1 : 2);
  if (cells.right) FieldOf(cells.right)->PlaceInRow(grid, row, 1, 1);
}

// The upload button and the "current file" box in a row below the fields (flags efUpload, efActFile).
bool TvtEditDetailForm::AddFileControls(QGridLayout& grid, int row) {
  // Returns whether a row was added; PlaceControls then shows the main box even if it has no
  // fields.
  if (!(flags_ & (EditorFlag::efUpload | EditorFlag::efActFile))) return false;
  auto* line = new QHBoxLayout;
  line->setSpacing(0);
  // Starts the line where the inputs start, below the fields and not below their labels.
  line->addSpacing(LabelPartWidth());
  if (flags_ & EditorFlag::efUpload) {
    uploadButton_ = new QPushButton(gb_);
    uploadButton_->setObjectName(QStringLiteral("btn_uploadfile"));
    uploadButton_->setText(QStringLiteral("Nahrát soubor ..."));
    // Neither file control takes the keyboard focus, so clicking one leaves the focus in the field
    // being edited.
    uploadButton_->setFocusPolicy(Qt::NoFocus);
    connect(uploadButton_, &QPushButton::clicked, this, [this] { ChooseUploadFile({}); });
    line->addWidget(uploadButton_);
  }
  if (flags_ & EditorFlag::efActFile) {
    actFileBox_ = new TOfficeCheckBox(gb_);
    actFileBox_->setObjectName(QStringLiteral("act_file"));
    const std::string text = TranslatedText(&table_->Registry(), "act_file");
    actFileBox_->setText(text.empty() ? QStringLiteral("Aktuální soubor") : UTF8ToStr(text));
    actFileBox_->setFocusPolicy(Qt::NoFocus);
    // A new record starts with its file as the current one; for an existing record the box starts
    // unchecked here.
    actFileBox_->setChecked(IsNew());
    if (uploadButton_) line->addSpacing(20);
    // Qt sends clicked for the user's action but not for setChecked, so setting the box from code
    // does not mark the record as edited.
    connect(actFileBox_, &QCheckBox::clicked, this, [this] { OnChange(actFileBox_); });
    line->addWidget(actFileBox_);
  }
  line->addStretch(1);
  grid.addLayout(line, row, 0, 1, 2);
  return true;
}

// The multi-language fields in the order of their first edit.
std::vector<std::string> TvtEditDetailForm::TextFields() const {
  // Drops repeats but keeps the order. Edits created as name/CZ, note/CZ, name/EN, note/EN give
  // name, note. The tabs and scroll boxes are numbered by this list.
  std::vector<std::string> fields;
  for (QWidget* e : multiLangEdits_) {
    const std::string& f = EntryOf(e)->FieldName;
    if (std::find(fields.begin(), fields.end(), f) == fields.end()) fields.push_back(f);
  }
  return fields;
}

// Text box: the multi-language edits field by field, each field's languages
// together; in one scroll box, or one per field tab (flag efFieldTabs).
void TvtEditDetailForm::PlaceTextBox() {
  // Works in this order: scroll boxes, tabs, moving the edits in, then measuring. With a Unit() of
  // 16 and labelWidth_ 104 the edits are 640 - 32 = 608 px wide, of which 96 go to the label and
  // 512 to the input.
  gb2_->show();
  const std::vector<std::string> fields = TextFields();
  const bool tabs = (flags_ & EditorFlag::efFieldTabs) != 0;
  BuildTextScrollBoxes(tabs ? static_cast<int>(fields.size()) : 1);
  if (tabs) BuildFieldTabs(fields);
  // As wide as the widest input, less the scroll box's margins.
  const int width = UsableWidth() - Unit() * 2;
  const int labelRoom = labelWidth_ - 8;
  for (QWidget* e : TextEditsInReadingOrder()) {
    const std::string& f = EntryOf(e)->FieldName;
    const std::size_t box =
        tabs ? static_cast<std::size_t>(std::find(fields.begin(), fields.end(), f) - fields.begin()) : 0;
    // Changing the parent hides a Qt widget, so each edit has to be shown again after it was added
    // to the layout.
    e->setParent(scrollContents_[box]);
    FieldOf(e)->SizeTo(labelRoom, width - labelRoom);
    scrollContents_[box]->layout()->addWidget(e);
    e->show();
  }
  // The layouts are activated first so that the size hints include the edits just added. A tallest
  // content of 300 gives a minimum height of 340, one of 500 is held at 400. All tabs share that
  // height, so switching does not resize the window.
  int tallest = 0;
  for (QWidget* content : scrollContents_) {
    static_cast<QVBoxLayout*>(content->layout())->addStretch(1);
    content->layout()->activate();
    tallest = std::max(tallest, content->sizeHint().height());
  }
  // Taller than 400 the text box scrolls.
  gb2_->setMinimumHeight(std::min(tallest + 40, 400));
  // The window's own layout must take in the new minimum height before its size hint is used.
  layout()->activate();
  resize(UsableWidth() + Unit() * 3, sizeHint().height());
}

void TvtEditDetailForm::BuildTextScrollBoxes(int count) {
  for (int i = 0; i < count; ++i) {
    auto* scroll = new QScrollArea(gb2_);
    scroll->setObjectName(i == 0 ? QStringLiteral("gb2scroll") : QStringLiteral("gb2scroll%1").arg(i));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(6, 10, 10, 6);
    rows->setSpacing(4);
    scroll->setWidget(content);
    gb2_->layout()->addWidget(scroll);
    // Only the first box starts visible, which matches the tab that is current at the start.
    scroll->setVisible(i == 0);
    scrollBoxes_.push_back(scroll);
    scrollContents_.push_back(content);
  }
}

void TvtEditDetailForm::BuildFieldTabs(const std::vector<std::string>& fields) {
  // The tabs already name the fields, so the box's own title would be superfluous.
  gb2_->setTitle({});
  const TColumnsInfo columns = table_->ColumnsInfo();
  for (const std::string& f : fields) {
    QString caption = UTF8ToStr(f);
    for (const TColumnInfo& c : columns)
      if (c.FieldName == f) caption = UTF8ToStr(c.Caption) + ' ';
    const int t = tabSet_->addTab(caption);
    // The field name is kept as tab data because the caption is translated text; FocusControl
    // finds the tab by it. A field without a matching column shows its bare name as the caption.
    tabSet_->setTabData(t, UTF8ToStr(f));
    tabSet_->setTabToolTip(t, caption);
  }
  tabSet_->show();
  // Tab t shows scroll box t, which works because both were created from the same field list.
  // Connected only after the tabs were added, so adding them switches nothing.
  connect(tabSet_, &QTabBar::currentChanged, this, [this](int t) {
    for (std::size_t i = 0; i < scrollBoxes_.size(); ++i) scrollBoxes_[i]->setVisible(static_cast<int>(i) == t);
  });
}

std::vector<QWidget*> TvtEditDetailForm::TextEditsInReadingOrder() const {
  // Turns the creation order by language into an order by field: name/CZ, note/CZ, name/EN,
  // note/EN become name/CZ, name/EN, note/CZ, note/EN.
  std::vector<QWidget*> ordered;
  for (const std::string& f : TextFields())
    for (QWidget* e : multiLangEdits_)
      if (EntryOf(e)->FieldName == f) ordered.push_back(e);
  return ordered;
}

// Tab goes row by row through the main box (left to right within a row),
// then through the text box in its shown order, then to Ok and Cancel.
void TvtEditDetailForm::SetTabOrderByReading(const std::vector<TMainRow>& rows) {
  std::vector<QWidget*> chain;
  for (const TMainRow& row : rows) {
    chain.push_back(FocusTarget(row.left));
    if (row.right) chain.push_back(FocusTarget(row.right));
  }
  for (QWidget* e : TextEditsInReadingOrder()) chain.push_back(FocusTarget(e));
  chain.push_back(btnOk_);
  chain.push_back(btnCancel_);
  // Kept as guarded pointers: a widget deleted meanwhile reads as null, and focusNextPrevChild
  // steps over it.
  tabChain_.assign(chain.begin(), chain.end());
}

// Tab walks the reading order kept above; the text box's scroll areas would
// otherwise send it back into the main box.
bool TvtEditDetailForm::focusNextPrevChild(bool next) {
  QWidget* now = QApplication::focusWidget();
  const auto at = std::find_if(tabChain_.begin(), tabChain_.end(), [now](const QPointer<QWidget>& w) { return w == now; });
  // Focus on something outside the chain follows Qt's usual order.
  if (at == tabChain_.end()) return TAdvToolBarFormPatched::focusNextPrevChild(next);
  const int count = static_cast<int>(tabChain_.size());
  int index = static_cast<int>(at - tabChain_.begin());
  for (int step = 0; step < count; ++step) {
    // Adding the count keeps the index from going negative: from 0 backwards in a chain of 5 it is
    // (0 - 1 + 5) % 5 = 4. The walk therefore wraps at both ends.
    index = (index + (next ? 1 : -1) + count) % count;
    QWidget* w = tabChain_[static_cast<std::size_t>(index)];
    // Edits on a field tab not shown are invisible and are skipped, so Tab leaves the current tab
    // for the buttons and does not open the next one.
    if (w && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
      w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return false;
}

// The input part of a control in the main box: a labelled field's label lies left of it.
int TvtEditDetailForm::InputWidthOf(QWidget* control) const {
  // Valid only after the control was sized, since it reads the current widths.
  if (auto* combo = qobject_cast<TListCombo*>(control)) return combo->Combo()->width();
  return control->width() - (qobject_cast<TLabeledField*>(control) ? LabelPartWidth() : 0);
}

void TvtEditDetailForm::SetInputWidth(QWidget* control, int width) {
  // The reverse of InputWidthOf: with a label part of 96, an input width of 200 makes a labelled
  // field 296 wide. A combo's inner box is set as well, because InputWidthOf reads that one.
  if (auto* combo = qobject_cast<TListCombo*>(control)) combo->Combo()->setFixedWidth(width);
  control->setFixedWidth((qobject_cast<TLabeledField*>(control) ? LabelPartWidth() : 0) + width);
}

void TvtEditDetailForm::showEvent(QShowEvent* event) {
  TDialogForm::showEvent(event);
  // Without the text box nothing can use spare height, so the window shrinks to its content. With
  // it, PlaceTextBox has already set the size.
  if (!gb2_->isVisible()) {
    layout()->activate();
    resize(width(), sizeHint().height());
  }
  // The focus starts in the first field that can take it, passing over hidden and disabled ones.
  for (QWidget* c : controls_)
    if (c->isVisible() && c->isEnabled() && c->focusPolicy() != Qt::NoFocus) {
      FocusControl(c);
      break;
    }
  AfterActivate();
}

// --- controls

TControlData* TvtEditDetailForm::EntryOf(QWidget* control) { return AllControls().GetObject(control); }

QWidget* TvtEditDetailForm::ControlOf(const std::string& fieldName, int language) const {
  for (QWidget* c : controls_) {
    TControlData* e = EntryOf(c);
    // A field that is not kept per language answers only to language 0, whatever index its entry
    // has. For any other language the result is null, as it is for an unknown field name.
    const bool oneRecord = !FieldOf(c)->PerLanguage();
    if (e->FieldName == fieldName && (e->Index == language || (oneRecord && language == 0))) return c;
  }
  return nullptr;
}

QString TvtEditDetailForm::ControlText(QWidget* control) {
  // For a check box this is its caption, not its state; an unknown kind of control gives an empty
  // text.
  if (auto* e = qobject_cast<TEditBtn*>(control)) return e->text();
  if (auto* d = qobject_cast<TDateEdit*>(control)) return d->Edit()->text();
  if (auto* c = qobject_cast<TListCombo*>(control)) return c->Combo()->currentText();
  if (auto* b = qobject_cast<QCheckBox*>(control)) return b->text();
  return {};
}

void TvtEditDetailForm::SetControlText(QWidget* control, const QString& text) {
  // Check boxes and other controls are left as they are. On a combo that cannot be typed into, Qt
  // selects the item with this text and changes nothing when there is none.
  if (auto* e = qobject_cast<TEditBtn*>(control)) e->setText(text);
  else if (auto* d = qobject_cast<TDateEdit*>(control)) d->Edit()->setText(text);
  else if (auto* c = qobject_cast<TListCombo*>(control)) c->Combo()->setCurrentText(text);
}

QString TvtEditDetailForm::LabelOf(QWidget* control) {
  if (auto* b = qobject_cast<QCheckBox*>(control)) return b->text();
  // Undoes the line breaks FitLabel put in, for places that show the label on one line.
  if (auto* l = qobject_cast<TLabeledField*>(control)) return l->LabelText().replace('\n', ' ');
  return {};
}

std::string TvtEditDetailForm::GetValue(const std::string& fieldName) const {
  // Reads the first record's document in data_, not the control on screen. Empty also when the
  // loading failed and data_ was reset.
  if (!data_ || data_->Records.empty()) return {};
  return JsonMemberText(data_->Records[0].Document, fieldName);
}

std::string TvtEditDetailForm::RecordLanguage(QWidget* control) const {
  const int index = EntryOf(control)->Index;
  // An index outside the loaded languages gives an empty text, not an access past the list.
  if (index < 0 || index >= static_cast<int>(languages_.size())) return {};
  return languages_[static_cast<std::size_t>(index)];
}

std::vector<QWidget*> TvtEditDetailForm::FindMultilangEditsByName(const std::string& fieldName,
                                                                   QWidget* except) const {
  std::vector<QWidget*> edits;
  // Gives the same field in its other languages; with except null it gives all of them.
  for (QWidget* e : multiLangEdits_)
    if (e != except && EntryOf(e)->FieldName == fieldName) edits.push_back(e);
  return edits;
}

void TvtEditDetailForm::FocusControl(QWidget* control) {
  if (!control) return;
  // The tab has to be switched first, as an edit in a hidden scroll box cannot show the focus. A
  // main-box field matches no tab and leaves the current one open.
  if (tabSet_->isVisible())
    for (int t = 0; t < tabSet_->count(); ++t)
      if (tabSet_->tabData(t).toString().toStdString() == EntryOf(control)->FieldName) tabSet_->setCurrentIndex(t);
  if (auto* e = qobject_cast<TEditBtn*>(control)) e->Edit()->setFocus();
  else if (auto* c = qobject_cast<TListCombo*>(control)) c->Combo()->setFocus();
  else if (auto* d = qobject_cast<TDateEdit*>(control)) d->Edit()->setFocus();
  else control->setFocus();
}

// --- events

void TvtEditDetailForm::OnEditEnter(QWidget* control) {
  // Check boxes are left out because their label and their text are the same, so the panel would
  // show it twice.
  if (!control || !FormStatusBar() || qobject_cast<QCheckBox*>(control)) return;
  QLabel* panel = FormStatusBar()->Panel(0);
  if (!panel) return;
  const QString label = LabelOf(control);
  const QString value = ControlText(control);
  // The panel keeps its size and shows no scrolling fragments: a value too
  // long for it is elided, and the whole text is the panel's tooltip.
  QFont bold = panel->font();
  bold.setBold(true);
  // The label is measured in bold because it is shown in bold. A panel 346 px wide and a label of
  // 100 px leave 346 - 100 - 4 = 242 px for the value; a label that fills the panel leaves 0, not
  // a negative width.
  const int room = panel->contentsRect().width() - QFontMetrics(bold).horizontalAdvance(label + QStringLiteral(": ")) - 4;
  const QString shown = panel->fontMetrics().elidedText(value, Qt::ElideRight, std::max(room, 0));
  // The panel shows rich text, so both parts are escaped; a value such as "a<b" would otherwise be
  // read as markup.
  panel->setText(QStringLiteral("<b>%1</b>: %2").arg(label.toHtmlEscaped(), shown.toHtmlEscaped()));
  panel->setToolTip(label + QStringLiteral(": ") + value);
  ShowStatusMarquee(QString(), 0);  // stops one left running
}

void TvtEditDetailForm::OnChange(QWidget* control) {
  if (building_) return;
  edited_ = true;
  MarkModified(control, true);
  OnEditEnter(control);
  // Called last, so the hook finds the record already marked as edited and may change other
  // fields.
  if (const TEditorHooks* hooks = Hooks(); hooks && hooks->changed) hooks->changed(*this, control);
}

void TvtEditDetailForm::MarkChanged(QWidget* control) {
  // Unlike OnChange this neither tests building_ nor calls the changed hook, so code can mark a
  // field it has set itself without starting the hook again.
  edited_ = true;
  MarkModified(control, true);
}

void TvtEditDetailForm::OnJSONValueChange(QWidget* control) {
  OnChange(control);
  // On to the next control that takes input.
  const auto at = std::find(controls_.begin(), controls_.end(), control);
  // Searches only forward and does not wrap: after the last field the focus stays where it is. A
  // control not in controls_ moves nothing.
  for (auto it = at == controls_.end() ? at : at + 1; it != controls_.end(); ++it)
    if ((*it)->isVisible() && (*it)->isEnabled() && (*it)->focusPolicy() != Qt::NoFocus) {
      FocusControl(*it);
      break;
    }
  // Runs after the focus has moved, so a hook that sets the focus itself has the last word.
  if (const TEditorHooks* hooks = Hooks(); hooks && hooks->picked) hooks->picked(*this, control);
}

void TvtEditDetailForm::ComboClick(QWidget* combo) {
  TEditorField* field = FieldOf(combo);
  if (!field || !qobject_cast<TListCombo*>(combo)) return;
  // The changed hook runs inside OnChange, before the stored value follows the shown item, and the
  // picked hook after it. A rule that needs the new stored value therefore belongs in picked. The
  // focus stays in the combo here.
  OnChange(combo);
  field->FollowShownItem();
  if (const TEditorHooks* hooks = Hooks(); hooks && hooks->picked) hooks->picked(*this, combo);
}

void TvtEditDetailForm::SetReadOnly(const QString& reason) {
  // Acts on the widgets that exist now, so it must follow InitControls. Texts become read-only
  // instead of disabled, so they can still be selected and copied.
  readOnly_ = true;
  auto* why = new QLabel(reason, this);
  why->setObjectName(QStringLiteral("lbl_readonly"));
  why->setWordWrap(true);
  if (auto* fields = qobject_cast<QVBoxLayout*>(gb_->parentWidget()->layout())) fields->insertWidget(0, why);
  for (QGroupBox* box : {gb_, gb2_}) {
    for (QLineEdit* line : box->findChildren<QLineEdit*>()) line->setReadOnly(true);
    for (QTextEdit* text : box->findChildren<QTextEdit*>()) text->setReadOnly(true);
    for (QPlainTextEdit* text : box->findChildren<QPlainTextEdit*>()) text->setReadOnly(true);
    // Choosers and the buttons beside fields would change the record: off.
    for (QComboBox* combo : box->findChildren<QComboBox*>()) combo->setEnabled(false);
    for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) button->setEnabled(false);
    for (QAbstractSpinBox* spin : box->findChildren<QAbstractSpinBox*>()) spin->setReadOnly(true);
  }
  if (uploadButton_) uploadButton_->setEnabled(false);
  btnOk_->setEnabled(false);
  btnOk_->setToolTip(reason);
  // Ok is disabled, so the default button becomes the one that can still be pressed.
  SetDefaultButton(btnCancel_);
}

TRecordEditResult EditRecord(const TRecordEditRequest& request) {
  TRecordEditResult result;
  // Without a table the result keeps its defaults and no window is made.
  if (!request.table) return result;
  TFormPtr<TvtEditDetailForm> form = MakeForm<TvtEditDetailForm>(
      request.owner, request.flags, request.table, request.caption, request.key, request.id);
  result.loaded = form->Loaded();
  // A window that failed to load is never run.
  if (result.loaded) {
    result.saved = RunModal(form).Accepted();
    // Read while the window is still alive, and only after a save; a cancelled edit leaves the row
    // actions at their default.
    if (result.saved) result.rowActions = form->UpdateRecords();
  }
  return result;
}
