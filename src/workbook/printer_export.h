// Printing a workbook through QPrinter (CUPS on Linux): the default printer or one
// chosen by name, all visible sheets or a range of sheets, each page on the paper
// and in the orientation of its sheet, progress per page. Any thread; the printer
// object belongs to the calling thread.
#pragma once

#include <functional>
#include <string>

#include "workbook/document_pages.h"

class QPrinter;

namespace workbook {

struct PrintOptions {
  SheetSelection sheets;  // Range with firstSheet..lastSheet (-1: to the last)
  RenderOptions render;
  PageFields fields;
  std::string documentName = "Tolva";
  // Called after each page with its number (from 1) and the page count.
  std::function<void(int page, int pageCount)> progress;
};

// The name of the system's default printer; empty when there is none.
std::string defaultPrinterName();

// Prints to a set-up printer (its name, copies, or a PDF output file for tests).
// Throws ETolvaException(Err_report_create) when the job cannot start or a page fails.
void printWorkbook(const Workbook& book, QPrinter& printer, const PrintOptions& options = {});

// Prints to the named printer, or the default printer for an empty name.
void printWorkbook(const Workbook& book, const std::string& printerName, const PrintOptions& options = {});

}  // namespace workbook
