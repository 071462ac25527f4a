// The field of each column type: edits for texts, numbers, ranges, texts per
// language and lookups; a check box for flags; combos for lists and
// languages; a date edit for dates.
#include <QComboBox>
#include <QStringList>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <boost/json.hpp>
#include <algorithm>

#include "foundation/field_validators.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "foundation/typed_number.h"
#include "ui/control_registry.h"
#include "ui/controls/date_edit.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/list_combo.h"
#include "ui/controls/office_controls.h"
#include "ui/editor/edit_setup.h"
#include "ui/editor/editor_field.h"
#include "ui/editor/record_editor_values.h"
#include "ui/lists/lookup_list.h"
#include "ui/measure_helpers.h"

namespace json = boost::json;

namespace {

// Stored dates are parsed and written in this one format; the date field's Write and Read must
// share it, or a saved date would not read back.
constexpr const char* kDateFormat = "yyyy-MM-dd";

// Called by the number fields' Read when a text that is not blank does not parse; throwing keeps a
// wrong number out of the record.
[[noreturn]] void RefuseNumber(const QString& text) {
  throw ETolvaException(TError::Err_invalid_value, {text.toStdString(), "not a number"});
}

// Stored value of a lookup or list: a number, an array, or the text itself.
json::value StoredAsJson(const std::string& stored) {
  std::int64_t n = 0;
  // A stored "17" becomes the number 17. An empty text skips both tests and ends as an empty JSON
  // string.
  if (!stored.empty() && TryTextToInt64(stored, n)) return n;
  if (!stored.empty() && stored.front() == '[') {
    boost::system::error_code ec;
    // With an error code the parse reports failure instead of throwing, so a text that merely
    // starts like an array, such as "[draft", falls through and is kept as text.
    json::value parsed = json::parse(stored, ec);
    if (!ec && parsed.is_array()) return parsed;
  }
  return json::string(stored);
}

// --- edits

class TEditField : public TEditorField {
 public:
  // MakeEdit is static because it runs to supply the base class's argument, before this object's
  // own part exists.
  TEditField(const TFieldSetup& setup, int editKind) : TEditorField(setup, MakeEdit(setup, editKind)) {}
  TEditBtn* Edit() const { return static_cast<TEditBtn*>(Control()); }
  QString Text() const override { return Edit()->text(); }
  void Connect(QObject* context, const TFieldHandlers& handlers) override {
    TEditBtn* edit = Edit();
    // textEdited is emitted for the user's typing and not for setText, so a Write does not count
    // as an edit. The connection ends when context is destroyed.
    if (handlers.edited)
      QObject::connect(edit->Edit(), &QLineEdit::textEdited, context, [edit, on = handlers.edited] { on(edit); });
  }
  void Write(const std::string& stored) override { Edit()->setText(UTF8ToStr(stored)); }
  json::value Read() const override { return json::string(Text().toStdString()); }
  // Fields named for mail addresses and company numbers take only what reads as one.
  std::optional<std::string> Refusal() const override {
    const QString text = Text().trimmed();
    if (text.isEmpty()) return std::nullopt;
    const std::string& field = FieldName();
    QString hint;
    bool valid = true;
    // The first matching part of the name decides, so a field named "mail_ico" is checked as a
    // mail list. A name with none of the three parts leaves valid true and takes any text.
    if (field.find("mail") != std::string::npos) valid = IsEmailListValid(text, hint);
    else if (field.find("dic") != std::string::npos) valid = ValidateField(QStringLiteral("dic"), hint, text);
    else if (field.find("ico") != std::string::npos) valid = ValidateField(QStringLiteral("ic"), hint, text);  // the validator names the company number "ic"
    if (valid) return std::nullopt;
    return hint.toStdString();
  }

 private:
  static TEditBtn* MakeEdit(const TFieldSetup& setup, int editKind) {
    auto* edit = new TEditBtn(setup.parent);
    edit->SetLabelPosition(TLabeledField::LabelPosition::Left);
    edit->SetLabelText(setup.label);
    SetupEditBtn(edit, editKind, setup.column.MaxLength);
    // Guarded because 0 means no maximum here, while setMaxLength(0) would let nothing be typed.
    if (setup.column.MaxLength > 0) edit->Edit()->setMaxLength(setup.column.MaxLength);
    return edit;
  }
};

class TTextField final : public TEditField {
 public:
  explicit TTextField(const TFieldSetup& setup) : TEditField(setup, ekText) {}
};

// A number or a range of numbers, signed or not: kept as typed.
class TRangeField final : public TEditField {
 public:
  // MakeEditorField sends both range types here, so whatever is not SignedRange is an unsigned
  // range. Read and Write come from the base: "5-10" is stored as a string, not as a number.
  explicit TRangeField(const TFieldSetup& setup)
      : TEditField(setup, ColumnTypeOf(setup.column) == TColumnType::SignedRange ? ekSignedRange : ekRange) {}
};

class TMultiLangField final : public TEditField {
 public:
  explicit TMultiLangField(const TFieldSetup& setup) : TEditField(setup, ekTranslated) {}
  void Connect(QObject* context, const TFieldHandlers& handlers) override {
    // The base call connects the typing signal; without it the edited handler would never run for
    // a multi-language field.
    TEditField::Connect(context, handlers);
    TEditBtn* edit = Edit();
    if (handlers.translate)
      QObject::connect(edit, &TEditBtn::ButtonClicked, context, [edit, on = handlers.translate] { on(edit); });
  }
};

class TIntegerField final : public TEditField {
 public:
  explicit TIntegerField(const TFieldSetup& setup) : TEditField(setup, ekInteger) {}
  json::value Read() const override {
    // A blank field stores 0, so blank and a typed 0 cannot be told apart in the record. Refusal
    // lets blank pass for the same reason.
    if (Text().trimmed().isEmpty()) return std::int64_t{0};
    const auto n = ReadTypedInteger(Text());
    if (!n) RefuseNumber(Text());
    return *n;
  }
  // A number that does not read is refused: saving it as 0 would lose the input.
  std::optional<std::string> Refusal() const override {
    const QString text = Text().trimmed();
    if (text.isEmpty() || ReadTypedInteger(text)) return std::nullopt;
    return text.toStdString();
  }
};

class TDecimalField final : public TEditField {
 public:
  explicit TDecimalField(const TFieldSetup& setup) : TEditField(setup, ekDecimal) {}
  void Write(const std::string& stored) override {
    // An empty stored value stays an empty edit instead of showing a 0. Other values are parsed
    // and formatted again, so the text shown can differ from the stored one.
    Edit()->setText(stored.empty() ? QString() : UTF8ToStr(FloatToUTF8(ReadTypedNumber(stored).value_or(0))));
  }
  json::value Read() const override {
    // The literal is 0.0 and not 0 so that a blank field gives a floating-point JSON value, not an
    // integer.
    if (Text().trimmed().isEmpty()) return 0.0;
    const auto v = ReadTypedNumber(Text().toStdString());
    if (!v) RefuseNumber(Text());
    return *v;
  }
  std::optional<std::string> Refusal() const override {
    const QString text = Text().trimmed();
    if (text.isEmpty() || ReadTypedNumber(text.toStdString())) return std::nullopt;
    return text.toStdString();
  }
};

// Identifiers picked from another table; the edit shows their texts.
class TLookupField final : public TEditField {
 public:
  explicit TLookupField(const TFieldSetup& setup) : TEditField(setup, ekPick), lookupText_(setup.lookupText) {}
  void Connect(QObject* context, const TFieldHandlers& handlers) override {
    TEditField::Connect(context, handlers);
    TEditBtn* edit = Edit();
    if (handlers.picked) {
      // OnValueChanged is a callback kept in the registry entry, not a signal, so Qt does not
      // disconnect it when context dies. The guarded pointer then turns null and the callback does
      // nothing. There is one such slot per control: connecting another picked handler replaces
      // the former one.
      QPointer<QObject> alive(context);
      AllControls().GetObject(edit)->OnValueChanged = [alive, on = handlers.picked](QObject* sender) {
        if (auto* w = qobject_cast<QWidget*>(sender); w && alive) on(w);
      };
    }
    // Connected whether or not a picked handler was given, so the button opens the list in every
    // window that calls Connect.
    QObject::connect(edit, &TEditBtn::ButtonClicked, context, [edit] { OpenLookupList(edit); });
  }
  void Write(const std::string& stored) override {
    // The identifiers go into the registry entry and the edit gets only their texts. Read depends
    // on this split: for a stored "17" the edit shows the looked-up text while Read still returns
    // the number 17.
    SetStoredValue(stored);
    Edit()->setText(ShownText(stored));
  }
  // Nothing picked: a free text typed into an open edit is kept as text.
  json::value Read() const override {
    if (StoredValue().empty() && !Edit()->Edit()->isReadOnly()) return json::string(Text().toStdString());
    // A stored value wins over whatever the edit shows. With nothing stored and a read-only edit
    // this gives an empty string.
    return StoredAsJson(StoredValue());
  }

 private:
  // A list of texts is looked up item by item: a text the table does not
  // hold (a substance's fixed marks, say) shows as itself, as the list shows it.
  QString ShownText(const std::string& stored) const {
    // Without a lookup function the stored identifiers show as they are.
    if (!lookupText_) return UTF8ToStr(stored);
    const json::value value = StoredAsJson(stored);
    const json::array* items = value.if_array();
    // A number, an empty array or an array with an item that is not a text goes to the lookup
    // whole: [3,5] is one call, ["a","b"] is two. The empty test is needed because all_of is true
    // for an empty array.
    if (!items || items->empty() ||
        !std::all_of(items->begin(), items->end(), [](const json::value& v) { return v.is_string(); }))
      return lookupText_(stored);
    QStringList parts;
    for (const json::value& item : *items) {
      // Each text is wrapped in an array of its own, so the lookup still gets a stored list: "a"
      // is asked as ["a"]. If "a" finds nothing and "b" gives "Beta", the edit shows "a, Beta".
      const QString text = lookupText_(json::serialize(json::array{item}));
      parts << (text.isEmpty() ? UTF8ToStr(std::string(item.as_string())) : text);
    }
    return parts.join(QStringLiteral(", "));
  }
  std::function<QString(const std::string&)> lookupText_;
};

// --- check box

class TFlagField final : public TEditorField {
 public:
  explicit TFlagField(const TFieldSetup& setup) : TEditorField(setup, MakeBox(setup)) {}
  QCheckBox* Box() const { return static_cast<QCheckBox*>(Control()); }
  void Connect(QObject* context, const TFieldHandlers& handlers) override {
    QCheckBox* box = Box();
    // clicked is emitted for the user's clicks and not for setChecked, so filling the box in Write
    // does not report an edit.
    if (handlers.edited) QObject::connect(box, &QCheckBox::clicked, context, [box, on = handlers.edited] { on(box); });
  }
  QString Label() const override { return Box()->text(); }
  void SetLabel(const QString& text) override { Box()->setText(text); }
  QString Text() const override { return Box()->text(); }
  // Set unless missing, zero or empty.
  void Write(const std::string& stored) override {
    std::int64_t n = 0;
    const auto number = ReadTypedNumber(stored);
    // Zero is tested both as an integer and as a typed number. A text that is no number at all
    // sets the box, except for exactly "false".
    Box()->setChecked(!stored.empty() && !(TryTextToInt64(stored, n) && n == 0) && !(number && *number == 0) &&
                      stored != "false");
  }
  // Stored as the integer 1 or 0, not as a JSON boolean; Write turns both back into the same
  // state.
  json::value Read() const override { return std::int64_t{Box()->isChecked() ? 1 : 0}; }
  // The box lines up with the inputs, right of the labels.
  void PlaceInRow(QGridLayout& grid, int row, int column, int span) const override {
    // The box has no label part, so empty space of the label room stands in for it: with a room of
    // 120 the box starts 120 pixels in. The room is 0 until SizeTo has run and is used once here,
    // so SizeTo must come before PlaceInRow.
    auto* line = new QHBoxLayout;
    line->setSpacing(0);
    line->addSpacing(labelRoom_);
    line->addWidget(Control());
    line->addStretch(1);
    grid.addLayout(line, row, column, 1, span);
  }
  // Only remembers the room for PlaceInRow; the box keeps its own width and the input width is
  // ignored.
  void SizeTo(int labelRoom, int) override { labelRoom_ = labelRoom; }

 private:
  static QCheckBox* MakeBox(const TFieldSetup& setup) {
    auto* box = new TOfficeCheckBox(setup.label, setup.parent);
    // Neither Tab nor a click moves the focus to the box, though the mouse still toggles it.
    box->setFocusPolicy(Qt::NoFocus);
    return box;
  }
  int labelRoom_ = 0;
};

// --- lists

class TComboField : public TEditorField {
 public:
  explicit TComboField(const TFieldSetup& setup) : TEditorField(setup, MakeCombo(setup)), items_(setup.items) {}
  TListCombo* List() const { return static_cast<TListCombo*>(Control()); }
  void Connect(QObject* context, const TFieldHandlers& handlers) override {
    TListCombo* list = List();
    if (handlers.itemShown)
      QObject::connect(list->Combo(), &QComboBox::currentIndexChanged, context,
                       [list, on = handlers.itemShown] { on(list); });
  }
  QString Text() const override { return List()->Combo()->currentText(); }
  void Write(const std::string& stored) override {
    // Stored before the combo is filled, because filling can change the current item and so run
    // the itemShown handler. It also keeps the value when there are no items to fill.
    SetStoredValue(stored);
    if (items_.empty()) return;
    QComboBox* combo = List()->Combo();
    FillComboFromJSON(combo, items_, Selection(stored));
    // As wide as its longest item.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Measured after the fill, since the size hint depends on the items. SizeTo reads this width,
    // so a Write that changes it needs SizeTo again afterwards.
    combo->setFixedWidth(combo->sizeHint().width());
    FitComboDropDown(combo);
  }
  // The control sizes to its items: the label part only.
  void SizeTo(int labelRoom, int) override {
    // The combo's own width replaces the input width asked for: a label room of 120 and a combo of
    // 90 make the control 210 wide.
    TEditorField::SizeTo(labelRoom, List()->Combo()->width());
  }

 protected:
  // What FillComboFromJSON is told to select: the stored text here, a position in the index list.
  virtual QVariant Selection(const std::string& stored) const { return UTF8ToStr(stored); }

 private:
  static TListCombo* MakeCombo(const TFieldSetup& setup) {
    auto* combo = new TListCombo(setup.parent);
    combo->SetLabelPosition(TLabeledField::LabelPosition::Left);
    combo->SetLabelText(setup.label);
    return combo;
  }
  std::string items_;
};

// A text picked from a translated list, stored as a one-item array.
class TListTextField final : public TComboField {
 public:
  using TComboField::TComboField;
  void FollowShownItem() override {
    // Picking Solid stores ["Solid"], which Read gives back as an array. Going through the JSON
    // serializer escapes quotes in an item's text.
    SetStoredValue(json::serialize(json::array{json::string(Text().toStdString())}));
  }
  json::value Read() const override {
    // Until FollowShownItem or a Write has stored something, the shown text is returned as a plain
    // string, not as an array.
    if (StoredValue().empty()) return json::string(Text().toStdString());
    return StoredAsJson(StoredValue());
  }
};

// The index of an item of a translated list.
class TListIndexField final : public TComboField {
 public:
  using TComboField::TComboField;
  void FollowShownItem() override { SetStoredValue(std::to_string(List()->Combo()->currentIndex())); }
  // Taken from the combo and not from the stored value, so it is current even before
  // FollowShownItem has run. With no item selected Qt's index is -1, and that is what is returned.
  json::value Read() const override { return std::int64_t{List()->Combo()->currentIndex()}; }

 protected:
  QVariant Selection(const std::string& stored) const override {
    std::int64_t index = 0;
    // Passed as an int and not as text: a stored "2" gives position 2. An empty value or one that
    // is not an integer gives position 0.
    return TryTextToInt64(stored, index) ? static_cast<int>(index) : 0;
  }
};

// A language code of the program's languages.
class TLanguageField final : public TComboField {
 public:
  using TComboField::TComboField;
  void FollowShownItem() override { SetStoredValue(Text().toStdString()); }
  // Returns the stored code and not the shown text, so a new pick counts only once FollowShownItem
  // has run.
  json::value Read() const override { return json::string(StoredValue()); }
};

// --- dates

class TDateField final : public TEditorField {
 public:
  explicit TDateField(const TFieldSetup& setup) : TEditorField(setup, MakeDate(setup)) {}
  TDateEdit* DateEdit() const { return static_cast<TDateEdit*>(Control()); }
  void Connect(QObject* context, const TFieldHandlers& handlers) override {
    TDateEdit* date = DateEdit();
    if (handlers.edited)
      QObject::connect(date->Edit(), &QLineEdit::textEdited, context, [date, on = handlers.edited] { on(date); });
  }
  QString Text() const override { return DateEdit()->Edit()->text(); }
  // No date stays no date: a new record gets today only where its template asks
  // for it ("<#date>"), never in every date field it happens to leave empty.
  void Write(const std::string& stored) override {
    // A text that is empty or not in the format gives an invalid QDate, which is handed on as it
    // is.
    DateEdit()->setDate(QDate::fromString(UTF8ToStr(stored), QLatin1String(kDateFormat)));
  }
  json::value Read() const override {
    const QDate date = DateEdit()->date();
    // An invalid date is stored as an empty string, which Write turns into an invalid date again,
    // so no date survives a round trip.
    return json::string(date.isValid() ? date.toString(QLatin1String(kDateFormat)).toStdString() : std::string());
  }

 private:
  static TDateEdit* MakeDate(const TFieldSetup& setup) {
    auto* date = new TDateEdit(setup.parent);
    date->SetLabelPosition(TLabeledField::LabelPosition::Left);
    date->SetLabelText(setup.label);
    SetupDateEdit(date);
    return date;
  }
};

}  // namespace

// Returns null for None and Calculated, so callers must test the result. The field comes back with
// its label but no value or handlers: Write and Connect are still to be called. Destroying the
// field does not delete its control, which belongs to the parent widget.
std::unique_ptr<TEditorField> MakeEditorField(const TFieldSetup& setup) {
  switch (ColumnTypeOf(setup.column)) {
    case TColumnType::Text: return std::make_unique<TTextField>(setup);
    case TColumnType::MultiLang: return std::make_unique<TMultiLangField>(setup);
    case TColumnType::Lookup: return std::make_unique<TLookupField>(setup);
    case TColumnType::Integer: return std::make_unique<TIntegerField>(setup);
    case TColumnType::Flag: return std::make_unique<TFlagField>(setup);
    case TColumnType::Decimal: return std::make_unique<TDecimalField>(setup);
    case TColumnType::Range:
    case TColumnType::SignedRange: return std::make_unique<TRangeField>(setup);
    case TColumnType::Language: return std::make_unique<TLanguageField>(setup);
    case TColumnType::Date: return std::make_unique<TDateField>(setup);
    case TColumnType::ListText: return std::make_unique<TListTextField>(setup);
    case TColumnType::ListIndex: return std::make_unique<TListIndexField>(setup);
    case TColumnType::None:
    case TColumnType::Calculated: break;
  }
  return nullptr;
}
