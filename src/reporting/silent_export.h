// Exporting a built document straight to a file (or the printer) without the
// preview window, as the export button's fast outputs do. The export runs on
// the calling thread; the end callback hears of every outcome exactly once.
// Main thread.
#pragma once

#include <functional>
#include <string>

#include "records/report_output.h"

namespace reporting {

class TPreview;

// ".xlsx", ".pdf", ".html", ".xml", ".json", ".txt"; the printer has none.
const char* OutputExtension(TPreviewOutput kind);

// The name of a silent export without a name: local time "2026-12-16 14_05_09.123Z".
std::string SilentExportDefaultName();

// Sets the preview's target to folder + name (no extension; an empty name is
// SilentExportDefaultName) and its title, subtitle, logo and watermark. The
// folder is created; when it cannot be, Err_invalid_name is logged and shown
// and the result is false.
bool ExportPreviewToFolder(TPreview& preview, const std::string& folder, const std::string& fileName);

// The end of a silent export: the written file, "PRINT" after printing, or
// empty when nothing was written (the failure's text in error).
struct TSilentExportResult {
  std::string path;
  std::string error;
  bool cancelled = false;  // the user cancelled the print dialog or stopped the export
};
using TSilentExportEnd = std::function<void(const TSilentExportResult& result)>;
// Prints the document; false when the user cancelled. Unset: the default printer.
using TSilentPrint = std::function<bool(TPreview& preview)>;
// After each page of a PDF: its number (from 1) and the page count; false
// stops the export, which then leaves no file and ends as cancelled.
using TSilentProgress = std::function<bool(int page, int pageCount)>;

// Writes the preview set up by ExportPreviewToFolder as kind: the extension
// added, the name made unique ("(1)"), "#file#" filled when the preview asks
// for it. Failures are not thrown: the end callback gets them.
void ExportPreviewAs(TPreview& preview, TPreviewOutput kind, const TSilentPrint& print,
                     const TSilentExportEnd& finished, const TSilentProgress& progress = {});

}  // namespace reporting
