// Event pumping and main-thread hand-over over Qt's event loop.
#include "platform/event_pump.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QThread>

// Compares the calling thread with the application object's thread to choose between acting
// directly, refusing and queuing.
bool OnMainThread() {
  auto* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

bool PumpEvents(int ms) {
  if (!OnMainThread()) return false;
  QCoreApplication::processEvents(QEventLoop::AllEvents, ms < 0 ? 0 : ms);
  return true;
}

void RunOnMainThread(const std::function<void()>& work) {
  auto* app = QCoreApplication::instance();
  // A blocking queued call to the caller's own thread would deadlock, so work runs directly here.
  if (!app || QThread::currentThread() == app->thread()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(app, [&work] { work(); }, Qt::BlockingQueuedConnection);
}
