// help-pdf <page.htm> <out.pdf> [footer]: prints a help page as the program
// prints HTML, for the data service's seed ("help_<language>.pdf").
#include <QApplication>
#include <QFile>
#include <iostream>

#include "foundation/tolva_exception.h"
#include "htmlpdf/html_to_pdf.h"
#include "platform/window_messages.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: help-pdf <page.htm> <out.pdf> [footer]\n";
    return 2;
  }
  QApplication app(argc, argv);
  QFile page(QString::fromLocal8Bit(argv[1]));
  if (!page.open(QIODevice::ReadOnly)) {
    std::cerr << "help-pdf: cannot read " << argv[1] << "\n";
    return 1;
  }
  THtmlToPdfCall call;
  call.html = page.readAll().toStdString();
  call.targetFile = argv[2];
  call.footerText = argc > 3 ? argv[3] : "";
  try {
    HtmlToPdf(nullptr, call, TWindowHandle{});
  } catch (const std::exception& e) {
    std::cerr << "help-pdf: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
