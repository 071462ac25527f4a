/*
 * Reads the bytes as a workbook under tight limits, then visits each cell and writes the book
 * again, so that damage the reader let through shows up in later use.
 */
#include <string_view>

#include "foundation/tolva_exception.h"
#include "fuzz/fuzz_targets.h"
#include "workbook/xlsx_reader.h"
#include "workbook/xlsx_writer.h"

namespace fuzz_targets {

int XlsxReader(const std::uint8_t* data, std::size_t size) {
  workbook::XlsxReadLimits limits;
  limits.maxPartSize = 64ull << 20;  // the fuzzer's memory, not a real workbook's
  limits.maxTotalSize = 128ull << 20;
  limits.maxCells = 1'000'000;
  // Only ETolvaException counts as a proper refusal; another exception escapes and ends the run.
  try {
    workbook::Workbook book = workbook::readXlsxBytes(std::string_view(reinterpret_cast<const char*>(data), size), limits);
    // Whatever reads must be usable and writable.
    for (int i = 1; i <= book.sheetCount(); ++i)
      book.sheet(i).forEachCell([](int, int, const workbook::CellValue& v, workbook::StyleId) { (void)v.isEmpty(); });
    (void)workbook::writeXlsxBytes(book);
  } catch (const ETolvaException&) {
  }
  return 0;
}

}  // namespace fuzz_targets
