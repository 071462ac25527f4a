// Reading workbooks from XLSX files (Office Open XML spreadsheet packages). What the
// model holds is read; other parts of the package are left out. Broken, truncated or
// hostile packages raise ETolvaException(Err_Unable_Read_File) with the reason;
// sizes are capped against zip bombs and huge sheets. Any thread, one call per workbook.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "workbook/workbook.h"

namespace workbook {

struct XlsxReadLimits {
  std::uint64_t maxPartSize = 512ull << 20;    // uncompressed bytes of one part
  std::uint64_t maxTotalSize = 1536ull << 20;  // uncompressed bytes of all parts read
  double maxCompressionRatio = 1000;            // for parts above 1 MiB
  std::uint64_t maxEntries = 20000;             // entries of the zip directory
  std::uint64_t maxCells = 30'000'000;          // cells of all sheets
  int maxSheets = 1000;
};

// Told how far a read is: sheets read of all, again every few thousand cells of a
// long sheet and once at the end. False stops the read with XlsxReadStopped.
// Called on the reading thread.
using XlsxReadStep = std::function<bool(int sheetsRead, int sheets)>;

// A read its step stopped; no workbook comes of it.
struct XlsxReadStopped : std::runtime_error {
  XlsxReadStopped() : std::runtime_error("the workbook read was stopped") {}
};

Workbook readXlsxFile(const std::string& path, const XlsxReadLimits& limits = {}, const XlsxReadStep& step = {});
Workbook readXlsxBytes(std::string_view bytes, const XlsxReadLimits& limits = {}, const XlsxReadStep& step = {});

}  // namespace workbook
