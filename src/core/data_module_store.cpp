// TDataModul: the store, its snapshot and initial data, and the text cache.
#include <boost/json.hpp>
#include <filesystem>

#include "core/data_module.h"
#include "foundation/log.h"
#include "foundation/scramble_phrases.h"
#include "foundation/state_settings.h"
#include "foundation/tolva_exception.h"
#include "store/account_routines.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/sqlite_store.h"
#include "store/store_tables.h"
#include "store/table_catalogue.h"

namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

// Opens the local store, fills it, keeps its tables current and closes it again, and serves
// interface texts from a small cache. Data comes from the module's own snapshot, then from the
// snapshot's fall-back copy, and only then from initial data files fetched through client_.
// Reloading resets a table's modification stamp to "0" and forces an update, so that the service
// sends its rows again. The registry, the server object in the state and the client depend on each
// other, so SaveSnapshot takes them down in a fixed order, after which the registry is gone.
constexpr const char* kBaseDataFile = "cache_base.synlz";
constexpr const char* kLanguageDataFile = "cache.synlz";
constexpr const char* kFirstLanguage = "CZ";
// 1000000 ms is 1000 seconds, a little under 17 minutes, given to ForceUpdate when whole tables
// have to be pulled again.
constexpr int kReloadWaitMs = 1000000;

// The unit names of free texts: field "v" of the info row "dpunit".
void ApplyInfoUnitList(TAllData& registry) {
  TBasicData* info = registry.GetObject(ldInfo);
  if (info == nullptr) return;
  auto found = info->Select({"n"}, {"dpunit"}, {"v"}, 0, {});
  if (!found || found->RowCount() == 0) return;
  json::error_code ec;
  // Result rows count from 1 and columns from 0, so this is the first row's only column. Text that
  // is not a JSON array leaves the unit list in use as it is.
  const json::value v = json::parse(found->GetU(1, 0), ec);
  if (ec || !v.is_array()) return;
  std::vector<std::string> units;
  for (const auto& item : v.get_array())
    if (item.is_string()) units.emplace_back(item.get_string());
  SetInfoUnitList(std::move(units));
}

}  // namespace

bool TDataModul::OpenDBConnection() {
  // 1. The fixed tables.
  for (int v = 0; v < kLoadDataCount; ++v) {
    const TCatalogueEntry& entry = state_->Catalogue[v];
    // Tables flagged on demand are not created here, nor are catalogue entries without a table.
    if (!entry.HasTable() || (entry.Flags & cfOnDemand)) continue;
    const auto ld = static_cast<LoadData>(v);
    if (registry_->GetObject(ld) != nullptr) continue;  // the settings table exists already
    try {
      if (registry_->AddTable(ld) != ld)
        throw ETolvaException(TError::Err_init, {"TDataModul", "OpenDBConnection LD:" + std::to_string(v)});
    } catch (ETolvaException& e) {
      // One failing table ends the opening here, before StoreOpened is set and before anything is
      // imported.
      e.LogError();
      e.ShowError();
      return false;
    }
  }
  // 2. Later tables create their SQL tables at once.
  registry_->StoreOpened = true;
  // Collected after the loop, so the list also holds the settings table that was registered
  // earlier.
  std::vector<LoadData> values;
  for (int i = 0; i < registry_->Count(); ++i) values.push_back(registry_->GetObjectAt(i)->GetLoadData());
  // 3. Snapshot, its fall-back copy, else the initial data. A fresh store
  // takes an image whole with the tables in it; the missing ones are made
  // after it, so that no table is made twice.
  storeLoaded_ = ImportSnapshot(kSnapshotName) || ImportSnapshot(std::string(kSnapshotName) + kSnapshotFallbackSuffix);
  if (!storeLoaded_) {
    // Fetching the initial data reads the store's tables (the template list).
    CreateMissingStoreTables(*state_->Server, values);
    storeLoaded_ = LoadBaseData(kFirstLanguage);
  }
  // Needed on both paths: a snapshot may have been written before a table joined the catalogue,
  // and such a table would otherwise be absent from the store.
  CreateMissingStoreTables(*state_->Server, values);
  // 4.
  if (storeLoaded_) {
    // Done only with data in the store, since the unit list is read from the imported info table.
    registry_->MarkPulledTables();
    ApplyInfoUnitList(*registry_);
  }
  // Set even when nothing could be loaded; the result tells the caller whether the store has data.
  SetDataLanguage(state_->GetLanguage());
  return storeLoaded_;
}

bool TDataModul::ImportSnapshot(const std::string& file, const std::string& passPhrase) {
  const fs::path given(file);
  // A bare name is looked up in the cache folder; a name with a folder, as TemplateFile returns
  // it, is used unchanged.
  const std::string path = given.has_parent_path() ? file : state_->CachePath + file;
  // An empty pass phrase stands for that of the module's own data files. Downloaded initial data
  // is imported with a different one, which callers must pass.
  return ImportSnapshotFile(*registry_, path, passPhrase.empty() ? DataFilePassPhrase() : passPhrase);
}

bool TDataModul::LoadBaseData(const std::string& language) {
  if (language.empty()) return false;
  const std::string account(kMainSchema);
  const std::string base = client_->TemplateFile(kBaseDataFile, {}, account);
  // The base file goes in first and the language file second; both must succeed for a true result.
  // If the second fails, the base import is not undone.
  if (base.empty() || !ImportSnapshot(base, std::string(InitialDataPassPhrase()))) return false;
  const std::string perLanguage = client_->TemplateFile(kLanguageDataFile, language, account);
  return !perLanguage.empty() && ImportSnapshot(perLanguage, std::string(InitialDataPassPhrase()));
}

bool TDataModul::LoadLanguageData(const std::string& language) {
  // The current language counts as nothing to do, so false does not have to mean a failure.
  if (language.empty() || language == state_->GetLanguage()) return false;
  // Holds the pull back while the language tables are emptied and refilled. Every path from here
  // on reaches SetUpdateActive(true) below.
  client_->PauseUpdate();
  bool switched = false;
  const std::string path = client_->TemplateFile(kLanguageDataFile, language, std::string(kMainSchema));
  std::error_code ec;
  // The old language's rows are dropped only once the new file is on disk; without it the tables
  // and the language stay as they are.
  if (!path.empty() && fs::exists(path, ec)) {
    std::vector<TBasicData*> perLanguage;
    for (int i = 0; i < registry_->Count(); ++i)
      if (TBasicData* t = registry_->GetObjectAt(i); t && t->HasFlag(cfPerLanguage)) perLanguage.push_back(t);
    // Rows of the old language must go before the import, or texts of both languages would stand
    // side by side. Tables without the cfPerLanguage flag are not touched.
    for (TBasicData* t : perLanguage) {
      t->EmptyTable();
      t->SetLastModifiedDate(1, "0");
    }
    ImportSnapshot(path, std::string(InitialDataPassPhrase()));
    // The import set stamp 0 from the file's rows; pulling from 0 leaves none stale.
    for (TBasicData* t : perLanguage) t->SetLastModifiedDate(0, "0");
    // The state's language changes before the column information is refreshed, so that the refresh
    // already meets the new one.
    state_->SetLanguage(language);
    SetDataLanguage(language);
    registry_->RefreshColumnsInfo();
    switched = true;
  }
  client_->SetUpdateActive(true);
  // Follows the reactivation above, since the forced update needs the pull running. Without a
  // switch there is nothing to fetch.
  if (switched) client_->ForceUpdate(kReloadWaitMs);
  return switched;
}

bool TDataModul::SaveSnapshot() {
  // A second call ends here, because the first one has reset the server object.
  if (!state_ || !state_->Server) return false;
  // The callback runs while tables and store still exist, the last moment at which its owner can
  // use them.
  if (beforeStoreGoes_) beforeStoreGoes_();
  bool written = false;
  // An unmodified registry is not written, so false can also mean that there was nothing to save.
  // The teardown below happens either way.
  if (registry_->Modified && writeSnapshot_)
    written = WriteSnapshotFile(*registry_, state_->CachePath + kSnapshotName, options_.snapshotFault);
  // The tables go with the store; nothing may use them afterwards: the
  // service client, which holds them, goes first.
  if (client_) client_->StopThreads();
  registry_.reset();
  state_->Server.reset();
  return written;
}

void TDataModul::ReloadTable(LoadData value) {
  // The stamp "0" makes the next pull fetch the whole table instead of only the later changes.
  if (TBasicData* t = registry_->GetObject(value)) t->SetLastModifiedDate(0, "0");
  client_->ForceUpdate(kReloadWaitMs);
  registry_->RefreshColumnsInfo();
}

void TDataModul::RefreshAll(const TRefreshWindows& windows) {
  if (windows.closeFiles) windows.closeFiles();
  // Open files are closed before the account changes and pooled forms are cleared after it. The
  // default company is chosen last of the data steps, from the new account's rows.
  client_->SwitchAccount();
  if (windows.clearFormPool) windows.clearFormPool();
  registry_->RefreshColumnsInfo();
  SelectDefaultCompany(*registry_);
  if (windows.refreshRecentFiles) windows.refreshRecentFiles();
}

void TDataModul::CacheTexts() {
  textCache_.Clear();
  auto rows = registry_->SelectTranslation({"yes", "no", "date", "cmb_typmsds", "typ", "revision", "btn_copy",
                                            "btn_move", "chck_allowurl", "btn_edtmenu", "unspecified"},
                                           0, {});
  if (rows) {
    const int n = rows->FieldIndex("n"), t = rows->FieldIndex("t"), t2 = rows->FieldIndex("t2");
    for (int row = 1; row <= rows->RowCount(); ++row) {
      const std::string key(rows->GetU(row, n));
      const std::string text(rows->GetU(row, t));
      // These keys are cached under their own names; the branches below store the others under
      // shorter names, such as "copy" for "btn_copy".
      if (key == "yes" || key == "no" || key == "date" || key == "typ" || key == "revision" || key == "unspecified") {
        textCache_.Add(key, text);
      } else if (key == "cmb_typmsds") {
        json::error_code ec;
        // The second text column holds a JSON list here. Its first four entries become "msdstyp0"
        // to "msdstyp3", each with its position as the number; an entry that is not text leaves
        // its number out.
        const json::value list = json::parse(rows->GetU(row, t2), ec);
        if (!ec && list.is_array())
          for (std::size_t i = 0; i < 4 && i < list.get_array().size(); ++i)
            if (list.get_array()[i].is_string())
              textCache_.Add("msdstyp" + std::to_string(i), std::string(list.get_array()[i].get_string()),
                             static_cast<int>(i));
      } else if (key == "btn_copy") {
        textCache_.Add("copy", text);
      } else if (key == "btn_move") {
        textCache_.Add("move", text);
      } else if (key == "chck_allowurl") {
        textCache_.Add("allowurl", std::string(rows->GetU(row, t2)));
      } else if (key == "btn_edtmenu") {
        textCache_.Add("setup", text);
      }
    }
  }
  // These two values come from the info table, not from the translations.
  if (TBasicData* info = registry_->GetObject(ldInfo)) {
    if (auto found = info->Select({"n"}, {"symbolsort"}, {"v"}, 0, {}); found && found->RowCount() > 0)
      textCache_.Add("symbolsort", std::string(found->GetU(1, 0)));
    if (auto found = info->Select({"n"}, {"app"}, {"webtolva"}, 0, {}); found && found->RowCount() > 0)
      textCache_.Add("webtolva", std::string(found->GetU(1, 0)));
  }
}

std::string TDataModul::GetCachedText(const std::string& name, const std::string& language) {
  if (language.empty() || language == state_->GetLanguage()) {
    // Filled at the first request. Only names that CacheTexts stores can be found; for others the
    // result is an empty string.
    if (textCache_.Empty()) CacheTexts();
    return textCache_.Find(name).value_or(std::string());
  }
  try {
    // Another language bypasses the cache and is queried on each call.
    auto rows = registry_->SelectTranslation({name}, 0, language);
    if (!rows || rows->RowCount() == 0) return {};
    return std::string(rows->GetU(1, rows->FieldIndex("t")));
  } catch (ETolvaException& e) {
    e.LogError();  // another language needs the service; without it there is no text
    return {};
  }
}
