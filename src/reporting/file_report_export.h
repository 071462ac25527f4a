// The report workbook of a data file: every product with its fields as the
// reader sees them and the address of its safety data sheet.
//
// Threads: the main thread.
#pragma once

#include <string>
#include <vector>

#include "store/load_data.h"

class TAllData;

namespace reporting {

class TPreview;

struct TFileReportRows {
  std::vector<std::string> fields;               // in the order first met, "url" last
  std::vector<std::vector<std::string>> rows;   // one per product, a text per field
};

// The products of the data file's table items as readable texts; no rows
// when the file has no products.
TFileReportRows BuildFileReportRows(TAllData& tables, LoadData items);

// Builds the report workbook into preview and writes it into folder as
// baseName.xlsx; the path written. Throws ETolvaException (Err_no_report_data)
// when the file has no products, and the write's own error when it fails.
std::string ExportFileReport(TAllData& tables, LoadData items, TPreview& preview, const std::string& folder,
                             const std::string& baseName);

}  // namespace reporting
