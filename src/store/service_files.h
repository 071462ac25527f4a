// Files the data service keeps for the register (templates, logos, sheets,
// attachments, archives, the version file): the local copy in the data
// folder, fetched when missing or out of date (templates are checked against
// the MD5 digest of the template table), and uploads. Transfers run on the
// upload and download threads in the thread pool under an owner; a caller
// either waits (and gets the path or the service's file name, empty on
// failure) or names a window for the progress and end messages.
//
// Threads: the main thread or the web API server's request threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/call_modes.h"
#include "platform/window_messages.h"

class QObject;
class TAllData;
class TServiceClient;
class tState;

// The service file kinds and their folders ("user", "stat", "template", ...).
enum class TServiceFileKind : int {
  None = 0, User = 1, Stat = 2, Template = 3, Watermark = 4, Logo = 5, Addon = 6, Msds = 7,
  Script = 8, DLogo = 9, Other = 10, DocTemplate = 11, Legislation = 12, AddonPublic = 13,
};
// The folder name of a kind; empty for None and unknown kinds.
std::string ServiceFolderName(TServiceFileKind kind);
// The local folder of a kind: the data folder + the folder name + "/".
std::string KindFolder(const tState& state, TServiceFileKind kind);
// The names joined, each followed by "/" (added only where missing).
std::string BuildFolderPath(const std::vector<std::string>& names);

// What names a file on the service.
struct TServiceFileRef {
  std::string file;
  std::string account;                // "lic": the customer code or "tolva"
  std::optional<std::int64_t> id;     // record identifier of sheets and attachments
};
// The "downloadfile" data of a file of a kind.
std::string DownloadRequestData(TServiceFileKind kind, const TServiceFileRef& ref);

// Uploads a file; waiting, gives the service's name for it (empty on failure).
std::string UploadFile(TServiceClient& client, const std::string& localPath, std::uint8_t uploadTag,
                       const QObject* owner, TWait wait, const TWindowHandle& progressWindow = {});
// Fetches a file to target; waiting, gives the path (empty on failure).
std::string DownloadServiceFile(TServiceClient& client, TServiceFileKind kind, const TServiceFileRef& ref,
                                TWait wait, const TWindowHandle& progressWindow, const QObject* owner,
                                const std::string& targetPath);
// Fetches a file into its kind folder under its (sanitised) name.
std::string DownloadFile(TServiceClient& client, TServiceFileKind kind, const std::string& fileName,
                         const std::string& account, TWait wait, const TWindowHandle& progressWindow,
                         const QObject* owner);
// The existing folder + file, else fetched there (waiting).
std::string GetCachedFile(TServiceClient& client, TServiceFileKind kind, const TServiceFileRef& ref,
                          const QObject* owner, const std::string& fileName, const std::string& folder);

// Template table look-ups.
std::string TemplateLanguage(TAllData& tables, const std::string& name, const std::string& account);
std::string TemplateOwner(TAllData& tables, const std::string& name, const std::string& nameWithLanguage,
                          const std::string& preferredAccount);
std::string TemplateHash(TAllData& tables, const std::string& name, const std::string& nameWithLanguage,
                         const std::string& accounts);
bool IsTemplateCurrent(TAllData& tables, const std::string& path, const std::string& name,
                       const std::string& nameWithLanguage, const std::string& knownHash,
                       const std::string& account);
bool TemplateExists(TAllData& tables, const std::string& name);
// The local copy of a template in a language, fetched when missing or out of date.
std::string GetTemplateFile(TServiceClient& client, const QObject* owner, const std::string& name,
                            const std::string& language, TWait wait, const TWindowHandle& progressWindow,
                            const std::string& account);
// The watermark (4), logo (5) or document logo (9) of a company; empty for
// company 0 or below and other kinds (no request).
std::string GetLogoFile(TServiceClient& client, const QObject* owner, TServiceFileKind kind, TWait wait,
                        std::int64_t companyId);
// The file of a document template record (kind 11 only, else empty): the
// local copy in the "doctemplate" folder, fetched from the record's account
// when missing; empty when the record has no file or, waiting, the download failed.
std::string GetRowFile(TServiceClient& client, const QObject* owner, TServiceFileKind kind, TWait wait,
                       std::int64_t recordId);
// The content of the service's version file.
std::string FetchSetupVersion(TServiceClient& client, const TWindowHandle& progressWindow);
