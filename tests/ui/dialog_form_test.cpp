// The window skeleton: a dialog made by MakeForm and run by RunModal answers
// how its run ended; its keys (Esc, Return, F1) and its button row come from
// the base; the handle stays the one owner when the window's owner goes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFormLayout>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "fake_window_services.h"
#include "ui/controls/glow_button.h"
#include "ui/dialog_form.h"
#include "ui_test_support.h"

namespace {

// The README's new dialog in 30 lines: asks for a name; nothing when cancelled.
class TNameDialog : public TDialogForm {
  Q_OBJECT
 public:
  explicit TNameDialog(QWidget* owner = nullptr) : TDialogForm(owner) {
    setObjectName(QStringLiteral("NameDialog"));  // the window's translation rows and placement
    auto* fields = new QFormLayout;
    name = new QLineEdit(this);
    name->setObjectName(QStringLiteral("ed_name"));
    fields->addRow(QStringLiteral("Název"), name);
    FormLayout()->addLayout(fields);
    row = AddButtonRow(TDialogButton::Ok | TDialogButton::Apply | TDialogButton::Cancel);
  }
  QLineEdit* name = nullptr;
  TDialogButtonRow row;
  int applied = 0;

 protected:
  void Apply() override { ++applied; }
};

std::optional<QString> AskName(QWidget* owner) {
  TFormPtr<TNameDialog> form = MakeForm<TNameDialog>(owner);
  if (!RunModal(form).Accepted()) return std::nullopt;
  return form->name->text();
}

// What a case does to the running dialog: dialog, the caller and the owner.
struct TRunScene {
  TNameDialog* dialog;
  QObject*& caller;
  QWidget*& owner;
};

// Asks for more room than any screen has, yet can live with little.
class TGreedy : public QWidget {
 public:
  using QWidget::QWidget;
  QSize sizeHint() const override { return QSize(100000, 100000); }
  QSize minimumSizeHint() const override { return QSize(10, 10); }
};

}  // namespace

// How each way of ending a run answers; "alive" is whether the handle still
// holds the window afterwards (its one owner frees it).
TEST(DialogForm, RunModalAnswersHowTheRunEnded) {
  struct TCase {
    const char* name;
    std::function<void(TRunScene)> act;
    TModalEnd end;
    int result;
    bool accepted;
    bool alive;
  };
  const std::vector<TCase> cases = {
      {"Esc cancels", [](TRunScene s) { PressKey(s.dialog, Qt::Key_Escape); }, TModalEnd::Answered, kModalCancel,
       false, true},
      {"Return in a field presses Ok",
       [](TRunScene s) {
         s.dialog->name->setFocus();
         QTest::keyClick(s.dialog->name, Qt::Key_Return);
       },
       TModalEnd::Answered, kModalOk, true, true},
      {"Zrušit cancels", [](TRunScene s) { s.dialog->row.cancel->click(); }, TModalEnd::Answered, kModalCancel, false,
       true},
      {"closed by its frame", [](TRunScene s) { s.dialog->close(); }, TModalEnd::Answered, kModalCancel, false, true},
      {"a result of its own", [](TRunScene s) { s.dialog->EndModal(7); }, TModalEnd::Answered, 7, false, true},
      {"window freed during the run", [](TRunScene s) { delete s.dialog; }, TModalEnd::WindowGone, kModalCancel, false,
       false},
      {"caller freed during the run",
       [](TRunScene s) {
         delete s.caller;
         s.caller = nullptr;
         s.dialog->row.ok->click();
       },
       TModalEnd::CallerGone, kModalCancel, false, true},
      {"owner freed during the run",
       [](TRunScene s) {
         delete s.owner;
         s.owner = nullptr;
       },
       TModalEnd::CallerGone, kModalCancel, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* owner = new QWidget;
    owner->show();
    QObject* caller = new QObject;
    TFormPtr<TNameDialog> form = MakeForm<TNameDialog>(owner);
    form->setWindowFlag(Qt::Window);
    TNameDialog* dialog = form.get();
    WhenModalShows([&, dialog](QWidget*) { c.act({dialog, caller, owner}); });
    const TModalAnswer answer = RunModal(form, caller);
    EXPECT_EQ(answer.end, c.end);
    EXPECT_EQ(answer.result, c.result);
    EXPECT_EQ(answer.Accepted(), c.accepted);
    EXPECT_EQ(static_cast<bool>(form), c.alive);
    if (form) {
      EXPECT_FALSE(form->isVisible());
      // Its owner gone, the window is the handle's alone.
      if (!owner) {
        EXPECT_EQ(form->parentWidget(), nullptr);
      }
    }
    form.reset();
    delete caller;
    delete owner;
  }
}

// The worked example: the typed answer is the name after Ok, nothing after Esc.
TEST(DialogForm, AskNameAnswersTheNameOrNothing) {
  for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
    SCOPED_TRACE(key);
    WhenModalShows([key](QWidget* dialog) {
      auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("ed_name"));
      edit->insert(QStringLiteral("Žluťoučký kůň"));  // keyClicks types ASCII only
      QTest::keyClick(edit, static_cast<Qt::Key>(key));
    });
    const std::optional<QString> name = AskName(nullptr);
    const std::optional<QString> expected =
        key == Qt::Key_Return ? std::optional<QString>(QStringLiteral("Žluťoučký kůň")) : std::nullopt;
    EXPECT_EQ(name, expected);
  }
}

// F1 opens the window's help context and the run goes on; Ctrl+F1 does not.
// Return with the default button disabled presses nothing.
TEST(DialogForm, F1ShowsHelpAndADisabledOkIgnoresReturn) {
  TFakeWindowServices services;
  std::vector<int> shown;
  services.showHelp = [&shown](QWidget*, int context) { shown.push_back(context); };
  TFormPtr<TNameDialog> form = MakeForm<TNameDialog>();
  form->SetHelpContext(31);
  form->row.ok->setEnabled(false);
  bool stillRunning = false;
  WhenModalShows([&](QWidget* dialog) {
    QTest::keyClick(dialog, Qt::Key_F1);
    QTest::keyClick(dialog, Qt::Key_F1, Qt::ControlModifier);
    QTest::keyClick(form->name, Qt::Key_Return);
    stillRunning = dialog->isVisible();
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  const TModalAnswer answer = RunModal(form);
  EXPECT_EQ(shown, std::vector<int>{31});
  EXPECT_TRUE(stillRunning) << "Return pressed a disabled Ok";
  EXPECT_EQ(answer.result, kModalCancel);
}

// Použít applies and keeps the window; the row's buttons carry the names the
// translation rows know.
TEST(DialogForm, ApplyKeepsTheWindowOpen) {
  TFormPtr<TNameDialog> form = MakeForm<TNameDialog>();
  int appliedWhileRunning = 0;
  WhenModalShows([&](QWidget*) {
    form->row.apply->click();
    appliedWhileRunning = form->isVisible() ? form->applied : -1;
    form->row.ok->click();
  });
  EXPECT_TRUE(RunModal(form).Accepted());
  EXPECT_EQ(appliedWhileRunning, 1);
  EXPECT_EQ(form->row.ok->objectName(), QStringLiteral("btn_ok"));
  EXPECT_EQ(form->row.apply->objectName(), QStringLiteral("btn_apply"));
  EXPECT_EQ(form->row.cancel->objectName(), QStringLiteral("btn_cancel"));
  EXPECT_EQ(form->DefaultButton(), form->row.ok);
}

// The first show sizes the window from its layout, within the screen's free
// area (names of their own: no placement stored by the other tests applies).
TEST(DialogForm, SizedByItsLayoutWithinTheScreen) {
  TFormPtr<TNameDialog> small = MakeForm<TNameDialog>();
  small->setObjectName(QStringLiteral("SmallNameDialog"));
  small->show();
  EXPECT_EQ(small->size(), small->sizeHint().expandedTo(small->minimumSizeHint()));
  small->hide();

  TFormPtr<TNameDialog> large = MakeForm<TNameDialog>();
  large->setObjectName(QStringLiteral("LargeNameDialog"));
  const QRect area = large->screen()->availableGeometry();
  large->FormLayout()->addWidget(new TGreedy(large.get()), 1);
  large->show();
  const QRect frame = large->frameGeometry();
  EXPECT_TRUE(area.contains(frame)) << "beyond the screen's free area: " << frame.x() << ',' << frame.y() << ' '
                                    << frame.width() << 'x' << frame.height() << " in " << area.width() << 'x'
                                    << area.height() << ", minimum " << large->minimumWidth() << 'x'
                                    << large->minimumHeight();
  // Qt alone would stop at two thirds of the screen.
  EXPECT_GT(large->width(), area.width() * 3 / 4) << "not sized from its layout";
  large->hide();
}

// The guarded runs of a window that is no TDialogForm (a list shown to pick
// from): its own Finish, a close, and the window, its owner or the caller freed.
TEST(ModalRun, PlainWindowAnswersHowItsRunEnded) {
  struct TCase {
    const char* name;
    std::function<void(QWidget* window, QObject*& caller, QWidget*& owner)> act;
    TModalEnd end;
    int result;
  };
  const std::vector<TCase> cases = {
      {"finished by its own code", [](QWidget* w, QObject*&, QWidget*&) { w->findChild<TModalRun*>()->Finish(kModalOk); },
       TModalEnd::Answered, kModalOk},
      {"closed", [](QWidget* w, QObject*&, QWidget*&) { w->close(); }, TModalEnd::Answered, 9},
      {"window freed", [](QWidget* w, QObject*&, QWidget*&) { delete w; }, TModalEnd::WindowGone, kModalCancel},
      {"caller freed",
       [](QWidget* w, QObject*& caller, QWidget*&) {
         delete caller;
         caller = nullptr;
         w->close();
       },
       TModalEnd::CallerGone, kModalCancel},
      {"owner freed",
       [](QWidget*, QObject*&, QWidget*& owner) {
         delete owner;
         owner = nullptr;
       },
       TModalEnd::CallerGone, kModalCancel},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* owner = new QWidget;
    owner->show();
    QObject* caller = new QObject;
    TFormPtr<QWidget> window(new QWidget(owner));
    window->setWindowFlag(Qt::Window);
    WhenModalShows([&](QWidget* shown) { c.act(shown, caller, owner); });
    const TModalAnswer answer = RunModal(*window, caller, 9);
    EXPECT_EQ(answer.end, c.end);
    EXPECT_EQ(answer.result, c.result);
    if (window) {
      EXPECT_FALSE(window->isVisible());
      EXPECT_EQ(window->findChild<TModalRun*>(), nullptr) << "the run stays behind";
    }
    window.reset();
    delete caller;
    delete owner;
  }
}

// A Qt dialog and a popup menu answer their result, and CallerGone with
// nothing chosen when the caller went while they ran.
TEST(ModalRun, DialogsAndMenusAnswerTheCallersEnd) {
  for (const bool callerGoes : {false, true}) {
    SCOPED_TRACE(callerGoes ? "caller freed" : "caller stays");
    QObject* caller = new QObject;
    TFormPtr<QDialog> dialog(new QDialog);
    WhenModalShows([&](QWidget*) {
      if (callerGoes) {
        delete caller;
        caller = nullptr;
      }
      dialog->accept();
    });
    const TModalAnswer shown = RunModal(*dialog, caller);
    EXPECT_EQ(shown.end, callerGoes ? TModalEnd::CallerGone : TModalEnd::Answered);
    EXPECT_EQ(shown.Accepted(), !callerGoes);

    if (!caller) caller = new QObject;
    QMenu menu;
    QAction* pick = menu.addAction(QStringLiteral("Kopírovat"));
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (QApplication::activePopupWidget() != &menu) return;
      poll.stop();
      if (callerGoes) {
        delete caller;
        caller = nullptr;
      }
      menu.setActiveAction(pick);
      QTest::keyClick(&menu, Qt::Key_Return);
    });
    poll.start();
    const TMenuAnswer chosen = RunModal(menu, QPoint(10, 10), caller);
    EXPECT_EQ(chosen.end, callerGoes ? TModalEnd::CallerGone : TModalEnd::Answered);
    EXPECT_EQ(chosen.chosen, callerGoes ? nullptr : pick);
    delete caller;
  }
}

// A wait ends on its answer (also one that came before it began), at its
// time limit, or when its caller is freed.
TEST(ModalRun, WaitEndsOnAnswerLimitOrCallersEnd) {
  struct TCase {
    const char* name;
    std::function<void(TModalWait& wait, QObject*& caller)> act;
    int limitMs;
    TWaitEnd end;
  };
  const std::vector<TCase> cases = {
      {"answered", [](TModalWait& w, QObject*&) { QTimer::singleShot(1, [&w] { w.Quit(); }); }, -1, TWaitEnd::Done},
      {"answered before the wait", [](TModalWait& w, QObject*&) { w.Quit(); }, -1, TWaitEnd::Done},
      {"no answer in time", [](TModalWait&, QObject*&) {}, 10, TWaitEnd::TimedOut},
      {"caller freed",
       [](TModalWait&, QObject*& caller) {
         QTimer::singleShot(1, [&caller] {
           delete caller;
           caller = nullptr;
         });
       },
       -1, TWaitEnd::CallerGone},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    QObject* caller = new QObject;
    TModalWait wait;
    c.act(wait, caller);
    EXPECT_EQ(wait.Run(caller, c.limitMs), c.end);
    EXPECT_FALSE(wait.Running());
    delete caller;
  }
}

#include "dialog_form_test.moc"
