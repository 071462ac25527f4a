// Showing a window of the program modally and waiting for its result:
// the window stays a plain window (base form), the wait is a local event
// loop that ends when the window sets its result or is closed. Main thread.
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QPointer>

class QWidget;

class TModalRun : public QObject {
  Q_OBJECT
 public:
  explicit TModalRun(QWidget* window);
  ~TModalRun() override;
  // Shows the window application-modal and waits; the result set, or
  // closeResult when the window was closed otherwise or lost its owner.
  int Exec(int closeResult);
  // Ends the wait with result (the window is hidden).
  void Finish(int result);
  bool Running() const { return loop_ != nullptr; }
  int Result() const { return result_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  QEventLoop* loop_ = nullptr;
  int result_ = 0;
  bool finished_ = false;
};

// Waits while a shown window stays visible: its finished(int) signal, sent
// when it hides, ends the wait unless a show undid the hide at once (window
// flags re-applied). False when the window was freed meanwhile (its owner
// went), so the caller must not touch it then.
template <class Window>
bool WaitWhileShown(Window* window) {
  QPointer<Window> self(window);
  QEventLoop loop;
  QObject::connect(
      window, &Window::finished, &loop, [&loop, self] {
        if (!self || !self->isVisible()) loop.quit();
      },
      Qt::QueuedConnection);
  QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::DialogExec);
  return !self.isNull();
}
