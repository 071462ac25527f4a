#include "screens/legislation/law_page_print.h"

#include <QEventLoop>
#include <QPrinter>
#include <QWebEngineView>

bool PrintLawView(QWebEngineView& view, QPrinter& printer) {
  bool ok = false;
  QEventLoop loop;
  const auto done = QObject::connect(&view, &QWebEngineView::printFinished, &loop, [&](bool success) {
    ok = success;
    loop.quit();
  });
  view.print(&printer);
  loop.exec();
  QObject::disconnect(done);
  return ok;
}
