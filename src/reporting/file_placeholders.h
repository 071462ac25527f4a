// The file-name placeholder of documents: a text cell of column B (rows 40 to
// 200) holding "#file#" shows, in an exported file, the name of that file.
// Filling remembers every cell it changed, so restoring puts each one back.
// Threads: whoever owns the workbook.
#pragma once

#include <string>

#include "reporting/preview.h"

namespace reporting {

inline constexpr const char* kFilePlaceholder = "#file#";

// The options with filePlaceholders set to the cells changed: the first "#file#"
// of each becomes the target's name with extension (without folder), or with
// oneFilePerSheet that sheet's name and the target's extension. The active sheet stays.
TPreviewOptions FillFilePlaceholders(workbook::Workbook& book, const TPreviewOptions& options);

// Writes back every remembered cell that still holds the filled-in text.
void RestoreFilePlaceholders(workbook::Workbook& book, const TPreviewOptions& options);

}  // namespace reporting
