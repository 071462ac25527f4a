// RunModal for windows that are not a TDialogForm (a QDialog held by a
// handle, plain windows): the same answers and the same guard as for a
// dialog of the program, also when the owner goes during the run; and the
// check-list picker built on it.
#include <gtest/gtest.h>

#include <QDialog>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <QTest>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/base_form.h"
#include "ui/check_list_picker.h"
#include "ui/controls/glow_button.h"
#include "ui/modal_window_runs.h"
#include "ui_test_support.h"

namespace {

// Runs windows through RunModal and compares why the run ended, its result and whether the window
// survived. RunCases builds an owner, a caller and a window for each table entry, and WhenShown
// performs the entry's action while RunModal blocks. TScene refers to RunCases' own caller and
// owner pointers, so an action that deletes one of them must also null it, or the clean-up would
// delete it twice. The last test drives the check-list picker in the same way through
// WhenModalShows.
struct TScene {
  QWidget* window;
  QObject*& caller;
  QWidget*& owner;
};

// Acts once the window shows (during its run).
void WhenShown(QWidget* window, std::function<void()> action) {
  auto* timer = new QTimer();
  timer->setInterval(5);
  // The QPointer turns null when the window is destroyed, so a later tick returns without touching
  // it.
  QObject::connect(timer, &QTimer::timeout, [timer, watched = QPointer<QWidget>(window), action = std::move(action)] {
    if (!watched || !watched->isVisible()) return;
    // Stopped before the action, which could otherwise be started again if it lets events run.
    // deleteLater is used because this code runs inside the timer's own signal.
    timer->stop();
    timer->deleteLater();
    action();
  });
  timer->start();
}

struct TRunCase {
  const char* name;
  std::function<void(TScene)> act;
  TModalEnd end;
  int result;
  // Whether the handle still holds the window after the run.
  bool alive;
};

// Runs a window made by make over an owner and a caller through each case.
template <class T>
void RunCases(const std::vector<TRunCase>& cases, const std::function<T*(QWidget*)>& make) {
  for (const TRunCase& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* owner = new QWidget;
    owner->show();
    QObject* caller = new QObject;
    TFormPtr<T> form(make(owner));
    QWidget* window = form.get();
    // caller and owner are captured by reference, so that an action that nulls them changes the
    // variables the clean-up uses.
    WhenShown(window, [&, window] { c.act({window, caller, owner}); });
    const TModalAnswer answer = RunModal(form, caller);
    EXPECT_EQ(answer.end, c.end);
    EXPECT_EQ(answer.result, c.result);
    EXPECT_EQ(static_cast<bool>(form), c.alive);
    // A freed window cannot be asked. One that survived must be hidden and no longer modal,
    // however its run ended.
    if (form) {
      EXPECT_FALSE(form->isVisible());
      EXPECT_EQ(form->windowModality(), Qt::NonModal);
    }
    // The window goes first: it may be a child of the owner, whose destructor would otherwise
    // delete it while the handle still holds it. Deleting a caller or owner that an action nulled
    // does nothing.
    form.reset();
    delete caller;
    delete owner;
  }
}

// Cases every kind of window shares: freed, caller gone, owner gone.
std::vector<TRunCase> GoneCases() {
  return {
      {"window freed during the run", [](TScene s) { delete s.window; }, TModalEnd::WindowGone, kModalCancel, false},
      {"caller freed during the run",
       [](TScene s) {
         // The window is closed as well, yet the answer must be CallerGone and not Answered: a
         // lost caller outranks the normal end.
         delete s.caller;
         s.caller = nullptr;
         s.window->close();
       },
       TModalEnd::CallerGone, kModalCancel, true},
      {"owner freed during the run",
       [](TScene s) {
         // Nothing closes the window here; losing the owner has to end the run by itself. The
         // window was made over that owner and must still outlive it.
         delete s.owner;
         s.owner = nullptr;
       },
       TModalEnd::CallerGone, kModalCancel, true},
  };
}

}  // namespace

TEST(ModalWindowRuns, AQtDialogAnswersItsOwnResult) {
  // accept and reject map to kModalOk and kModalCancel, while done(7) comes through unchanged as
  // 7.
  std::vector<TRunCase> cases = {
      {"accepted", [](TScene s) { static_cast<QDialog*>(s.window)->accept(); }, TModalEnd::Answered, kModalOk, true},
      {"rejected", [](TScene s) { static_cast<QDialog*>(s.window)->reject(); }, TModalEnd::Answered, kModalCancel, true},
      {"a result of its own (a message box's button)", [](TScene s) { static_cast<QDialog*>(s.window)->done(7); },
       TModalEnd::Answered, 7, true},
      {"Esc", [](TScene s) { QTest::keyClick(s.window, Qt::Key_Escape); }, TModalEnd::Answered, kModalCancel, true},
      // Hidden without done(): no finished signal, the run still ends.
      {"hidden", [](TScene s) { s.window->hide(); }, TModalEnd::Answered, kModalCancel, true},
  };
  // The loop keeps the returned vector alive until it ends, so its entries can be moved out.
  for (TRunCase& c : GoneCases()) cases.push_back(std::move(c));
  RunCases<QDialog>(cases, [](QWidget* owner) { return new QDialog(owner); });
}

TEST(ModalWindowRuns, APlainWindowEndsWhenItCloses) {
  // A plain window has no result code of its own, so closing and hiding both count as
  // kModalCancel.
  std::vector<TRunCase> cases = {
      {"closed", [](TScene s) { s.window->close(); }, TModalEnd::Answered, kModalCancel, true},
      {"hidden", [](TScene s) { s.window->hide(); }, TModalEnd::Answered, kModalCancel, true},
  };
  for (TRunCase& c : GoneCases()) cases.push_back(std::move(c));
  // release() passes the window on to the handle in RunCases; without it the temporary handle
  // would destroy the window on return.
  RunCases<TAdvToolBarFormPatched>(cases, [](QWidget* owner) { return MakeForm<TAdvToolBarFormPatched>(owner).release(); });
}

TEST(CheckListPicker, AnswersTheTickedKeysOrNothing) {
  TCheckListPick pick;
  pick.windowName = QStringLiteral("TestPick");
  pick.listName = QStringLiteral("lst_test");
  pick.choices = {{"a", QStringLiteral("Alfa")}, {"b", QStringLiteral("Beta")}, {"c", QStringLiteral("Gama")}};
  // "x" matches no choice, so it ticks nothing and is missing from the answer: plain Ok gives just
  // "c".
  pick.chosen = {"c", "x"};
  struct TCase {
    const char* name;
    std::function<void(QWidget*)> act;
    // nullopt stands for a cancelled pick, which is different from any list of keys.
    std::optional<std::vector<std::string>> keys;
  };
  const std::vector<TCase> cases = {
      {"Ok keeps the start", [](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("btn_ok"))->click(); },
       std::vector<std::string>{"c"}},
      {"ticked ones in the list's order",
       [](QWidget* w) {
         auto* list = w->findChild<QListWidget*>(QStringLiteral("lst_test"));
         // Beta is ticked before Alfa on purpose: the answer is still "a", "b", so it follows the
         // list and not the order of ticking.
         list->item(1)->setCheckState(Qt::Checked);
         list->item(0)->setCheckState(Qt::Checked);
         list->item(2)->setCheckState(Qt::Unchecked);
         QTest::keyClick(w, Qt::Key_Return);
       },
       std::vector<std::string>{"a", "b"}},
      {"Esc gives nothing",
       [](QWidget* w) {
         // A tick made before Esc must not reach the caller.
         w->findChild<QListWidget*>(QStringLiteral("lst_test"))->item(0)->setCheckState(Qt::Checked);
         QTest::keyClick(w, Qt::Key_Escape);
       },
       std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    WhenModalShows([&c](QWidget* shown) {
      EXPECT_EQ(shown->objectName(), QStringLiteral("TestPick"));
      c.act(shown);
    });
    EXPECT_EQ(PickChecked(nullptr, pick), c.keys);
  }
}
