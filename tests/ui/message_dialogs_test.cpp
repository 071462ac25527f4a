// The message and input dialogs: button order and texts, the positional
// results, Esc, the check box, time-outs, and the panel dialog's record.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <boost/json.hpp>

#include "ui/controls/edit_btn.h"
#include "ui/controls/list_combo.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/measure_helpers.h"
#include "ui/controls/office_controls.h"
#include "ui/dialogs/query_dialog.h"
#include "ui_test_support.h"

namespace {

// Drives the dialogs from inside their own modal run: a test hands WhenModalShows an action, then
// makes the blocking call, and the action reads, types or presses before that call can return. The
// action has to be registered first, because nothing after the call runs until the dialog has
// closed. Two orders meet here: Buttons() follows the order on screen, while the answer is the
// entry of the caller's list at the pressed position. TSeedTables picks the language of the texts
// for as long as it lives in a test.
QStringList ButtonTexts(QWidget* dialog) {
  QStringList texts;
  for (QPushButton* b : static_cast<TTolvaQueryDialog*>(dialog)->Buttons()) texts.append(b->text());
  return texts;
}

// Shows a task dialog, records its buttons and presses the one at position
// (or Esc for -1).
int AskAndPress(const std::vector<int>& buttons, int position, QStringList* texts = nullptr,
                int* defaultPosition = nullptr) {
  // The pointers are captured by value, but what they point to belongs to the calling test. That
  // holds because ShowTaskDialog below returns only after the dialog has ended.
  WhenModalShows([=](QWidget* dialog) {
    auto* query = static_cast<TTolvaQueryDialog*>(dialog);
    if (texts) *texts = ButtonTexts(dialog);
    // Written only when some button is the default, so a caller that starts with -1 can tell
    // "none" from position 0.
    if (defaultPosition)
      for (int i = 0; i < query->Buttons().size(); ++i)
        if (query->Buttons()[i]->isDefault()) *defaultPosition = i;
    if (position < 0)
      PressKey(dialog, Qt::Key_Escape);
    else
      query->Buttons()[position]->click();
  });
  return ShowTaskDialog("Body", "Headline", buttons);
}

}  // namespace

TEST(MessageDialogs, YesNoByPositionAndEscGivesTheLastEntry) {
  TSeedTables tables("CZ");
  QStringList texts;
  int byDefault = -1;
  EXPECT_EQ(AskAndPress({mrYes, mrNo}, 0, &texts, &byDefault), mrYes);
  EXPECT_EQ(texts, QStringList({"Ano", "Ne"}));
  // Position 1 of two, so a stray Return answers No rather than Yes.
  EXPECT_EQ(byDefault, 1);  // the last button is the default
  EXPECT_EQ(AskAndPress({mrYes, mrNo}, 1), mrNo);
  // Esc presses no button and still yields entry 1 of {mrYes, mrNo}, the last one.
  EXPECT_EQ(AskAndPress({mrYes, mrNo}, -1), mrNo);
}

TEST(MessageDialogs, ReturnAnswersTheButtonWithTheFocus) {
  TSeedTables tables("CZ");
  // Position 0 is the telling case: the default button is the last one, so mrYes can only come
  // from the focus. Position 1 would give mrNo either way.
  for (const int position : {0, 1}) {
    WhenModalShows([position](QWidget* dialog) {
      auto* query = static_cast<TTolvaQueryDialog*>(dialog);
      query->Buttons()[position]->setFocus(Qt::TabFocusReason);
      PressKey(dialog, Qt::Key_Return);
    });
    EXPECT_EQ(ShowTaskDialog("Body", "Headline", {mrYes, mrNo}), position == 0 ? mrYes : mrNo) << position;
  }
}

TEST(MessageDialogs, FixedOrderWhateverTheCallersOrder) {
  TSeedTables tables("EN");
  QStringList texts;
  // Shown as Ok, yes, no, overwrite, cancel; the result is read by position.
  EXPECT_EQ(AskAndPress({mrCancel, mrYes, mrOk}, 0, &texts), mrCancel);
  // The first button on screen is Ok, yet pressing it gave mrCancel, entry 0 of the caller's list.
  // Callers who want the answer to match the label must list their buttons in the shown order.
  EXPECT_EQ(texts, QStringList({"Ok", "Yes", "Cancel"}));
  // Here the caller's order equals the shown one, so button 1 is Overwrite in both senses.
  EXPECT_EQ(AskAndPress({mrYes, mrOverwrite, mrCancel}, 1, &texts), mrOverwrite);
  EXPECT_EQ(texts, QStringList({"Yes", "Overwrite", "Cancel"}));
}

TEST(MessageDialogs, CzechButtonTextsWithoutTable) {
  // No TSeedTables is made in this test, so the Czech words have to come from the dialog code
  // itself.
  QStringList texts;
  EXPECT_EQ(AskAndPress({mrNo, mrOverwrite}, 0, &texts), mrNo);
  EXPECT_EQ(texts, QStringList({"Ne", "Přepsat"}));
  EXPECT_EQ(AskAndPress({mrNo, mrOverwrite}, 1), mrOverwrite);
}

// Only a confirming answer is changed by the tick: {mrYes, mrNo} with the box ticked gives
// mrVerified for button 0 but plain mrNo for button 1.
TEST(MessageDialogs, TickedCheckBoxTurnsOkAndYesInto14) {
  struct Case {
    std::vector<int> buttons;
    int press;
    bool tick;
    int expected;
  } cases[] = {
      {{mrOk}, 0, true, mrVerified},         {{mrOk}, 0, false, mrOk},
      {{mrYes, mrNo}, 0, true, mrVerified},  {{mrYes, mrNo}, 1, true, mrNo},
  };
  for (const auto& c : cases) {
    WhenModalShows([&](QWidget* dialog) {
      auto* query = static_cast<TTolvaQueryDialog*>(dialog);
      // The box is found by its object name and must be set before the click, since the click ends
      // the dialog.
      query->findChild<QCheckBox*>("Verification")->setChecked(c.tick);
      query->Buttons()[c.press]->click();
    });
    EXPECT_EQ(ShowTaskDialog("Body", "", c.buttons, nullptr, "Do not ask again"), c.expected);
  }
}

TEST(MessageDialogs, TimeOutNeverAnswersYes) {
  int autoCloseMs = 0;
  // No action is registered, so nobody presses a button: with 0 as the last argument the call has
  // to come back by itself, and with mrNo.
  EXPECT_EQ(ShowTaskDialog("Delete everything?", "", {mrYes, mrNo}, nullptr, {}, qiQuestion, {}, 0, 0), mrNo);
  // A lone Ok is the one list here that times out to its own button. {mrYes} gives mrCancel even
  // though Cancel is not among its buttons, and adding Yes to Ok turns that answer into mrCancel
  // too.
  struct Case {
    std::vector<int> buttons;
    int expected;
  } cases[] = {{{mrYes}, mrCancel}, {{mrOk}, mrOk}, {{mrYes, mrOverwrite, mrCancel}, mrCancel},
               {{mrOk, mrYes}, mrCancel}};
  for (const auto& c : cases) EXPECT_EQ(TimedOutAnswer(c.buttons), c.expected);
  WhenModalShows([&](QWidget* dialog) {
    // Read while the dialog is still up. The click that follows ends the run at once, so the test
    // does not sit through the time-out.
    autoCloseMs = static_cast<TTolvaQueryDialog*>(dialog)->AutoCloseMs();
    static_cast<TTolvaQueryDialog*>(dialog)->Buttons()[0]->click();
  });
  ShowTaskDialog("Body", "", {mrOk}, nullptr, {}, 4, {}, 0, 3);
  // The last argument counts seconds: 3 becomes 3000 ms.
  EXPECT_EQ(autoCloseMs, 3000);
}

// Inserts fill the % signs from left to right. With one insert for two places, the second % is
// removed and leaves two spaces ("of  done"), but with no inserts at all the text stays untouched,
// % signs included. Surplus inserts are ignored.
TEST(MessageDialogs, PlaceholdersOfNumberedMessages) {
  struct Case {
    std::string text;
    std::vector<TVariant> inserts;
    std::string expected;
  } cases[] = {
      {"File % of % done", {TVariant(std::string("a.pdf"))}, "File a.pdf of  done"},
      {"File % of % done", {}, "File % of % done"},
      {"% and %", {TVariant(std::int64_t(1)), TVariant(std::string("two"))}, "1 and two"},
      {"no places", {TVariant(std::string("x"))}, "no places"},
  };
  for (const auto& c : cases) EXPECT_EQ(FillPlaceholders(c.text, c.inserts), c.expected) << c.text;
}

TEST(MessageDialogs, NumberedMessageFromTheRowOrTheFallback) {
  // The row is found by "m13" for number 13; its "t" supplies the content and its "c" the
  // instruction.
  TSeedTables tables("XX", R"([{"id":1,"data":{"n":"m13","t":"Delete % rows?","c":"Deleting","typ":"4"}}])");
  QString content, instruction;
  // Shared by both runs and registered anew before each. It copies the texts out because the
  // dialog is no longer there to ask after the call.
  auto capture = [&](QWidget* dialog) {
    auto* query = static_cast<TTolvaQueryDialog*>(dialog);
    content = query->Content();
    instruction = query->Instruction();
    query->Buttons()[0]->click();
  };
  WhenModalShows(capture);
  EXPECT_EQ(ShowNumberedMessage(13, {TVariant(std::int64_t(5))}, {mrYes, mrNo}, nullptr, "fallback"), mrYes);
  EXPECT_EQ(content, "Delete 5 rows?");
  EXPECT_EQ(instruction, "Deleting");
  WhenModalShows(capture);
  // No row has number 99, so the fallback is shown as it stands: its % is kept although an insert
  // is passed, and the instruction is empty.
  ShowNumberedMessage(99, {TVariant(std::int64_t(5))}, {mrOk}, nullptr, "Fallback % text");
  EXPECT_EQ(content, "Fallback % text");
  EXPECT_EQ(instruction, "");
}

TEST(MessageDialogs, InputTextOkAndCancel) {
  TSeedTables tables("EN");
  WhenModalShows([](QWidget* dialog) {
    auto* query = static_cast<TTolvaQueryDialog*>(dialog);
    query->findChild<QLineEdit*>("InputEdit")->setText("typed");
    query->Buttons()[1]->click();  // cancel
  });
  // Cancel drops "typed" and gives the fallback, not the default text the edit was opened with.
  EXPECT_EQ(InputText("Name", "default", nullptr, "fallback"), "fallback");
  WhenModalShows([](QWidget* dialog) {
    auto* query = static_cast<TTolvaQueryDialog*>(dialog);
    EXPECT_EQ(ButtonTexts(dialog), QStringList({"Ok", "Cancel"}));
    query->findChild<QLineEdit*>("InputEdit")->clear();
    query->Buttons()[0]->click();
  });
  // An emptied edit confirmed with Ok is a real answer, "", and is not replaced by the fallback.
  EXPECT_EQ(InputText("Name", "default", nullptr, "fallback"), "");
  WhenModalShows([](QWidget* dialog) { PressKey(dialog, Qt::Key_Escape); });
  EXPECT_EQ(InputText("Name", "default", nullptr, "fallback"), "fallback");
}

TEST(MessageDialogs, PanelDialogButtonsByPosition) {
  TSeedTables tables("EN");
  QStringList texts;
  for (int position : {0, 1, 2}) {
    // A new panel for each pass, so no pass depends on the state an earlier run left behind.
    QWidget panel;
    WhenModalShows([&](QWidget* dialog) {
      texts = ButtonTexts(dialog);
      static_cast<TTolvaQueryDialog*>(dialog)->Buttons()[position]->click();
    });
    const TPanelAnswer answer = ShowPanelDialog(nullptr, {mrCancel, mrForward, mrBack}, &panel);
    // Same order as the caller's list but indexed by the shown position: pressing "< Back" at 0
    // answers mrCancel.
    const int expected[] = {mrCancel, mrForward, mrBack};
    EXPECT_EQ(answer.result, expected[position]);
  }
  EXPECT_EQ(texts, QStringList({"< Back", "Next >", "Cancel"}));
}

// The answer is typed: the button and the verification box; the panel's
// controls keep the user's values for the caller to read.
TEST(MessageDialogs, PanelAnswerAndValuesAfterOk) {
  QWidget panel;
  auto* check = new TOfficeCheckBox("check", &panel);
  check->setObjectName("chck_sign");
  auto* edit = new TEditBtn(&panel);
  edit->setObjectName("edt_name");
  edit->setText("Acetone");

  WhenModalShows([](QWidget* dialog) {
    // The edit is found through the dialog because the panel sits inside it during the run. These
    // are the caller's own controls, not copies, so the changes can be read through edit and check
    // afterwards.
    dialog->findChild<TEditBtn*>(QStringLiteral("edt_name"))->setText(QStringLiteral("Aceton"));
    dialog->findChild<TOfficeCheckBox*>(QStringLiteral("chck_sign"))->setChecked(true);
    static_cast<TTolvaQueryDialog*>(dialog)->Buttons()[0]->click();
  });
  const TPanelAnswer ok = ShowPanelDialog(nullptr, {mrOk, mrCancel, 4}, &panel);
  EXPECT_EQ(ok.result, mrOk);
  EXPECT_TRUE(ok.Accepted());
  // The panel's own check box was ticked, but it is not the verification box and does not count as
  // one.
  EXPECT_FALSE(ok.verifyChecked);
  EXPECT_EQ(edit->text(), QStringLiteral("Aceton"));
  EXPECT_TRUE(check->isChecked());
  EXPECT_EQ(check->window(), &panel);  // the panel goes back to its window

  // Closed without a button: the final entry, not accepted.
  WhenModalShows([](QWidget* dialog) { PressKey(dialog, Qt::Key_Escape); });
  // Uses the same panel a second time, which relies on the first run having given it back.
  const TPanelAnswer closed = ShowPanelDialog(nullptr, {mrOk, mrCancel, 4}, &panel);
  EXPECT_EQ(closed.result, 4);
  EXPECT_FALSE(closed.Accepted());
}

TEST(MessageDialogs, CustomInputWithoutControlFails) {
  TTolvaQueryDialog dialog;
  dialog.SetInputType(TTolvaQueryDialog::InputType::Custom);
  // No action is registered to close the dialog, so Execute has to throw before it starts waiting.
  EXPECT_ANY_THROW(dialog.Execute());
}

TEST(MessageDialogs, MoveControlsShiftsButtonsAndKeepsTheirBottomDistance) {
  TTolvaQueryDialog dialog;
  dialog.SetContent("Body");
  dialog.AddButton("A");
  QPushButton* last = dialog.AddButton("B");
  struct Geometry {
    int right, bottomGap;
  };
  // mapTo gives dialog coordinates even if the button sits in a nested container. QRect's bottom()
  // is the last row inside the rectangle, hence the - 1: with height 200 and bottom 179 the gap is
  // 20.
  auto measure = [&] {
    const QRect r(last->mapTo(&dialog, QPoint(0, 0)), last->size());
    return Geometry{r.right(), dialog.height() - 1 - r.bottom()};
  };
  std::vector<Geometry> seen;
  dialog.SetOnCreated([&](TTolvaQueryDialog& d) {
    // The zero timer puts the work off until control is back in the event loop, so the geometry is
    // measured during the run. With d as its context, the timer does not fire once the dialog is
    // gone.
    QTimer::singleShot(0, &d, [&] {
      seen.push_back(measure());
      // The first argument moves the buttons sideways, and the third sets their distance from the
      // bottom edge.
      d.MoveControls(-10, 0, 20);
      seen.push_back(measure());
      d.MoveControls(0, -6, -1);
      seen.push_back(measure());
      d.reject();
    });
  });
  dialog.Execute();
  // An assert rather than an expect, because the checks below index seen up to 2.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].right, seen[0].right - 10);
  EXPECT_EQ(seen[1].bottomGap, 20);
  EXPECT_EQ(seen[2].right, seen[1].right);
  // With -1 as the distance the earlier 20 stays the base, and moving up by 6 makes it 26.
  EXPECT_EQ(seen[2].bottomGap, 26);
}

TEST(MessageDialogs, ExtraLabelAndEditTakeTheInstructionsPlace) {
  TTolvaQueryDialog dialog;
  dialog.SetContent("Body");
  dialog.AddButton("Ok");
  ASSERT_NE(dialog.ExtraLabel(), nullptr);
  ASSERT_NE(dialog.ExtraEdit(), nullptr);
  EXPECT_EQ(dialog.ExtraEdit()->width(), FontUnits(*dialog.ExtraEdit(), 19));  // a fixed width in font units
  EXPECT_FALSE(dialog.ExtraEdit()->ButtonVisible());
  QRect labelAt, editAt, contentAt;
  QString typed;
  dialog.SetOnCreated([&](TTolvaQueryDialog& d) {
    d.ExtraLabel()->setText("Nový název");
    d.ExtraLabel()->show();
    d.ExtraEdit()->show();
    QTimer::singleShot(0, &d, [&] {
      // geometry() is relative to the parent, so the comparisons after the run make sense only
      // while label, edit and content share one.
      labelAt = d.ExtraLabel()->geometry();
      editAt = d.ExtraEdit()->geometry();
      contentAt = d.findChild<QLabel*>("Content")->geometry();
      // Typed into the inner edit and read back through the outer control, which shows that the
      // two hold one text.
      QTest::keyClicks(d.ExtraEdit()->Edit(), "abc");
      typed = d.ExtraEdit()->text();
      d.reject();
    });
  });
  dialog.Execute();
  EXPECT_EQ(dialog.ExtraLabel()->font(), dialog.findChild<QLabel*>("Instr")->font());
  EXPECT_LT(labelAt.bottom(), editAt.top());
  EXPECT_LT(editAt.bottom(), contentAt.top());
  EXPECT_EQ(typed, "abc");
}

TEST(MessageDialogs, TheSentPasswordMessageSaysWhatHappenedInEachLanguage) {
  struct Case {
    const char* language;
    const char* text;
    const char* heading;
  } cases[] = {{"CZ", "Heslo bylo odesláno na adresu jana@demo.example.", "Zapomenuté heslo"},
               {"EN", "The password has been sent to jana@demo.example.", "Forgotten password"}};
  for (const Case& c : cases) {
    TSeedTables tables(c.language);
    QString shown;
    WhenModalShows([&shown](QWidget* dialog) {
      // The separator keeps the texts of two labels from running together into a match that no
      // single label shows.
      for (QLabel* label : dialog->findChildren<QLabel*>()) shown += label->text() + QLatin1Char('|');
      static_cast<TTolvaQueryDialog*>(dialog)->Buttons()[0]->click();
    });
    ShowInfoMessage(0, nullptr, "jana@demo.example");
    EXPECT_TRUE(shown.contains(QString::fromUtf8(c.text))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromUtf8(c.heading))) << shown.toStdString();
  }
}
