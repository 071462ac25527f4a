// Small workbooks that cost a reader far more than their size when it walks the
// product of their parts: shared by the reader's tests and its benchmark.
#pragma once

#include <string>

#include "xlsx_test_support.h"

namespace xlsx_test {

// A formula text of about `bytes` bytes with relative, mixed and absolute references.
inline std::string longFormula(std::size_t bytes) {
  std::string f = "B1";
  for (int i = 2; f.size() < bytes; ++i) f += "+C$" + std::to_string(i) + "*$D" + std::to_string(i) + "-SUM(E1:F2)";
  return f;
}

// `cells` cells of column A sharing the formula of A1.
inline std::string sharedFormulaBook(int cells, const std::string& formula) {
  std::string rows = "<row r=\"1\"><c r=\"A1\"><f t=\"shared\" ref=\"A1:A" + std::to_string(cells) + "\" si=\"0\">" +
                     formula + "</f><v>0</v></c></row>";
  for (int r = 2; r <= cells; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row>";
  }
  return package(minimalParts(rows));
}

// A sheet whose <cols> holds `count` copies of one format over every column.
inline std::string wideColumnsBook(int count) {
  auto parts = minimalParts(R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
  std::string cols = "<cols>";
  for (int i = 0; i < count; ++i) cols += R"(<col min="1" max="16384" width="12.7109375" customWidth="1"/>)";
  cols += "</cols>";
  std::string& sheet = parts[4].second;
  sheet.insert(sheet.find("<sheetData>"), cols);
  return package(parts);
}

// `count` shared strings, A1 showing the last.
inline std::string manyStringsBook(int count) {
  std::string strings;
  for (int i = 0; i < count; ++i) strings += "<si><t>" + std::to_string(i) + "</t></si>";
  return package(minimalParts("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>" + std::to_string(count - 1) + "</v></c></row>",
                              strings));
}

}  // namespace xlsx_test
