// Tab-separated text of one sheet: UTF-8 with a byte-order mark; each row from the
// first that holds a value to the sheet's last row holds its cells from column 1
// to its own last cell, each as
// its stored value's plain text (numbers in their plain form, not their format),
// joined by TAB; rows end with CR LF except the last. Any thread.
#pragma once

#include <string>

namespace workbook {

class Sheet;

// The text as bytes.
std::string tabSeparatedText(const Sheet& sheet);

// Writes the text to a new file. A failure leaves no file behind and throws
// ETolvaException(Err_report_create) with the path.
void writeTabSeparatedText(const Sheet& sheet, const std::string& path);

}  // namespace workbook
