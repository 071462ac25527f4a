// Where the rows of a template sheet went in the filled sheet: every template
// row with the output rows it was written to, each tagged with the path of
// record positions of the bands around it. References of formulas are mapped
// through it once the whole workbook is filled.
#pragma once

#include <optional>
#include <vector>

#include "workbook/formula_reference.h"

namespace workbook {

class TemplateRowMap {
 public:
  // templateLastRow: the last row of the template sheet.
  explicit TemplateRowMap(int templateLastRow = 0);

  // The template row was written to outRow inside the band records of path.
  void add(int templateRow, const std::vector<int>& path, int outRow);
  // The last output row written (rows after the template's end move along with it).
  void finish(int lastOutputRow) { lastOutput_ = lastOutputRow; }

  // The first (or last) output row of the template rows first..last, among the
  // copies whose path starts with prefix; none when all were dropped (empty band).
  std::optional<int> firstRow(int first, int last, const std::vector<int>& prefix) const;
  std::optional<int> lastRow(int first, int last, const std::vector<int>& prefix) const;

 private:
  struct Emission {
    int outRow;
    unsigned pathStart;
    unsigned pathLength;
  };
  int comparePrefix(const Emission& e, const std::vector<int>& prefix) const;
  std::optional<int> find(int row, const std::vector<int>& prefix, bool last) const;

  int templateLast_;
  int lastOutput_ = 0;
  std::vector<std::vector<Emission>> rows_;  // by template row
  std::vector<int> paths_;
};

}  // namespace workbook
