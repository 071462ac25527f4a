// THtml2Pdf: prints the document of a web page into PDF pages of a paper size
// inside margins, shrinks a document wider than the printable width, and lays
// a page number and a footer text over every page as vector text. The page
// viewer is the caller's (loaded, the document's JavaScript off). Main thread only:
// it waits for the engine in a local event loop.
#pragma once

#include <QByteArray>
#include <QPageSize>
#include <string>

class QWebEngineView;

class THtml2Pdf {
 public:
  explicit THtml2Pdf(QWebEngineView& viewer);

  double MarginLeft = 1.0, MarginTop = 1.0, MarginRight = 1.0, MarginBottom = 1.0;  // centimetres
  bool ScaleToFit = true;
  bool PrintPageNumber = true;
  std::string PageNumberText;  // two "%d": page and page count; empty: "Page %d/%d"
  std::string FooterText;      // bottom left of each page; empty: none

  // Exchanges width and height when the wish differs from the current orientation.
  void SetLandscape(bool landscape);
  // A paper size in the current orientation.
  void SetPaperSize(QPageSize::PageSizeId size);
  bool Landscape() const { return landscape_; }

  // The PDF of every page; throws ETolvaException when the engine gives none.
  QByteArray Execute();

 private:
  double ScaleForWidth(double printableWidthPoints);
  QByteArray Print(double scale);
  QByteArray NumberPages(const QByteArray& pdf) const;

  QWebEngineView& viewer_;
  QPageSize::PageSizeId paper_ = QPageSize::A4;
  bool landscape_ = false;
};

// The page text of one page: "%d" replaced by page and count in turn; an
// empty format is "Page %d/%d". Any thread.
std::string FormatPageNumber(const std::string& format, int page, int count);
