#include "screens/legislation/law_page_print.h"

#include <QPrinter>
#include <QWebEngineView>

#include "ui/dialogs/modal_run.h"

bool PrintLawView(QWebEngineView& view, QPrinter& printer) {
  bool ok = false;
  TModalWait wait;
  // The view's own connection: gone with the view, which then ends the wait.
  const auto done = QObject::connect(&view, &QWebEngineView::printFinished, &view, [&ok, &wait](bool success) {
    ok = success;
    wait.Quit();
  });
  view.print(&printer);
  if (wait.Run(&view) == TWaitEnd::CallerGone) return false;
  QObject::disconnect(done);
  return ok;
}
