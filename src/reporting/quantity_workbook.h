// The quantity workbook of a data file: one sheet per workplace with the
// products' amounts and package counts (field names in row 4, the sheet's
// key {"t", "aou"} in column 11 of that row, products from row 5), and the
// import that reads one kind of amount back into the data file's exchange form.
// Main thread where the store is read; ReadQuantityImport on any.
#pragma once

#include <string>
#include <vector>

#include "records/file_export.h"
#include "store/load_data.h"
#include "workbook/workbook.h"
#include "workbook/xlsx_reader.h"

class TAllData;

namespace reporting {

inline constexpr int kQuantityHeaderRow = 4;
inline constexpr int kQuantityKeyColumn = 11;

// One workbook for the whole file, or one per workplace.
enum class TWorkbookSplit { OneBook, PerWorkplace };
// The workbook(s) of the export: all workplaces as sheets of one workbook, or
// one workbook per workplace (each named after it). Throws Err_no_report_data
// when the file has no products.
// suffixes: "" for the one workbook, else "_" + the workplace name.
std::vector<workbook::Workbook> BuildQuantityWorkbooks(const TFileExport& file, TWorkbookSplit split,
                                                       std::vector<std::string>* suffixes);

// Writes the export into the folder as baseName.xlsx, or baseName_<workplace>.xlsx
// per workplace (characters not allowed in file names become "_"); gives the
// paths written. Throws Err_no_report_data, or the writer's error.
std::vector<std::string> ExportFileXlsx(TAllData& tables, LoadData items, const std::string& folder,
                                        const std::string& baseName, TWorkbookSplit split);

// A workbook row that changed nothing: its sheet, product and sheet number.
struct TQuantityLine {
  std::string sheet;
  std::string prodId;
  int sheetNumber = 0;
};
struct TQuantityImport {
  TFileExport file;                       // the data file with the amounts read
  int changedProducts = 0;                // products that got at least one amount
  std::vector<TQuantityLine> unchanged;   // rows that changed nothing
};
// Reads the kind (QuantityKindName) from every sheet of this data file.
// Throws Err_invalid_importXLS with the file name when no sheet belongs to the
// file or the kind is unknown, Err_Unable_Read_File for a broken workbook.
TQuantityImport ImportQuantitiesXlsx(TAllData& tables, LoadData items, const std::string& path, int kind);
// The same over the file's exchange form, read before: reads no store, so it
// may run off the window's thread; step follows the workbook's read and may stop it.
TQuantityImport ReadQuantityImport(TFileExport file, const std::string& path, int kind,
                                   const workbook::XlsxReadStep& step = {});
// The same over a workbook already read and the file's exchange form.
TQuantityImport ApplyQuantityWorkbook(const workbook::Workbook& book, TFileExport file, int kind,
                                      const std::string& path);

}  // namespace reporting
