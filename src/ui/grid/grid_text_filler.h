// TGridTextFiller: fills the display-text cache and the folded search texts
// of a large grid ahead of the user, so the first search keystroke and sort
// only read. It works in short slices of the main thread's idle time (the
// texts come from providers that read the store and the grid's rows, which
// belong to the main thread), resuming where the last slice stopped.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class TGridModel;

class TGridTextFiller : public QObject {
  Q_OBJECT
 public:
  // Rows per slice at most, and the time a slice may take.
  static constexpr int kRowsPerSlice = 2000;
  static constexpr int kSliceMs = 8;

  TGridTextFiller(TGridModel* model, QObject* parent);
  void Start();
  void Stop();
  bool Running() const { return timer_.isActive(); }
  // Runs slices until every row is done (tests, benchmarks).
  void RunToEnd();

 signals:
  // Every row has its texts.
  void finished();

 private:
  bool RunSlice();

  QPointer<TGridModel> model_;
  QTimer timer_;
  int next_ = 1;
};
