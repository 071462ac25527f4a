// A sheet's column formats as runs of equal columns, so a format over thousands of
// columns costs one entry, not one per column.
#pragma once

#include <functional>
#include <map>

#include "workbook/style.h"

namespace workbook::detail {

struct ColumnInfo {
  double width = -1;  // characters; negative: default
  bool hidden = false;
  StyleId style = kDefaultStyle;
  bool operator==(const ColumnInfo&) const = default;
};

class ColumnRuns {
 public:
  // The format of the column; null when it has the default.
  const ColumnInfo* find(int column) const;
  // Applies change to the format of each column first..last; equal neighbours join again.
  void update(int first, int last, const std::function<void(ColumnInfo&)>& change);
  // The last column with a format other than the default; 0 when none has one.
  int lastFormatted() const;
  void forEach(const std::function<void(ColumnInfo&)>& change);

 private:
  struct Run {
    int last;
    ColumnInfo info;
  };
  // Ends the run holding column before it, so a run starts at column.
  void splitAt(int column);
  void joinAround(int first, int last);

  std::map<int, Run> runs_;  // by first column; no two overlap, none holds the default
};

}  // namespace workbook::detail
