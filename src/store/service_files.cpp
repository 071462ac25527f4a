// Service files: local copies, downloads, uploads and templates.
#include "store/service_files.h"

#include <boost/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/transfer_threads.h"
#include "foundation/files_folders.h"
#include "foundation/log.h"
#include "foundation/safe_path.h"
#include "foundation/thread_progress.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/service_client.h"
#include "store/table_catalogue.h"

namespace json = boost::json;
namespace fs = std::filesystem;

namespace {
// The template rows (n, lic, lang, hash) whose "n" is one of the names.
std::unique_ptr<TSQLTolvaTableDB> TemplateRows(TAllData& tables, const std::vector<std::string>& names) {
  // The result is null only when there is no table to ask or the select gives none, so callers
  // test it before reading rows.
  TBasicData* table = tables.GetObject(ldTemplate);
  if (!table) return nullptr;
  // Field and value lists run in parallel: two names give "n" twice, and the Or option joins the
  // conditions so that a row matching either name is found.
  const std::vector<std::string> fields(names.size(), "n");
  return table->Select(fields, names, {"n", "lic", "lang", "hash"}, SelectOption::Or, std::string());
}

// Rows count from 1: row 0 holds the field names.
std::string Cell(const TSQLTolvaTableDB& rows, int row, const char* column) {
  // A missing column gives the same empty text as a null cell. The view from GetU is copied into a
  // string, so the result may outlive the rows.
  const int c = rows.FieldIndex(column);
  return c < 0 ? std::string() : std::string(rows.GetU(row, c));
}

// Waits for a download when asked; the pool entry goes afterwards.
std::string RunDownload(TServiceClient& client, std::unique_ptr<TDownloadThread> thread, TWait wait,
                        const QObject* owner) {
  // The pool owns the thread after the move, so this pointer is used only until DeleteThread
  // below.
  TDownloadThread* raw = thread.get();
  client.Pool().Add(std::move(thread), owner, "download");
  // An empty result here means only that nobody waited, not that the download failed. The thread
  // stays in the pool.
  if (wait == TWait::NoWait) return {};
  std::string path;
  // A failed download is logged and becomes an empty path, so the pool entry is still removed and
  // callers need only test for an empty text.
  try {
    path = raw->WaitResult();
  } catch (const std::exception& e) {
    TTolvaLog::Write(TLogLevel::Error, "DownloadServiceFile", e.what());
  }
  client.Pool().DeleteThread(raw);
  return path;
}
}  // namespace

// The number of the kind is the index into the list, so the order of the names must follow the
// enum. Index 3, for instance, gives "template". Zero and numbers outside the list give an empty
// name.
std::string ServiceFolderName(TServiceFileKind kind) {
  static const char* const kFolders[] = {"",      "user",  "stat",  "template",    "watermark",
                                         "logo",  "addon", "msds",  "script",      "dlogo",
                                         "other", "doctemplate", "legislativa", "addonpublic"};
  const int k = static_cast<int>(kind);
  if (k <= 0 || k >= static_cast<int>(std::size(kFolders))) return {};
  return kFolders[k];
}

// Adds a slash only where one is missing: {"data/", "user"} gives "data/user/". An empty name
// after others adds nothing, but an empty first name gives "/". An empty list gives an empty path.
std::string BuildFolderPath(const std::vector<std::string>& names) {
  std::string path;
  for (const std::string& name : names) {
    path += name;
    if (path.empty() || path.back() != '/') path += '/';
  }
  return path;
}

// The result ends in a slash, so callers append a file name directly. A kind without a folder name
// gives the data folder itself.
std::string KindFolder(const tState& state, TServiceFileKind kind) {
  return BuildFolderPath({state.DataPath, ServiceFolderName(kind)});
}

// A reference without an identifier is sent with id 0.
std::string DownloadRequestData(TServiceFileKind kind, const TServiceFileRef& ref) {
  return json::serialize(json::object{{"typ", ServiceFolderName(kind)},
                                      {"file", ref.file},
                                      {"lic", ref.account},
                                      {"id", ref.id.value_or(0)}});
}

// With NoWait the empty result says nothing about the upload's outcome. With Wait the thread is
// removed from the pool once its result has been copied.
std::string UploadFile(TServiceClient& client, const std::string& localPath, std::uint8_t uploadTag,
                       const QObject* owner, TWait wait, const TWindowHandle& progressWindow) {
  auto thread = std::make_unique<TUploadThread>(client, wait == TWait::Wait, progressWindow, uploadTag, localPath);
  thread->SetPumpMessages(client.PumpMessages());
  TUploadThread* raw = thread.get();
  client.Pool().Add(std::move(thread), owner, "upload");
  if (wait == TWait::NoWait) return {};
  const std::string remote = raw->WaitResult();
  client.Pool().DeleteThread(raw);
  return remote;
}

// The thread gets false whatever the caller chose; the waiting itself is done in RunDownload. The
// returned path is the one the thread reports, not targetPath.
std::string DownloadServiceFile(TServiceClient& client, TServiceFileKind kind, const TServiceFileRef& ref,
                                TWait wait, const TWindowHandle& progressWindow, const QObject* owner,
                                const std::string& targetPath) {
  auto thread = std::make_unique<TDownloadThread>(client, false, progressWindow, targetPath,
                                                  DownloadRequestData(kind, ref));
  thread->SetPumpMessages(client.PumpMessages());
  return RunDownload(client, std::move(thread), wait, owner);
}

std::string DownloadFile(TServiceClient& client, TServiceFileKind kind, const std::string& fileName,
                         const std::string& account, TWait wait, const TWindowHandle& progressWindow,
                         const QObject* owner) {
  // A name from the service never leaves its folder.
  const std::string local = KindFolder(client.AppState(), kind) + SafePathComponent(fileName);
  // The request carries the name as given, while only the local path uses the cleaned form. There
  // is no test for an existing copy, so each call downloads anew, unlike GetCachedFile.
  return DownloadServiceFile(client, kind, {fileName, account, std::nullopt}, wait, progressWindow, owner, local);
}

// An existing file is returned without checking its age or content; otherwise the call waits for
// the download. The folder may come with or without its final slash.
std::string GetCachedFile(TServiceClient& client, TServiceFileKind kind, const TServiceFileRef& ref,
                          const QObject* owner, const std::string& fileName, const std::string& folder) {
  const std::string path = BuildFolderPath({folder}) + SafePathComponent(fileName);
  if (fs::exists(path)) return path;
  return DownloadServiceFile(client, kind, ref, TWait::Wait, {}, owner, path);
}

// The first row of the account decides. An empty result stands for no table, no such row or an
// empty language cell.
std::string TemplateLanguage(TAllData& tables, const std::string& name, const std::string& account) {
  auto rows = TemplateRows(tables, {name});
  if (!rows) return {};
  for (int r = 1; r <= rows->RowCount(); ++r)
    if (Cell(*rows, r, "lic") == account) return Cell(*rows, r, "lang");
  return {};
}

// The preferred account wins wherever its row stands. A main schema row is only remembered,
// because the preferred one may still follow: rows of the main schema and then of the preferred
// account give the preferred account.
std::string TemplateOwner(TAllData& tables, const std::string& name, const std::string& nameWithLanguage,
                          const std::string& preferredAccount) {
  auto rows = TemplateRows(tables, {name, nameWithLanguage});
  if (!rows) return {};
  bool shared = false;
  for (int r = 1; r <= rows->RowCount(); ++r) {
    const std::string lic = Cell(*rows, r, "lic");
    if (lic == preferredAccount) return lic;
    shared = shared || lic == kMainSchema;
  }
  return shared ? std::string(kMainSchema) : std::string();
}

// Accounts are separated by ";". The first matching row in the order of the result wins, not the
// first account in the list. An empty list matches nothing.
std::string TemplateHash(TAllData& tables, const std::string& name, const std::string& nameWithLanguage,
                         const std::string& accounts) {
  auto rows = TemplateRows(tables, {name, nameWithLanguage});
  if (!rows) return {};
  std::vector<std::string> wanted;
  std::stringstream list(accounts);
  for (std::string a; std::getline(list, a, ';');) wanted.push_back(a);
  for (int r = 1; r <= rows->RowCount(); ++r)
    if (std::find(wanted.begin(), wanted.end(), Cell(*rows, r, "lic")) != wanted.end())
      return Cell(*rows, r, "hash");
  return {};
}

bool IsTemplateCurrent(TAllData& tables, const std::string& path, const std::string& name,
                       const std::string& nameWithLanguage, const std::string& knownHash,
                       const std::string& account) {
  TBasicData* table = tables.GetObject(ldTemplate);
  // Counting as current here keeps GetTemplateFile from deleting a local copy while the table is
  // not loaded.
  if (!table || table->Count() == 0) return true;  // nothing to compare with
  const std::string digest = !knownHash.empty() ? knownHash : FileOrTextMD5(path);
  // Tested before the comparison because TemplateHash gives an empty text when no row matches, and
  // two empty texts would count as equal.
  if (digest.empty()) return false;
  return digest == TemplateHash(tables, name, nameWithLanguage, account);
}

// Only rows of the customer's own code count, under the plain name or the one with the "CZ"
// suffix. A template found only under another account gives false.
bool TemplateExists(TAllData& tables, const std::string& name) {
  auto rows = TemplateRows(tables, {name, AddFileSuffix(name, "CZ")});
  if (!rows) return false;
  const std::string& customer = tables.State().CustomerCode;
  for (int r = 1; r <= rows->RowCount(); ++r)
    if (Cell(*rows, r, "lic") == customer) return true;
  return false;
}

std::string GetTemplateFile(TServiceClient& client, const QObject* owner, const std::string& name,
                            const std::string& language, TWait wait, const TWindowHandle& progressWindow,
                            const std::string& account) {
  TAllData& tables = client.Registry();
  // A template whose row has the language "A" is stored under its plain name. Any other value,
  // including the empty one of a missing row, gets the language suffix.
  const std::string file = TemplateLanguage(tables, name, account) == "A" ? name : AddFileSuffix(name, language);
  std::string folder = KindFolder(client.AppState(), TServiceFileKind::Template);
  // Other accounts have a subfolder each, so templates of the same name do not overwrite those of
  // the main schema.
  if (account != kMainSchema) folder = BuildFolderPath({folder, SafePathComponent(account)});
  const std::string path = folder + SafePathComponent(file);
  // Two passes are enough for the usual cases. A missing file is downloaded and a current one
  // returned in the first. An outdated one is deleted in the first, found missing in the second
  // and downloaded then.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!fs::exists(path))
      return DownloadServiceFile(client, TServiceFileKind::Template, {file, account, std::nullopt}, wait,
                                 progressWindow, owner, path);
    // No known hash is passed, so the digest is taken from the local file.
    if (IsTemplateCurrent(tables, path, name, file, std::string(), account)) {
      // No download thread runs for a current file, so the finished message is sent from here; a
      // window that was told not to wait would otherwise hear nothing.
      if (wait == TWait::NoWait && !progressWindow.IsNull())
        SendProgress(path, pkDone, 100, static_cast<std::uint8_t>(TServiceResult::Ok), WM_DOWNLOAD_PROGRESS,
                     progressWindow, 100);
      return path;
    }
    // With an error code, a failed removal returns false instead of throwing.
    std::error_code ec;
    if (!fs::remove(path, ec)) return path;  // open elsewhere: used as it is
  }
  return path;
}

// An existing local picture is returned without asking the service. The availability flags belong
// to the kind, not to a company, so one waited failure stops further requests for the other
// companies' pictures of that kind too.
std::string GetLogoFile(TServiceClient& client, const QObject* owner, TServiceFileKind kind, TWait wait,
                        std::int64_t companyId) {
  if (companyId <= 0) return {};
  tState& state = client.AppState();
  std::string suffix;
  // Stays null for DLogo, which has no flag and is therefore requested whenever its file is
  // missing.
  std::atomic<bool>* available = nullptr;
  switch (kind) {
    case TServiceFileKind::Watermark:
      suffix = "_watermark.png";
      available = &state.WatermarkAvailable;
      break;
    case TServiceFileKind::Logo:
      suffix = "_logo.png";
      available = &state.LogoAvailable;
      break;
    case TServiceFileKind::DLogo:
      suffix = "_dlogo.png";
      break;
    default:
      return {};
  }
  // Tested before the disk, so a cleared flag gives an empty path even when a local file exists.
  if (available && !*available) return {};
  // Company 12 with the kind Logo gives "12_logo.png".
  const std::string file = std::to_string(companyId) + suffix;
  std::string path = KindFolder(state, kind) + file;
  if (fs::exists(path)) return path;
  path = DownloadServiceFile(client, kind, {file, state.CustomerCode, std::nullopt}, wait, {}, owner, path);
  // A download that is not waited for says nothing yet about the company's
  // picture: only a waited failure stops asking for the rest of the run.
  if (available && wait == TWait::Wait) *available = !path.empty();
  return path;
}

std::string GetRowFile(TServiceClient& client, const QObject* owner, TServiceFileKind kind, TWait wait,
                       std::int64_t recordId) {
  if (kind != TServiceFileKind::DocTemplate) return {};
  TBasicData* table = client.Registry().GetObject(ldDocTemplate);
  if (!table) return {};
  auto rows = table->SelectByID({"file"}, 0, recordId);
  // Row 1 is the first record, as row 0 holds the column name; column 0 is the only one selected.
  // A missing record and an empty cell both end in the empty result below.
  const std::string file = rows && rows->HasData() ? std::string(rows->GetU(1, 0)) : std::string();
  if (file.empty()) return {};
  // A name from the service never leaves its folder.
  const std::string path = KindFolder(client.AppState(), kind) + SafePathComponent(file);
  if (fs::exists(path)) return path;
  // The request names the schema that the record belongs to, which need not be the customer's own.
  return DownloadServiceFile(client, kind, {file, table->GetSchemaOfID(recordId), std::nullopt}, wait, {}, owner,
                             path);
}

std::string FetchSetupVersion(TServiceClient& client, const TWindowHandle& progressWindow) {
  // A progress window means that the caller is not to be blocked. DownloadFile then returns an
  // empty path, and so this function returns an empty text; the content is returned only without a
  // window.
  const TWait wait = progressWindow.IsNull() ? TWait::Wait : TWait::NoWait;
  const std::string path = DownloadFile(client, TServiceFileKind::Other, "setup.version",
                                        std::string(kMainSchema), wait, progressWindow, nullptr);
  if (path.empty()) return {};
  std::ifstream in(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  // Closed before the removal, since Windows does not normally delete a file that is still open.
  in.close();
  std::error_code ec;
  // The content is already in memory, so a failed removal is ignored and does not affect the
  // result.
  fs::remove(path, ec);
  return content;
}
