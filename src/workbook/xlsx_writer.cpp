// XLSX writing (in progress).
#include "workbook/xlsx_writer.h"

#include "foundation/tolva_exception.h"

namespace workbook {

void writeXlsxFile(const Workbook&, const std::string& path, const XlsxWriteOptions&) {
  throw ETolvaException(TError::Err_report_create, {path, "XLSX writing is not available yet"});
}

std::string writeXlsxBytes(const Workbook&, const XlsxWriteOptions&) {
  throw ETolvaException(TError::Err_report_create, {"XLSX writing is not available yet"});
}

}  // namespace workbook
