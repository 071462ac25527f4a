// Test helper: the one QGuiApplication of a test program (made on first use, on the
// main thread), needed by fonts, painting and PDF output.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>

namespace testing_support {

inline QGuiApplication& GuiApplication() {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return *app;
  static int argc = 1;
  static char name[] = "tolva-test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  return app;
}

}  // namespace testing_support
