// TFileData: a table mirrored in a file, the settings table ldIni and its
// file "tolva.ini" (the table name with "_" as "."). The file holds one JSON
// object, scrambled under the data-file pass phrase; while the program runs
// the object is row 1 of the table and the state's settings document. A new
// file is written beside the old one and renamed over it (mode 0600); the
// previous file stays as ".old" and is read when the file itself is missing
// or damaged. Main thread.
#pragma once

#include <boost/json/fwd.hpp>
#include <string>

#include "store/basic_data.h"

// The settings document members, in the order the file keeps them.
inline constexpr const char* kSettingsMembers[] = {"url",       "spin",      "proxy",   "proxyuser",
                                                   "proxyport", "proxypass", "useproxy"};

// The data service's default address, a setting of the build.
std::string DefaultServiceUrl();
// The settings document of a first start.
boost::json::object DefaultSettingsDocument();
// A member of a settings document, its name matched without regard to case.
const boost::json::value* SettingsMember(const boost::json::value& document, std::string_view name);
std::string SettingsText(const boost::json::value& document, std::string_view name);
bool SettingsBool(const boost::json::value& document, std::string_view name);
std::int64_t SettingsInt(const boost::json::value& document, std::string_view name);

class TFileData : public TBasicData {
 public:
  // Creates the table, chooses the file's folder and loads the file; a
  // missing or unusable file is replaced by the defaults, written at once.
  // The state's settings document is the row's document afterwards.
  TFileData(TAllData& registry, TTableCreation creation, LoadData value);

  const std::string& FileName() const { return fileName_; }
  const std::string& Folder() const { return folder_; }
  std::string FilePath() const { return folder_ + fileName_; }

  // Reads the file (or its ".old" copy) into the table; true when one held a
  // usable document, else the defaults are stored.
  bool LoadIni();
  // Makes the document row 1 of the table.
  void StoreIni(const std::string& jsonText);
  // The document of row 1; empty when there is none.
  std::string Document();
  // Writes the file; with fromState the row is rebuilt from the state's
  // settings document first. Raises ETolvaException(Err_write_configfile)
  // when the folder cannot be written; a failed write keeps the old file.
  void SaveIni(bool fromState);

 private:
  std::string fileName_;
  std::string folder_;
};
