// Long work of a window: a progress window with Cancel (its button or Esc)
// while the work runs on a thread of its own and the window's thread goes on
// handling events. The quick export's page progress uses the same window.
// Main thread.
#pragma once

#include <QPointer>
#include <cstdint>
#include <exception>
#include <string>

#include "platform/background_task.h"

class QProgressDialog;
class QWidget;

// The program's progress window over owner: application-modal, titled, with
// the translated Cancel, shown once the work takes longer than half a second.
QProgressDialog* NewProgressDialog(QWidget* owner, const std::string& title);

enum class TTaskEnd : std::uint8_t {
  Done,        // the work returned
  Failed,      // the work threw: failure holds what
  Cancelled,   // the user stopped it; what it made is to be dropped
  CallerGone,  // owner was freed meanwhile: touch nothing of it
};
struct TTaskAnswer {
  TTaskEnd end = TTaskEnd::CallerGone;
  std::exception_ptr failure;
  bool Done() const { return end == TTaskEnd::Done; }
};

// Runs work off the window's thread with the progress window over owner
// (label: what is being done) and returns once the work has ended; a cancel
// asks the work to stop at its next step and waits for that.
TTaskAnswer RunWithProgress(QWidget* owner, const std::string& title, const std::string& label,
                            TBackgroundTask::TWork work);
