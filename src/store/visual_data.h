// TVisualData: a table that grids show. It keeps the grid bindings of its
// windows so that background threads can reach them; destroying the table
// frees every binding still registered.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "store/basic_data.h"
#include "store/filter_rules.h"

// The rows a grid shows: its own condition (no "where", no ordering; empty:
// every row) and its visible columns.
struct TGridRowQuery {
  std::string condition;
  std::vector<std::string> columns;
  // A JSON array naming each column in the grid (computed columns read
  // through their stored field); empty when the columns keep their names.
  std::string aliases;
};

class TVisualData;

// One grid bound to a table; the window layers derive their binders from it
// and fill in the hand-over of rows changed by the update pull.
class TGridBinding {
 public:
  virtual ~TGridBinding() = default;
  // Nothing while the grid has no result table.
  virtual std::optional<TGridRowQuery> RowQuery() const { return std::nullopt; }
  // Merges re-read rows into the grid's result table (equal IDs replaced,
  // others appended). Update thread.
  virtual void MergeRows(const TSQLTolvaTableDB& /*rows*/) {}
  // Applies the added, deleted and updated rows to the grid. Main thread.
  virtual void ApplyRowUpdates(const TUpdateRecordArray& /*updates*/) {}
  // Hides the rows with these IDs. Main thread.
  virtual void HideIDs(const std::vector<std::int64_t>& /*ids*/) {}
  // Shows the rows with these IDs again; an empty list shows every row. Main thread.
  virtual void ShowIDs(const std::vector<std::int64_t>& /*ids*/) {}
  // Shows only the rows for which every active filter rule of the table
  // holds (the rows the binding hid stay hidden). Main thread.
  virtual void ApplyFilterRules(TVisualData& /*table*/) {}
};

class TVisualData : public TBasicData {
 public:
  TVisualData(TAllData& registry, TTableCreation creation, LoadData value);
  ~TVisualData() override;

  // Takes ownership of a binding.
  TGridBinding* AddWrap(std::unique_ptr<TGridBinding> wrap);
  // Frees the binding added last; false when there is none.
  bool RemoveLastWrap();
  // Frees that binding (windows close in any order); false when it is not registered.
  bool RemoveWrap(const TGridBinding* wrap);
  std::size_t WrapCount() const;
  // The newest binding; nullptr when none.
  TGridBinding* GetLastWrap() const;
  // The binding registered before wrap (nullptr: the newest); nullptr when none.
  TGridBinding* GetPrevWrap(const TGridBinding* wrap) const;

  // The rules of the filter dialog, applied to the newest binding's grid.
  TFilterRecords FilterRules;
  // Position and total of a running filter pass; set by the list window.
  std::function<void(int position, int total)> FilterProgress;
  // The change log only: the table whose history it holds.
  LoadData LoggedTable = ldNone;
  void ApplyFilters();
  // Every rule off, then ApplyFilters.
  void ClearFilters();
  // Hands rows changed by a merge to every binding, newest first: added and
  // updated rows are re-read with the binding's own condition and merged on
  // this thread, then the grid applies the changes on the main thread. A row
  // that cannot be re-read becomes "ignored" and is logged. Update thread.
  void SynchronizeGrids(TUpdateRecordArray& updates);

 private:
  mutable std::mutex wrapsLock_;
  std::vector<std::unique_ptr<TGridBinding>> wraps_;
};
