// TVisualData: a table that grids show. It keeps the grid bindings of its
// windows so that background threads can reach them; destroying the table
// frees every binding still registered.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "store/basic_data.h"

// One grid bound to a table; the window layers derive their binders from it.
class TGridBinding {
 public:
  virtual ~TGridBinding() = default;
};

class TVisualData : public TBasicData {
 public:
  TVisualData(TAllData& registry, bool createTable, LoadData value);
  ~TVisualData() override;

  // Takes ownership of a binding.
  TGridBinding* AddWrap(std::unique_ptr<TGridBinding> wrap);
  // Frees the binding added last; false when there is none.
  bool RemoveLastWrap();
  std::size_t WrapCount() const;

 private:
  mutable std::mutex wrapsLock_;
  std::vector<std::unique_ptr<TGridBinding>> wraps_;
};
