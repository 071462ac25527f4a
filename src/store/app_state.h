// tState: the running program's state that every part reads (folders,
// settings, the logged-in user, customer code, current company and file,
// formats, versions, the last server time). Owned by the data module.
//
// Threads: read from any thread; ServerTime is written by the service threads
// under its own lock, every other field on the main thread only.
#pragma once

#include <array>
#include <atomic>
#include <boost/json/value.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/call_modes.h"
#include "foundation/format_settings.h"
#include "platform/proxy_detection.h"
#include "store/app_setting.h"
#include "store/load_data.h"
#include "store/table_catalogue.h"
#include "store/user_rights.h"

class QObject;
class SqliteStore;
class TTableData;

class tState {
 public:
  tState();
  ~tState();
  tState(const tState&) = delete;
  tState& operator=(const tState&) = delete;

  std::int64_t CurrentCompany = 0;
  bool StandardDPI = true;
  int TimeZoneBias = 7200000;  // ms to add to UTC for local time
  std::string CachePath, DataPath, ServicePath, HelpPath, IniPath, LogPath;
  boost::json::value Settings;  // the settings file's document
  TProxyInfo Proxy;             // the proxy the service calls use
  TAppSetting AppSetting;
  std::string CustomerCode;  // customer schema name, the "lic" of requests
  TUser User;
  bool LogEnabled = true;
  bool Verbose = false;
  TTableData* CurrentFile = nullptr;  // table of the data file worked on
  // Kept for the grid windows of the open data files, one per slot; -1 at start.
  std::array<std::array<std::int64_t, kDataFileSlots>, 2> FileSlotValues{};
  // Whether the company pictures may exist; documents that web requests
  // build on several threads at once read and set them.
  std::atomic<bool> LogoAvailable{true};
  std::atomic<bool> WatermarkAvailable{true};
  bool AllowOwnSheetURL = false;  // lists may link the published documents of own sheets
  std::string VersionShort;  // "major.minor.release"
  std::string Version;
  std::string OSText;
  TFormatSettings DisplayFormat;
  TFormatSettings DataFormat;
  // Copy of the table catalogue by LoadData value; entry 0 is empty.
  std::array<TCatalogueEntry, kLoadDataCount> Catalogue;
  // The store, opened by the first table object.
  std::unique_ptr<SqliteStore> Server;

  // The current data language, such as "CZ".
  const std::string& GetLanguage() const { return AppSetting.Language; }
  void SetLanguage(const std::string& code) { AppSetting.Language = code; }
  const std::string& GetReportPath() const { return AppSetting.ReportPath; }

  // Stores the service's time with the tick of now (ms of a monotonic clock).
  void SetServerTime(std::int64_t time);
  void SetServerTime(std::int64_t time, std::int64_t tickMs);
  // The stored time, or 0 when it was stored more than 5 minutes ago.
  std::int64_t GetServerTime() const;
  std::int64_t GetServerTime(std::int64_t nowTickMs) const;
  static std::int64_t TickMs();

  // A new company raises the logo and watermark flags again.
  void SetCurrentCompany(std::int64_t id);

  // Whether the logged-in user holds the rights: an administrator always, a
  // user administrator unless exactly [urAdmin] is asked, anyone else when
  // the sets share a right. A denied test shows Err_user_rights (or
  // Err_no_login without a user) at once with owner as its owner, unless
  // Silent; it never raises. Main thread.
  bool HasRight(TUserRights rights, TReport report, QObject* owner = nullptr) const;

 private:
  mutable std::mutex serverTimeLock_;
  std::int64_t serverTime_ = 0;
  std::int64_t serverTimeTick_ = 0;
};
