// The prepared edits: the value check of numbers and ranges, the key filter
// of range edits, the paste check, date texts, and the keys of a pick edit.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "ui/control_registry.h"
#include "ui/controls/date_edit.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/list_combo.h"
#include "ui/editor/edit_setup.h"

// Drives the prepared-edit helpers, first as plain functions on text and then on real widgets.
// Tables of cases feed the number check, the range key filter, the paste check and the date check,
// each row giving the input and the full expected answer. The later tests set up edits and a list
// combo, then read the widget state back or send key events. The pick edit also has an entry in
// the shared control registry, so its test reaches shown text, stored value and callback together
// and must unregister the edit before it ends.
TEST(EditSetup, NumberAndRangeCheck) {
  TNumericLimits none;
  TNumericLimits percent;
  percent.Active = true;
  percent.Force = true;
  percent.Minimum = 0;
  percent.Maximum = 100;
  // The text is expected along with the error, so a refused input still has a defined result: 10-5
  // comes back as 5, 150 under the limits 0 to 100 as 0, and 1-2-3 unchanged. Letters in a decimal
  // edit give 0 without an error, unlike an empty field.
  struct Case {
    const char* input;
    TNumberEdit edit;
    TNumericLimits limits;
    const char* text;
    std::optional<TError> error;
  } cases[] = {
      {"5,5-10", TNumberEdit::Range, none, "5.5 - 10", std::nullopt},
      {"10-5", TNumberEdit::Range, none, "5", TError::Err_Invalid_range},
      {"5-5", TNumberEdit::Range, none, "5", std::nullopt},
      {"1-2-3", TNumberEdit::Range, none, "1-2-3", TError::Err_invalid_EditFormat},
      {"150", TNumberEdit::Range, percent, "0", TError::Err_Limit_range},
      {"20-150", TNumberEdit::Range, percent, "0", TError::Err_Limit_range},
      {"3.14159", TNumberEdit::Decimal, none, "3.14", std::nullopt},
      {"-2,5", TNumberEdit::Decimal, none, "-2.5", std::nullopt},
      {"abc", TNumberEdit::Decimal, none, "0", std::nullopt},
      // An empty field stays empty (an unknown flash point is no 0 °C).
      {"", TNumberEdit::Decimal, none, "", std::nullopt},
      {"  ", TNumberEdit::Range, none, "", std::nullopt},
      {"", TNumberEdit::Range, percent, "", std::nullopt},
  };
  for (const auto& c : cases) {
    // The typed separator may differ from the one passed in: 5,5-10 becomes 5.5 - 10. The last
    // argument 0 sets no maximum, so the blanks round the dash stay. With 5, as after the loop, 1
    // - 20 has six characters and is shortened to 1-20.
    const TNumberCheck check = CheckNumberText(c.input, c.edit, QLatin1Char('.'), c.limits, "Label", 0);
    EXPECT_EQ(check.text.toStdString(), c.text) << c.input;
    EXPECT_EQ(check.error, c.error) << c.input;
  }
  // A result longer than the edit's maximum loses its blanks.
  EXPECT_EQ(CheckNumberText("1-20", TNumberEdit::Range, QLatin1Char('.'), none, "", 5).text, "1-20");
  // The comma as the separator of the settings.
  EXPECT_EQ(CheckNumberText("5.5-10", TNumberEdit::Range, QLatin1Char(','), none, "", 0).text, "5,5 - 10");
}

TEST(EditSetup, RangeKeyFilter) {
  // Each row is the text before the key, the cursor and the key. A separator needs a digit before
  // it, so it is refused at cursor 0 of "5". In "5-6" a second dash is refused, but accepted when
  // all is set. A signed range also takes a leading dash, so "-5" accepts another and "-5-6" does
  // not.
  struct Case {
    const char* text;
    int cursor;
    bool all;
    char key;
    bool isSigned, accepted;
  } cases[] = {
      {"", 0, false, '-', false, false}, {"", 0, false, '-', true, true},   {"", 0, false, ',', true, false},
      {"5", 1, false, ',', false, true}, {"5,5", 3, false, '.', false, true}, {"5,5-1.2", 7, false, '.', false, false},
      {"5", 0, false, '.', false, false}, {"5", 1, false, '-', false, true}, {"5-6", 3, false, '-', false, false},
      {"5-6", 3, true, '-', false, true}, {"-5", 2, false, '-', true, true}, {"-5-6", 4, false, '-', true, false},
      {"5", 1, false, 'x', false, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RangeKeyAccepted(c.text, c.cursor, c.all, QLatin1Char(c.key), c.isSigned ? TNumberEdit::SignedRange : TNumberEdit::Range), c.accepted)
        << c.text << " " << c.key;
}

TEST(EditSetup, PasteAndDates) {
  // Five characters present and 30 pasted make 35 against a maximum of 20, which the message must
  // show as (35/20).
  const auto overflow = PasteOverflow("12345", 0, QString(30, QLatin1Char('x')), 20);
  ASSERT_TRUE(overflow.has_value());
  EXPECT_NE((*overflow)[0].find("(35/20)"), std::string::npos);
  EXPECT_FALSE(PasteOverflow("12345", 0, "abc", 20).has_value());
  // The same long paste passes here, because a maximum of 0 means no limit.
  EXPECT_FALSE(PasteOverflow("12345", 0, QString(30, QLatin1Char('x')), 0).has_value());
  EXPECT_TRUE(DateTextValid("14.12.2026", "d.M.yyyy"));
  // Blanks may pad one-digit days and months, even though the format is d.M.yyyy.
  EXPECT_TRUE(DateTextValid(" 4. 1.2026", "d.M.yyyy"));
  // 1850 is a real calendar date, so this refusal comes from a bound on the year, while 31.02.
  // fails because the day does not exist.
  EXPECT_FALSE(DateTextValid("14.12.1850", "d.M.yyyy"));
  EXPECT_FALSE(DateTextValid("31.02.2026", "d.M.yyyy"));
}

// A short date format with a two-digit year keeps the century.
TEST(EditSetup, DateEditKeepsTheCentury) {
  for (const char* format : {"dd.MM.yy", "d.M.yyyy"}) {
    TDateEdit edit;
    edit.setDateFormat(QString::fromLatin1(format));
    // Qt reads a yy year as 19xx by default, so 27 could come back as 1927.
    edit.setDate(QDate(2027, 6, 1));
    EXPECT_EQ(edit.date(), QDate(2027, 6, 1)) << format;
    // Uses the format the edit reports, not the one passed in, so shown text and reported format
    // must agree.
    EXPECT_TRUE(DateTextValid(edit.Edit()->text(), edit.dateFormat())) << format << " " << edit.Edit()->text().toStdString();
    EXPECT_FALSE(edit.Edit()->text().contains(QLatin1Char('_'))) << format;
  }
}

TEST(EditSetup, KindsAndThePickKeys) {
  TEditBtn pick;
  SetupEditBtn(&pick, ekPick, 0);
  EXPECT_TRUE(pick.Edit()->isReadOnly());
  EXPECT_TRUE(pick.ButtonVisible());
  TEditBtn integer;
  SetupEditBtn(&integer, ekInteger, 8);
  EXPECT_FALSE(integer.ButtonVisible());
  EXPECT_EQ(integer.Edit()->maxLength(), 8);
  EXPECT_EQ(integer.Edit()->alignment() & Qt::AlignRight, Qt::AlignRight);
  TEditBtn password;
  SetupEditBtn(&password, ekPassword, 0);
  EXPECT_EQ(password.Edit()->echoMode(), QLineEdit::Password);
  password.Button()->click();
  EXPECT_EQ(password.Edit()->echoMode(), QLineEdit::Normal);

  pick.setText("Acetone");
  EXPECT_EQ(pick.Edit()->cursorPosition(), 0) << "a picked text reads from its start";
  TControlData* entry = AllControls().GetObject(&pick);
  // The stored value differs from the shown text, so Backspace has to clear both.
  entry->Value = "17";
  int changed = 0, opened = 0;
  entry->OnValueChanged = [&](QObject*) { ++changed; };
  QObject::connect(&pick, &TEditBtn::ButtonClicked, [&] { ++opened; });
  // A read-only QLineEdit deletes nothing by itself, so the clearing must come from the pick
  // edit's own key handling.
  QTest::keyClick(pick.Edit(), Qt::Key_Backspace);
  EXPECT_TRUE(pick.text().isEmpty());
  EXPECT_TRUE(entry->Value.empty());
  EXPECT_EQ(entry->ResultCode, 3);
  EXPECT_EQ(changed, 1);
  QTest::keyClick(pick.Edit(), Qt::Key_Space);
  EXPECT_EQ(opened, 1);
  // The entry's callback refers to the local counter, which is destroyed before pick.
  AllControls().Unregister({&pick});
}

TEST(EditSetup, ListCombosTakeNoTypedText) {
  TListCombo combo;
  // Starts editable, so a setup that did nothing would fail the next check.
  combo.Combo()->setEditable(true);
  SetupListCombo(&combo);
  EXPECT_FALSE(combo.Combo()->isEditable());
  SetupListCombo(nullptr);
}
