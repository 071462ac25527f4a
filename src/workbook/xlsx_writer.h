// Writing workbooks as XLSX files (Office Open XML spreadsheet packages) that the
// usual spreadsheet programs open. A file is written to a temporary name and renamed,
// so a failed save leaves the old file as it was. Failures raise
// ETolvaException(Err_report_create). Any thread; the workbook must not change meanwhile.
// Large parts are compressed on up to three threads of the writer's own while written.
#pragma once

#include <string>

#include "workbook/workbook.h"

namespace workbook {

struct XlsxWriteOptions {
  int compressionLevel = 1;  // zlib level 1 (fast) to 9 (small)
  // The macro project read with the workbook is written too. Programs refuse a
  // workbook with macros under any name but .xlsm: writeXlsxFile leaves it out of
  // other files.
  bool keepMacros = true;
};

void writeXlsxFile(const Workbook& book, const std::string& path, const XlsxWriteOptions& options = {});
std::string writeXlsxBytes(const Workbook& book, const XlsxWriteOptions& options = {});

}  // namespace workbook
