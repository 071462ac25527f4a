// Resetting the pulled data and the language features of the account.
#include <filesystem>
#include <system_error>

#include "foundation/log.h"
#include "foundation/tolva_exception.h"
#include "store/account_routines.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/database_file.h"
#include "store/result_table.h"
#include "store/service_client.h"
#include "store/table_catalogue.h"

namespace fs = std::filesystem;

namespace {
// Empties pulled tables or deletes the snapshot file, and checks whether a language has a given
// feature. ResetData pauses the update thread, if there is one, before it touches a table and
// reactivates it afterwards; a snapshot reset returns before any of this.
constexpr int kResetPullMs = 1000000;

// Success means the file is gone, so one that never existed counts too. The second call overwrites
// the error of the first.
bool DeleteSnapshot(const tState& state) {
  const fs::path file = fs::path(state.CachePath) / kSnapshotName;
  std::error_code ec;
  fs::remove(file, ec);
  return !fs::exists(file, ec) && !ec;
}

// Empties one table and resets both of its stamps; true when it holds no row.
bool EmptyPulledTable(TBasicData& table) {
  bool empty = false;
  try {
    empty = table.EmptyTable();
  } catch (const ETolvaException& e) {
    TTolvaLog::Write(TLogLevel::Error, "ResetData", table.TableName() + ": " + e.what());
  }
  // Both stamps are reset even when emptying threw, and the loop in ResetData goes on with the
  // next table.
  table.SetLastModifiedDate(0, "0");
  table.SetLastModifiedDate(1, "0");
  return empty;
}
}  // namespace

bool ResetData(TServiceClient& client, TResetTables which, TSnapshotReset snapshot) {
  TAllData& tables = client.Registry();
  if (snapshot == TSnapshotReset::Delete) return DeleteSnapshot(tables.State());
  const bool perLanguageOnly = which == TResetTables::PerLanguageOnly;
  THTTPUpdateThread* update = client.UpdateThread();
  if (update) update->Pause();
  bool result = true;
  for (int index = 0; index < tables.Count(); ++index) {
    TBasicData* table = tables.GetObjectAt(index);
    if (!table) continue;
    const bool wanted = perLanguageOnly ? table->HasFlag(cfPerLanguage) : !table->HasFlag(cfLocal);
    if (wanted && !EmptyPulledTable(*table)) result = false;
  }
  if (!update) return result;
  update->SetActive(true);
  // An update is forced only if every wanted table was emptied; the thread is reactivated in
  // either case.
  if (result) update->ForceUpdate(true, kResetPullMs);
  return result;
}

bool IsKnownLanguage(TAllData& tables, const std::string& language, const std::string& feature) {
  TBasicData* languages = tables.GetObject(ldLang);
  if (!languages || language.empty() || feature.empty()) return false;
  // The feature is itself a column name: a row matches if its "n" is the language and that column
  // holds "1".
  auto rows = languages->Select({"n", feature}, {language, "1"}, {"id"}, 0, {});
  return rows && rows->RowCount() > 0;
}

bool RequireLanguage(TAllData& tables, QObject* owner, const std::string& feature, const std::string& language,
                     TReport report) {
  if (IsKnownLanguage(tables, language, feature)) return true;
  if (report == TReport::Show) ETolvaException::Create({language}, owner, &tables, TError::Err_lang_module).ShowError();
  return false;
}
