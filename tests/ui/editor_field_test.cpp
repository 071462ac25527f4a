// The record editor's fields: per column type the control made, a stored
// value written and read back, refusals of what does not read, the
// read-only and hidden states and the grid row.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <boost/json.hpp>
#include <memory>

#include "foundation/tolva_exception.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/labeled_field.h"
#include "ui/controls/list_combo.h"
#include "ui/editor/editor_field.h"

namespace json = boost::json;

namespace {

// Builds record editor fields through MakeEditorField and works them as the editor and its user
// would. SetupOf describes the column, the fixture's Make adds list items and a lookup text, and
// each test then writes, reads, hides, places or connects the field it gets. The controls hang
// under one parent widget and are also known to the shared control registry. That registry
// outlives a test, so the fixture unregisters the controls at the end of each one.
TFieldSetup SetupOf(QWidget* parent, const std::string& field, TColumnType type, std::uint8_t display = 0) {
  TFieldSetup s;
  s.column.FieldName = field;
  s.column.Caption = "Pole " + field;
  s.column.TypeCode = static_cast<std::uint8_t>(type);
  s.column.MaxLength = 20;
  s.column.Display = display;
  s.label = QString::fromStdString(s.column.Caption);
  s.parent = parent;
  return s;
}

class EditorFields : public testing::Test {
 protected:
  // Runs before the fixture's members are destroyed, so parent_ still holds its controls and the
  // pointers handed to the registry are valid.
  void TearDown() override {
    std::vector<QObject*> controls;
    // Direct children only: the line edits and combos nested inside a control are left out.
    for (QObject* c : parent_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) controls.push_back(c);
    AllControls().Unregister(controls);
  }
  // The result is null for column types that are not edited, so a test over types must check it
  // before use.
  std::unique_ptr<TEditorField> Make(const std::string& field, TColumnType type, std::uint8_t display = 0) {
    TFieldSetup s = SetupOf(&parent_, field, type, display);
    if (type == TColumnType::Language) s.items = R"(["CZ","SK","EN"])";
    if (type == TColumnType::ListText) s.items = R"(["kg","l","ks"])";
    // A ListIndex column stores the position counted from zero, so 2 stands for the third item.
    // ListText stores the item text itself, in a JSON array.
    if (type == TColumnType::ListIndex) s.items = R"(["nízká","střední","vysoká"])";
    // The added prefix tells the shown text from the stored value, so a lookup that displayed its
    // raw key would fail.
    s.lookupText = [](const std::string& stored) { return QStringLiteral("text of ") + QString::fromStdString(stored); };
    return MakeEditorField(s);
  }
  QWidget parent_;
};

TEST_F(EditorFields, EachColumnTypeShowsAndReadsBackWhatTheRecordStores) {
  // A null shown text skips that check. The read value has a JSON kind as well as a value:
  // Boost.JSON does not count 0 equal to 0.0, so an empty Decimal must give a double and an empty
  // Integer an integer. The date 2024-13-40 reads back as an empty text.
  struct Case {
    TColumnType type;
    const char* stored;
    const char* kind;   // the control's class
    const char* shown;  // the text the user sees
    json::value read;   // what the record gets back
  } cases[] = {
      {TColumnType::Text, "volný text", "TEditBtn", "volný text", "volný text"},
      {TColumnType::MultiLang, "Líh", "TEditBtn", "Líh", "Líh"},
      {TColumnType::Lookup, "12", "TEditBtn", "text of 12", 12},
      {TColumnType::Lookup, "[1,2]", "TEditBtn", "text of [1,2]", json::array{1, 2}},
      {TColumnType::Integer, " 7 ", "TEditBtn", " 7 ", 7},
      {TColumnType::Integer, "", "TEditBtn", "", 0},
      {TColumnType::Flag, "1", "QCheckBox", "Pole f", 1},
      {TColumnType::Flag, "0", "QCheckBox", "Pole f", 0},
      {TColumnType::Flag, "", "QCheckBox", "Pole f", 0},
      {TColumnType::Decimal, "2.5", "TEditBtn", nullptr, 2.5},
      {TColumnType::Decimal, "", "TEditBtn", "", 0.0},
      {TColumnType::Range, "1-5", "TEditBtn", "1-5", "1-5"},
      {TColumnType::SignedRange, "-1-5", "TEditBtn", "-1-5", "-1-5"},
      {TColumnType::Language, "EN", "TListCombo", "EN", "EN"},
      {TColumnType::Date, "2024-03-01", "TDateEdit", nullptr, "2024-03-01"},
      {TColumnType::Date, "", "TDateEdit", nullptr, ""},
      {TColumnType::Date, "2024-13-40", "TDateEdit", nullptr, ""},
      {TColumnType::ListText, R"(["l"])", "TListCombo", "l", json::array{"l"}},
      {TColumnType::ListIndex, "2", "TListCombo", "vysoká", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.type) << " " << c.stored);
    auto field = Make("f", c.type);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Type(), c.type);
    // inherits compares class names from Qt's meta-objects, so kind must match the declared class
    // name exactly.
    EXPECT_TRUE(field->Control()->inherits(c.kind)) << field->Control()->metaObject()->className();
    EXPECT_EQ(AllControls().GetObject(field->Control())->FieldName, "f");
    field->Write(c.stored);
    // Called for every type, so where there is no list it must leave the text and the value as
    // written.
    field->FollowShownItem();
    if (c.shown) EXPECT_EQ(field->Text(), QString::fromUtf8(c.shown));
    EXPECT_EQ(field->Read(), c.read);
    // Holds for the empty and the impossible date rows too: a stored value that cannot be shown is
    // not refused afterwards.
    EXPECT_FALSE(field->Refusal());
    EXPECT_EQ(field->PerLanguage(), c.type == TColumnType::MultiLang);
  }
  // Columns that are not edited get no field.
  EXPECT_EQ(Make("f", TColumnType::None), nullptr);
  EXPECT_EQ(Make("f", TColumnType::Calculated), nullptr);
}

TEST_F(EditorFields, WhatDoesNotReadIsRefusedAndNeverSavedAsZero) {
  // The field name matters as well as the type: the text 12 is refused in ico but accepted in
  // note. A decimal takes a comma, so 2,5 passes, while 1,5 is refused as an integer.
  struct Case {
    TColumnType type;
    const char* field;
    const char* typed;
    bool refused;
  } cases[] = {
      {TColumnType::Integer, "n", "1,5", true},     {TColumnType::Integer, "n", "-12", false},
      {TColumnType::Decimal, "n", "1.2.3", true},   {TColumnType::Decimal, "n", "2,5", false},
      {TColumnType::Decimal, "n", "abc", true},     {TColumnType::Text, "email", "no mail", true},
      {TColumnType::Text, "email", "info@firma.cz", false}, {TColumnType::Text, "ico", "12", true},
      {TColumnType::Text, "note", "12", false},     {TColumnType::Range, "n", "  ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.field << " " << c.typed);
    auto field = Make(c.field, c.type);
    // Sets the control's text directly instead of using Write, as typing would. The cast holds
    // because the types in this table all get a TEditBtn.
    static_cast<TEditBtn*>(field->Control())->setText(QString::fromUtf8(c.typed));
    EXPECT_EQ(field->Refusal().has_value(), c.refused);
    const bool number = c.type == TColumnType::Integer || c.type == TColumnType::Decimal;
    // Reading a refused number has to throw, so a caller that skips Refusal cannot store a 0 in
    // its place.
    if (number && c.refused) EXPECT_THROW(field->Read(), ETolvaException);
  }
}

TEST_F(EditorFields, ReadOnlyAndHiddenColumnsAndTheirLabels) {
  auto shown = Make("a", TColumnType::Text, 0);
  auto greyed = Make("b", TColumnType::Text, 1);
  auto hidden = Make("c", TColumnType::Date, 2);
  auto text = Make("d", TColumnType::MultiLang, 2);
  // Shown only after the fields exist: Qt counts a child created under a visible parent as hidden
  // until it is shown, which would spoil the isHidden checks.
  parent_.show();
  // The column's code decides the state: 0 is editable, 1 greyed and 2 hidden.
  for (TEditorField* f : {shown.get(), greyed.get(), hidden.get(), text.get()}) f->SetDisplay(FieldDisplayOf(f->Column().Display));
  EXPECT_EQ(shown->Display(), TFieldDisplay::Editable);
  EXPECT_TRUE(shown->Control()->isEnabled());
  EXPECT_TRUE(greyed->IsReadOnly());
  EXPECT_FALSE(greyed->Control()->isEnabled());
  EXPECT_TRUE(hidden->IsHidden());
  EXPECT_TRUE(hidden->Control()->isHidden());
  // One language of a text is never hidden alone.
  EXPECT_EQ(text->Display(), TFieldDisplay::Editable);
  EXPECT_FALSE(text->Control()->isHidden());
  hidden->SetDisplay(TFieldDisplay::Editable);
  EXPECT_FALSE(hidden->Control()->isHidden());

  // A code outside the known ones falls back to editable.
  EXPECT_EQ(FieldDisplayOf(7), TFieldDisplay::Editable);
  // The line break becomes a blank, so the label reads as one line.
  shown->SetLabel(QStringLiteral("Název\nvýrobku"));
  EXPECT_EQ(shown->Label(), QStringLiteral("Název výrobku"));
  shown->SetHint(QStringLiteral("Jak se výrobek jmenuje"));
  EXPECT_EQ(shown->Hint(), QStringLiteral("Jak se výrobek jmenuje"));
  EXPECT_EQ(shown->Control()->accessibleDescription(), QStringLiteral("Jak se výrobek jmenuje"));
}

TEST_F(EditorFields, EachFieldTakesItsRowOfTheGrid) {
  auto edit = Make("a", TColumnType::Text);
  auto flag = Make("b", TColumnType::Flag);
  auto beside = Make("c", TColumnType::Integer);
  // A local grid with parent_ as its parent: it is destroyed at the end of the test and leaves
  // parent_ then, so it is not deleted twice. Deleting a layout does not delete its widgets.
  QGridLayout grid(&parent_);
  edit->SizeTo(80, 120);
  flag->SizeTo(80, 0);
  beside->SizeTo(80, 40);
  edit->PlaceInRow(grid, 0, 0, 2);
  flag->PlaceInRow(grid, 1, 0, 1);
  beside->PlaceInRow(grid, 1, 1, 1);
  EXPECT_EQ(grid.itemAtPosition(0, 0)->widget(), edit->Control());
  // The check box lines up with the inputs: it sits in a line that keeps the label's room.
  ASSERT_NE(grid.itemAtPosition(1, 0)->layout(), nullptr);
  // Index 1, because another item stands before the check box in its line.
  EXPECT_EQ(grid.itemAtPosition(1, 0)->layout()->indexOf(flag->Control()), 1);
  EXPECT_EQ(grid.itemAtPosition(1, 1)->widget(), beside->Control());
  // 80 for the label and 120 for the input make 200. The label itself gets 74 of its 80.
  EXPECT_EQ(edit->Control()->minimumWidth(), 200);
  EXPECT_EQ(static_cast<TLabeledField*>(edit->Control())->Label()->minimumWidth(), 74);
}

// Every window that shows fields gets the same signals of each kind of control.
TEST_F(EditorFields, EachKindCallsItsHandlerWhenTheUserWorksIt) {
  enum class How { Type, Click, Choose, Pick, Button };
  struct Case {
    TColumnType type;
    How how;
    const char* handler;  // the handler called, nullptr for none
  } cases[] = {
      {TColumnType::Text, How::Type, "edited"},       {TColumnType::Integer, How::Type, "edited"},
      {TColumnType::MultiLang, How::Type, "edited"},  {TColumnType::MultiLang, How::Button, "translate"},
      {TColumnType::Lookup, How::Pick, "picked"},     {TColumnType::Flag, How::Click, "edited"},
      {TColumnType::Date, How::Type, "edited"},
      {TColumnType::ListText, How::Choose, "itemShown"}, {TColumnType::ListIndex, How::Choose, "itemShown"},
      {TColumnType::Text, How::Button, nullptr},  // a plain text's button translates nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    auto field = Make("f", c.type);
    field->Write("");  // lists get their items
    std::vector<std::pair<std::string, QWidget*>> calls;
    // Makes a handler that notes its own name and the widget it was given. The name pointer is
    // copied, which works because string literals live for the whole run.
    auto record = [&calls](const char* name) { return [&calls, name](QWidget* w) { calls.emplace_back(name, w); }; };
    // Filled by position, so the order must follow the members of TFieldHandlers.
    TFieldHandlers handlers{record("edited"), record("itemShown"), record("picked"), record("translate")};
    // Declared after calls and so destroyed first, which ends connections made with it as context
    // before the vector is gone.
    QObject context;
    // Connected after the write, so signals from filling the control are not counted as the
    // user's.
    field->Connect(&context, handlers);
    QWidget* control = field->Control();
    switch (c.how) {
      case How::Type: {
        QLineEdit* line = qobject_cast<TEditBtn*>(control) ? qobject_cast<TEditBtn*>(control)->Edit()
                                                           : control->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        // Emitted by hand because setText does not send textEdited.
        emit line->textEdited(QStringLiteral("x"));
        break;
      }
      case How::Click: emit static_cast<QCheckBox*>(control)->clicked(true); break;
      case How::Choose: {
        QComboBox* combo = static_cast<TListCombo*>(control)->Combo();
        ASSERT_GT(combo->count(), 1);
        // A combo reports a change only when the index really changes, so this picks one that
        // differs: from 1 it goes to 0, otherwise to 1. That needs the two items asserted above.
        combo->setCurrentIndex(combo->currentIndex() == 1 ? 0 : 1);
        break;
      }
      case How::Pick: {
        TControlData* entry = AllControls().GetObject(control);
        // Calling an empty std::function would throw, so a missing handler is reported here first.
        ASSERT_TRUE(entry->OnValueChanged);
        entry->OnValueChanged(control);
        break;
      }
      case How::Button: emit static_cast<TEditBtn*>(control)->ButtonClicked(); break;
    }
    if (!c.handler) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    // Exactly one call: a control that reported the same action twice would fail, and the entry
    // read below must exist.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, c.handler);
    // The handler gets the field's control, not the line edit or combo inside it.
    EXPECT_EQ(calls[0].second, control);
  }
}

}  // namespace
