// TActiveNode: the row of a list the user works with (focused, dragged or
// under the pop-up menu), with the focused column's caption and shown text
// and a short description of the row for captions and drag pictures.
// Main thread.
#pragma once

#include <QString>
#include <cstdint>

class TBasicData;
class TVgWrap;

struct TActiveNode {
  TBasicData* TableObject = nullptr;  // not owned; may be none
  int Node = -1;                      // table row of the grid, -1 none
  int ColumnIndex = 0;
  QString ColumnCaption;
  QString ShownText;
  QString Description;
  QString Extra;
  bool ColumnFixed = false;
  std::int64_t RowID = -1;

  // The first selected row, else the first shown, else the first row.
  void GetFocused(const TVgWrap& wrap);
  // Fills the other fields from Node.
  void Capture(const TVgWrap& wrap);
};
