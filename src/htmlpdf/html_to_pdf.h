// An HTML page (a law text of the data service) written as PDF: the
// information paragraph "p.finfo" left out, images already downloaded shown
// from their bytes, pages numbered "%d/%d" with the program's footer text.
// Progress goes to a window as WM_USER+7. Main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

class QWidget;
class TWindowHandle;

// Image address -> the image's bytes.
using TDownloadedImages = std::vector<std::pair<std::string, std::string>>;

struct THtmlToPdfCall {
  std::string html;
  TDownloadedImages images;
  bool landscape = false;
  std::string targetFile;  // empty: the PDF's bytes are the result
  std::string footerText;  // the program's notice
};

// The target file's name, or the PDF's bytes without one. host: the window
// the hidden page belongs to (may be null). Throws ETolvaException on failure.
std::string HtmlToPdf(QWidget* host, const THtmlToPdfCall& call, const TWindowHandle& progressWindow);

// The HTML as it is printed: the first p.finfo paragraph removed, img sources
// with "http" that have bytes replaced by data addresses. Any thread.
std::string PrepareHtmlForPdf(const std::string& html, const TDownloadedImages& images);
