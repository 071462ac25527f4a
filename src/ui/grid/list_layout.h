// TLastTableSetting: the remembered arrangement of a list grid (column
// order and widths, fixed columns, sort column and direction), one entry per
// view, stored as one JSON row of the local settings under
// "view" + table name + suffix (+ "_fscr" for the full-screen state).
// Also the column list of a saved view (TColViewItem). Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/load_data.h"

class TAllData;
class TGridView;

struct TViewSetting {
  std::int32_t ID = 0;
  std::int32_t SC = -1;  // sort column, -1 none
  std::int32_t SD = 0;   // 0 ascending, 1 descending
  std::vector<std::string> ColPositions;
  std::vector<std::int32_t> ColWidths;
  std::string ColFixed;  // field of the last fixed column
};

class TLastTableSetting {
 public:
  std::string n;
  std::int32_t lvid = -1;
  std::int32_t vtwidth = 0;
  LoadData ld = ldNone;
  std::vector<TViewSetting> views;

  // Loads the layout of a table (layoutName: the table's layout name); false
  // when none was stored or the table is excluded. Mode 2 is full screen.
  bool Load(TAllData& tables, LoadData table, const std::string& layoutName, const std::vector<LoadData>& excluded,
            const std::string& suffix, int mode);
  // Writes it (nothing without views or table); the name follows the mode.
  void Save(TAllData& tables, const std::string& layoutName, int mode);
  // The tree's arrangement into the entry of the view; (-2, -1) is entry 0.
  void StoreView(const TGridView& tree, const std::vector<std::string>& fieldNames, int viewId, int secondId);
  // Arranges the tree by the entry of the view; false (tree unchanged) when
  // there is none or it was stored for another number of columns.
  bool ApplyToTree(TGridView& tree, const std::vector<std::string>& fieldNames, int viewId, int secondId) const;
  // Adapts the widths to a changed grid width.
  void ScaleColumns(TGridView& tree) const;
  int IndexOfView(int viewId) const;
  void DeleteView(int viewId);
  void RemoveView(int viewId) { DeleteView(viewId); }
  // True when the view still exists in the view table; otherwise its entry is
  // removed and the first remaining entry is checked instead.
  bool CheckView(TAllData& tables, int viewId);
  std::int64_t GetViewID() const { return lvid; }

  std::string ToJSON() const;
  // False (record unchanged) when the text is not a layout.
  bool FromJSON(std::string_view text);
};

// One column of a saved view.
struct TColViewItem {
  std::string Caption;
  std::string FieldName;
  std::uint8_t Alignment = 0;
  bool Sum = false;
  std::uint8_t SortType = 0;
  std::int32_t Width = 0;
  bool operator==(const TColViewItem&) const = default;
};
using TColViewItems = std::vector<TColViewItem>;

// The items of a view's "cols" ([[field, alignment, sum, sort type, width], ...]).
TColViewItems ParseViewColumns(std::string_view cols);
std::vector<std::string> ViewFieldNames(const TColViewItems& items);
std::vector<std::string> ViewCaptions(const TColViewItems& items);
std::vector<std::uint8_t> ViewAlignments(const TColViewItems& items);
std::vector<std::int32_t> ViewWidths(const TColViewItems& items);
std::vector<std::uint8_t> ViewSortTypes(const TColViewItems& items);
