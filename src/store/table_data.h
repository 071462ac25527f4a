// TTableData: the table of an open data file (ldtableN) or of its workplace
// list (ldaouN). At most 50 data files are open at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "store/visual_data.h"

class TTableData : public TVisualData {
 public:
  // Sets up the table of the data file with that row ID in the data-files
  // table. value ldtable0 (or any data-file value) asks for the first free
  // slot; a workplace-list value is taken as given. Nothing when 50 files are
  // open or the data-files table lacks the file.
  static std::unique_ptr<TTableData> Create(TAllData& registry, std::int64_t fileId, LoadData value);
  ~TTableData() override;

  std::int64_t FileID() const { return fileId_; }
  std::int64_t FileNumber() const { return fileNumber_; }    // field "no"
  const std::string& FileName() const { return fileName_; }  // field "name"

 private:
  struct TFileRow {
    std::string name;
    std::string fileName;
    std::int64_t number = 0;
  };
  TTableData(TAllData& registry, std::int64_t fileId, LoadData slot, const TFileRow& row);

  std::int64_t fileId_;
  std::int64_t fileNumber_;
  std::string fileName_;
};
