// A batch of column loads (store/columns_loader.h): while one lives, the loads
// of its thread for that registry read the table-info rows once instead of
// once per load (the key is no indexed column there: each load would read
// them all); a change of the store in between reads them again. Around a
// refresh of every table's columns.
#pragma once

#include <memory>

class TAllData;

class TColumnsLoadBatch {
 public:
  explicit TColumnsLoadBatch(const TAllData& tables);
  ~TColumnsLoadBatch();
  TColumnsLoadBatch(const TColumnsLoadBatch&) = delete;
  TColumnsLoadBatch& operator=(const TColumnsLoadBatch&) = delete;

  struct TRows;

 private:
  std::unique_ptr<TRows> rows_;
};
