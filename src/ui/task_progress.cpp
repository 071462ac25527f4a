// Long work off the window's thread, shown in the progress window.
#include "ui/task_progress.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>

#include "foundation/text_conversion.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/modal_run.h"
#include "ui/form_ptr.h"

namespace {

// How often the bar follows the work's steps.
constexpr int kProgressPollMs = 100;
// A read that ends sooner shows no window at all.
constexpr int kProgressShowAfterMs = 500;

}  // namespace

QProgressDialog* NewProgressDialog(QWidget* owner, const std::string& title) {
  auto* progress = new QProgressDialog(owner);
  progress->setWindowModality(Qt::ApplicationModal);
  progress->setWindowTitle(UTF8ToStr(title));
  // The task dialog's Cancel: translated, else the built-in Czech one.
  const QString cancel = TaskButtonText(mrCancel, true);
  progress->setCancelButtonText(cancel.isEmpty() ? TaskButtonText(mrCancel, false) : cancel);
  progress->setAutoReset(false);
  progress->setMinimumDuration(kProgressShowAfterMs);
  return progress;
}

TTaskAnswer RunWithProgress(QWidget* owner, const std::string& title, const std::string& label,
                            TBackgroundTask::TWork work) {
  const QPointer<QWidget> caller(owner);
  TFormPtr<QProgressDialog> progress(NewProgressDialog(owner, title));
  progress->setLabelText(UTF8ToStr(label));
  progress->setRange(0, 1);
  progress->setValue(0);
  struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  } waitCursor;
  TModalWait wait;
  bool cancelled = false;
  // Lives on this thread: the task's end is posted to it, and dropped with it.
  QObject endReceiver;
  TTaskAnswer answer;
  {
    TBackgroundTask task(std::move(work), [&endReceiver, &wait] {
      QMetaObject::invokeMethod(&endReceiver, [&wait] { wait.Quit(); }, Qt::QueuedConnection);
    });
    const auto cancel = [&task, &wait, &cancelled] {
      cancelled = true;
      task.Stop();
      wait.Quit();
    };
    QObject::connect(progress.get(), &QProgressDialog::canceled, &endReceiver, cancel);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &endReceiver, [&task, &progress, &cancelled, cancel] {
      if (!progress || cancelled) return;
      // cancel() called on the window itself sends no signal.
      if (progress->wasCanceled()) return cancel();
      const auto [done, total] = task.Progress();
      progress->setMaximum(std::max(total, 1));
      progress->setValue(std::clamp(done, 0, std::max(total, 1)));
    });
    poll.start(kProgressPollMs);
    const TWaitEnd end = wait.Run(owner);
    poll.stop();
    if (end != TWaitEnd::Done || cancelled) task.Stop();
    task.Wait();
    if (end == TWaitEnd::CallerGone || !caller) answer.end = TTaskEnd::CallerGone;
    else if (cancelled || task.StopAsked()) answer.end = TTaskEnd::Cancelled;
    else if (task.Failure()) answer = {TTaskEnd::Failed, task.Failure()};
    else answer.end = TTaskEnd::Done;
  }
  if (progress) progress->hide();
  return answer;
}
