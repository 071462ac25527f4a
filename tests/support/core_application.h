// Test helpers: the one QCoreApplication of a test program (made on first use,
// on the main thread) and pumping its events until a condition holds.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <functional>

namespace testing_support {

inline QCoreApplication& CoreApplication() {
  if (auto* app = QCoreApplication::instance()) return *app;
  static int argc = 1;
  static char name[] = "tolva-test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// Runs the event loop of this thread until `done` or the time-out; returns `done()`.
inline bool PumpEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  CoreApplication();
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < timeoutMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

}  // namespace testing_support
