// Showing a window of the program modally and waiting for its result:
// the window stays a plain window (base form), the wait is a local event
// loop that ends when the window sets its result or is closed. Main thread.
#pragma once

#include <QObject>
#include <QPointer>

class QEventLoop;
class QWidget;

class TModalRun : public QObject {
  Q_OBJECT
 public:
  explicit TModalRun(QWidget* window);
  ~TModalRun() override;
  // Shows the window application-modal and waits; the result set, or
  // closeResult when the window was closed otherwise.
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
