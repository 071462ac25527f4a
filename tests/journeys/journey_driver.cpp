#include "journey_driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QMenu>
#include <QProgressDialog>
#include <QTest>
#include <QWindow>
#include <QTimer>

#include "journey_screens.h"
#include "shell/main_form.h"
#include "ui/dialogs/query_dialog.h"

namespace {
constexpr int kPollMs = 15;
// A guard against a journey that hangs, not a measure of speed.
constexpr qint64 kStepGiveUpMs = 120000;
// Closing after a failure: a window that keeps asking ends the program instead.
constexpr qint64 kCloseGiveUpMs = 30000;
}  // namespace

void TJourney::Step(std::string what, Ready ready, Act act) {
  steps_.push_back({std::move(what), std::move(ready), std::move(act)});
}

void TJourney::Start(TMainForm& form) {
  form_ = &form;
  stepStart_ = QDateTime::currentMSecsSinceEpoch();
  Schedule();
}

// A new single shot each time: a timer does not fire again while its own slot
// is still running in a modal window's loop.
void TJourney::Schedule() { QTimer::singleShot(kPollMs, qApp, [this] { Poll(); }); }

void TJourney::Poll() {
  if (aborted_) {
    CloseEverything();
    return;
  }
  if (steps_.empty()) {
    completed_ = true;
    if (form_) form_->ForceClose(!writeSnapshot);
    return;
  }
  TStep& step = steps_.front();
  bool ready = false;
  try {
    ready = step.ready();
  } catch (const std::exception& e) {
    Abort(step.what + ": " + e.what());
    return;
  }
  if (!ready) {
    if (QDateTime::currentMSecsSinceEpoch() - stepStart_ > kStepGiveUpMs) {
      Abort("no progress at step \"" + step.what + "\"");
      return;
    }
    Schedule();
    return;
  }
  Act act = std::move(step.act);
  const std::string what = step.what;
  steps_.pop_front();
  stepStart_ = QDateTime::currentMSecsSinceEpoch();
  Schedule();
  if (!act) return;
  SCOPED_TRACE(what);
  act();
}

void TJourney::Abort(const std::string& why) {
  // What the user would see instead: the topmost window and its message, if any.
  QWidget* top = ModalWindow();
  const std::string seen =
      top ? (top->objectName() + QStringLiteral(": ") + DialogText(top)).toStdString() : std::string("no modal window");
  ADD_FAILURE() << "journey stopped: " << why << " (showing " << seen << ")";
  if (QWidget* shown = top ? top : QApplication::activeWindow()) SaveJourneyScreen(*shown, "stopped");
  aborted_ = true;
  steps_.clear();
  CloseEverything();
}

void TJourney::CloseEverything() {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  if (closeStart_ == 0) closeStart_ = now;
  if (now - closeStart_ > kCloseGiveUpMs) {
    QWidget* top = ModalWindow();
    ADD_FAILURE() << "journey could not close the program (showing "
                  << (top ? (top->objectName() + QStringLiteral(": ") + DialogText(top)).toStdString()
                          : std::string("no modal window"))
                  << ")";
    // Every loop, the modal ones too, ends; the program's own exit code follows.
    QCoreApplication::exit(1);
    return;
  }
  if (QWidget* popup = QApplication::activePopupWidget()) {
    popup->close();
  } else if (QWidget* modal = QApplication::activeModalWidget()) {
    modal->close();
  } else if (form_) {
    form_->ForceClose(true);
    return;
  }
  Schedule();
}

QWidget* ModalWindow() { return QApplication::activeModalWidget(); }

bool MessageShowing() { return ModalWindow() && !qobject_cast<QProgressDialog*>(ModalWindow()); }

QWidget* ListWindow() {
  QWidget* modal = ModalWindow();
  return modal && modal->findChild<QAbstractItemView*>(QStringLiteral("vt")) ? modal : nullptr;
}
QAbstractItemView* ListGrid() {
  QWidget* list = ListWindow();
  return list ? list->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
}
int ListRows() {
  QAbstractItemView* grid = ListGrid();
  return grid && grid->model() ? grid->model()->rowCount() : -1;
}

QWidget* EditorWindow() {
  QWidget* modal = ModalWindow();
  // Sheets open in the product editor, other records in the record editor.
  return modal && (modal->objectName() == QLatin1String("vtEditDetailForm") ||
                   modal->objectName() == QLatin1String("ItemForm"))
             ? modal
             : nullptr;
}

QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

// Keys go to the topmost modal window, as the window system would send them.
QWidget* Focused() {
  QWidget* focus = QApplication::focusWidget();
  QWidget* modal = ModalWindow();
  if (!modal) return focus ? focus : QApplication::activeWindow();
  if (focus && focus->window() == modal) return focus;
  return modal->focusWidget() ? modal->focusWidget() : modal;
}

void Type(const QString& text) {
  if (QWidget* target = Focused()) QTest::keyClicks(target, text);
}

void Press(int key, Qt::KeyboardModifiers modifiers) {
  QWidget* target = OpenMenu();
  if (!target) target = Focused();
  if (target) QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

void FocusByTab(const std::string& what, QWidget* wanted) {
  ASSERT_NE(wanted, nullptr) << what;
  // The window system gives a window back its focus when a dialog over it closes;
  // offscreen nobody does, so the journey does it.
  if (QApplication::activeWindow() != wanted->window()) {
    wanted->window()->activateWindow();
    QApplication::processEvents();
  }
  for (int presses = 0; presses < 80 && QApplication::focusWidget() != wanted; ++presses) Press(Qt::Key_Tab);
  QWidget* focus = QApplication::focusWidget();
  ASSERT_EQ(focus, wanted) << what << " is not reached by Tab (visible " << wanted->isVisible() << ", enabled "
                           << wanted->isEnabled() << ", focus at " << (focus ? focus->metaObject()->className() : "-")
                           << " " << (focus ? focus->objectName().toStdString() : "") << ")";
}

void Click(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  // Through the window, as the window system delivers a click: whatever lies at
  // that point (a caption, a picture) gets the press, as it would for a user.
  QWidget* window = widget->window();
  if (widget->isVisible() && window->windowHandle() && window->windowHandle()->isExposed()) {
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, widget->rect().center()));
    return;
  }
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void ClickMenuItem(QMenu* menu, const QString& text) {
  ASSERT_NE(menu, nullptr);
  for (QAction* item : menu->actions()) {
    if (item->text() != text) continue;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    return;
  }
  ADD_FAILURE() << "no menu item " << text.toStdString();
  menu->close();
}

QStringList ColumnTexts(const QAbstractItemView& view, int column) {
  QStringList texts;
  const QAbstractItemModel* model = view.model();
  for (int row = 0; model && row < model->rowCount(); ++row)
    texts << model->index(row, column).data(Qt::DisplayRole).toString();
  return texts;
}

QString DialogText(QWidget* dialog) {
  auto* query = qobject_cast<TTolvaQueryDialog*>(dialog);
  return query ? query->Instruction() + QLatin1Char('\n') + query->Content() : QString();
}

QAbstractButton* ButtonReading(QWidget* dialog, const QString& text) {
  if (!dialog) return nullptr;
  for (auto* button : dialog->findChildren<QAbstractButton*>())
    if (button->text().remove(QLatin1Char('&')) == text) return button;
  return nullptr;
}
