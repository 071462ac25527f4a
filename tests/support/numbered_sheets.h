// Test helper: the document the export and preview tests share, sheets of
// numbered rows ("<sheet> <row>" in A, a number in B) with the file-name
// placeholder in B45 where asked.
#pragma once

#include <string>
#include <vector>

#include "workbook/workbook.h"

namespace testing_support {

struct TNumberedSheet {
  std::string name;
  int rows = 3;
  bool placeholder = true;  // "Soubor: #file#" in B45
};

// Sheet i of the book (made when missing, renamed otherwise) gets the i-th
// description; every nth row's B holds row * step.
inline void FillNumberedSheets(workbook::Workbook& book, const std::vector<TNumberedSheet>& sheets, double step,
                               int every) {
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    if (book.sheetCount() < index)
      book.addSheet(sheets[i].name);
    else
      book.renameSheet(index, sheets[i].name);
    workbook::Sheet& sheet = book.sheet(index);
    for (int r = 1; r <= sheets[i].rows; ++r) {
      sheet.setText(r, 1, sheets[i].name + " " + std::to_string(r));
      if (r % every == 0) sheet.setNumber(r, 2, r * step);
    }
    if (sheets[i].placeholder) sheet.setText(45, 2, "Soubor: #file#");
  }
}

}  // namespace testing_support
