#include "ui/controls/html_viewer.h"

THTMLViewer::THTMLViewer(QWidget* parent) : QTextBrowser(parent) {
  // Links are the window's business: nothing is opened or followed by itself.
  setOpenLinks(false);
  setOpenExternalLinks(false);
}
