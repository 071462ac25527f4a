// XLSX reading (in progress).
#include "workbook/xlsx_reader.h"

#include "foundation/tolva_exception.h"

namespace workbook {

Workbook readXlsxFile(const std::string& path, const XlsxReadLimits&) {
  throw ETolvaException(TError::Err_Unable_Read_File, {path, "XLSX reading is not available yet"});
}

Workbook readXlsxBytes(std::string_view, const XlsxReadLimits&) {
  throw ETolvaException(TError::Err_Unable_Read_File, {"XLSX reading is not available yet"});
}

}  // namespace workbook
