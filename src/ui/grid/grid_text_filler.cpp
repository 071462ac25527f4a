/*
 * Walks table rows 1 to TableRowCount with one cursor, next_, which the timer's slices and
 * RunToEnd share; Start puts it back to the first row, Stop leaves it where it is.
 */
#include "ui/grid/grid_text_filler.h"

#include <QElapsedTimer>

#include "ui/grid/grid_model.h"

TGridTextFiller::TGridTextFiller(TGridModel* model, QObject* parent) : QObject(parent), model_(model) {
  timer_.setInterval(0);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (!RunSlice()) {
      timer_.stop();
      emit finished();
    }
  });
}

void TGridTextFiller::Start() {
  next_ = 1;
  timer_.start();
}

void TGridTextFiller::Stop() { timer_.stop(); }

void TGridTextFiller::RunToEnd() {
  timer_.stop();
  while (RunSlice()) {
  }
  emit finished();
}

bool TGridTextFiller::RunSlice() {
  if (!model_) return false;
  QElapsedTimer clock;
  clock.start();
  const int count = model_->TableRowCount();
  for (int done = 0; next_ <= count && done < kRowsPerSlice; ++done, ++next_) {
    if (!model_->Deleted(next_)) model_->Haystack(next_);
    // The clock is read only after every 64th row; break skips the loop's own increment, so next_
    // moves on here.
    if ((done & 63) == 63 && clock.elapsed() >= kSliceMs) {
      ++next_;
      break;
    }
  }
  return next_ <= count;
}
