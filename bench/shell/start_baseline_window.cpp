// The baseline of the start benchmark: Qt itself showing an empty main
// window, saying so once its loop is idle, and quitting.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.resize(980, 892);
  window.show();
  QTimer::singleShot(0, &app, [] {
    std::fputs("window idle\n", stdout);
    std::fflush(stdout);
    QCoreApplication::quit();
  });
  return QApplication::exec();
}
