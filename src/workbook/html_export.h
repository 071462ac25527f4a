// HTML export of a workbook: each chosen sheet as a table with one CSS class per cell
// format (class names begin with a prefix, "flx" by default), merged cells as spans,
// hidden rows and columns left out, pictures as data URIs, page header and footer on
// request. The caller adds its own head lines, body start and sheet separator.
// Any thread; the workbook must not change meanwhile.
#pragma once

#include <string>

#include "workbook/document_pages.h"
#include "workbook/number_display.h"

namespace workbook {

struct HtmlExportOptions {
  SheetSelection sheets;
  NumberLocale locale = NumberLocale::Czech;
  std::string title;            // <title>, escaped here
  std::string headExtra;        // written as it is at the end of <head> (meta lines, a style block)
  std::string bodyStart;        // written as it is after <body>
  // Written as it is between two sheets; "<#SheetPos>" becomes the next sheet's position (from 1).
  std::string sheetSeparator = "<br>";
  std::string classPrefix = "flx";
  bool headersAndFooters = true;  // show each sheet's page header above and footer below it
  bool pageBackground = true;     // a white page background; off for a watermark behind
  std::string fileName;           // for the &F field
};

// The HTML page as UTF-8, without a byte-order mark.
std::string exportHtml(const Workbook& book, const HtmlExportOptions& options = {});

// Writes the page as UTF-8 with a byte-order mark; throws ETolvaException(Err_report_create).
void exportHtmlFile(const Workbook& book, const std::string& path, const HtmlExportOptions& options = {});

}  // namespace workbook
