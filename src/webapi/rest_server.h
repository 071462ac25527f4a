// TTolvaRestServer: the web API under the root "api". It publishes the
// register read-only: init, refresh, files, msds, addon, scard and adr carry
// data, images, fonts, css, static and html send files of the browser
// application. It counts activity so that the update pull pauses after an
// idle hour, sweeps the generated documents and opens register files one at
// a time. One per running listener.
//
// Threads: Handle runs on any number of request threads at once;
// HousekeepingTimer on the listener's housekeeping thread; the rest on any.
#pragma once

#include <atomic>
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "webapi/file_memory.h"
#include "webapi/kept_answers.h"
#include "webapi/web_types.h"

class TTolvaHttpServer;
class TBasicData;
class SqliteStore;

// Request parameters by name (ID0, ID1, ... or the query's names).
using TWebParams = std::map<std::string, std::string>;

class TTolvaRestServer {
 public:
  TTolvaRestServer(TWebHost host, TWebServerOptions options);
  ~TTolvaRestServer();
  TTolvaRestServer(const TTolvaRestServer&) = delete;
  TTolvaRestServer& operator=(const TTolvaRestServer&) = delete;

  // Routes a request whose URL starts with "/api/" or "api/" and fills the answer.
  void Handle(const TWebRequest& request, TWebResponse& response);
  // Answers a request from what is kept (the files, init and refresh answers
  // of the current change, copies of unchanged files, the sheets and add-ons
  // published files name), as Handle would, without asking the store or
  // reading a file; false (nothing answered) otherwise.
  bool HandleKept(const TWebRequest& request, TWebResponse& response);

  // The parameters of a URI after the method: the query's pairs when there is
  // a query, else the non-empty path segments as ID0, ID1, ...
  static TWebParams ParseParams(std::string_view uri, std::string_view methodName);
  // A parameter as an identifier: -1 when missing, empty or not a number.
  static std::int64_t ParamID(const TWebParams& params, int index);

  // Notes activity at the timestamp (0: now); a paused update pull resumes.
  void MarkActivity(std::int64_t timestamp);
  // Pauses the pull after an idle hour (of every running server) and checks
  // for a new browser application.
  void HousekeepingTimer();
  // Deletes documents older than 60 seconds from the web cache, and the
  // oldest beyond its size bound; everything: all of them (at the stop).
  void ClearWebCache(bool everything = false);
  // A per-server setting; empty for unknown codes.
  std::string GetServerSetting(int code) const;
  // The item table of a register file the server publishes, opened when
  // needed (one opening at a time); ldNone when it cannot be had (unavailable
  // set when a published file could not be opened now).
  LoadData GetFileData(std::int64_t fileId, bool* unavailable = nullptr);

  void SetListener(TTolvaHttpServer* listener) { listener_ = listener; }
  std::int64_t LastActivity() const;
  bool ForceRefresh() const { return forceRefresh_.load(); }
  void RaiseForceRefresh();
  void ClearForceRefresh() { forceRefresh_ = false; }
  const std::string& WebFolder() const { return webFolder_; }
  std::string WebCacheFolder() const;
  const TWebServerOptions& Options() const { return options_; }

 private:
  using TMethod = void (TTolvaRestServer::*)(const TWebRequest&, const TWebParams&, std::string_view rest,
                                            TWebResponse&);
  struct TRoute {
    const char* name;
    TMethod method;
  };
  static const TRoute* FindRoute(std::string_view name);
  bool KeyAccepted(const TWebRequest& request) const;
  void AfterURI(const TWebRequest& request, std::string_view methodName, TWebResponse& response) const;
  std::int64_t Now() const;
  std::uint32_t Tick() const;

  // File answers: false when the file is missing or outside its folder.
  // Copies are kept in memory unless the file is sent once (documents).
  bool ReturnFile(const TWebRequest& request, const std::string& folder, std::string_view relative,
                  TWebResponse& response, TFileTypes types, TFileKeep keep = TFileKeep::Keep) const;
  static std::string FileKey(const std::string& folder, std::string_view relative);
  // The folder of a file route and the types its files get; false for other routes.
  bool FileRoute(std::string_view name, std::string& folder, TFileTypes& types) const;
  static void NotFound(TWebResponse& response);
  void ReturnFolderFile(const std::string& kind, const TWebRequest& request, std::string_view rest,
                        TWebResponse& response) const;

  // Publishing: the files the server offers.
  struct TPublished {
    std::vector<std::string> files;          // "filename" values; empty: any
    std::vector<std::int64_t> companies;     // "no" values; empty: any
  };
  TPublished PublishedFilter() const;
  bool IsPublished(const TPublished& filter, std::int64_t company, const std::string& fileName) const;
  // Tables of every published file that can be had; unavailable set when
  // a published file could not be opened now.
  std::vector<std::pair<std::int64_t, LoadData>> PublishedTables(bool* unavailable = nullptr);

  // Methods.
  void Init(const TWebRequest&, const TWebParams&, std::string_view, TWebResponse&);
  void Refresh(const TWebRequest&, const TWebParams&, std::string_view, TWebResponse&);
  void Files(const TWebRequest&, const TWebParams&, std::string_view, TWebResponse&);
  void Msds(const TWebRequest&, const TWebParams&, std::string_view, TWebResponse&);
  void Addon(const TWebRequest&, const TWebParams&, std::string_view, TWebResponse&);
  void SCard(const TWebRequest&, const TWebParams&, std::string_view, TWebResponse&);
  void ADR(const TWebRequest&, const TWebParams&, std::string_view, TWebResponse&);
  void Images(const TWebRequest&, const TWebParams&, std::string_view, TWebResponse&);
  void Fonts(const TWebRequest&, const TWebParams&, std::string_view, TWebResponse&);
  void Css(const TWebRequest&, const TWebParams&, std::string_view, TWebResponse&);
  void Static(const TWebRequest&, const TWebParams&, std::string_view, TWebResponse&);
  void Html(const TWebRequest&, const TWebParams&, std::string_view, TWebResponse&);
  void Document(TWebDocumentKind kind, const TWebRequest&, const TWebParams&, TWebResponse&);

  // Helpers of the data methods.
  std::string GetWebColumnsJSON() const;
  std::string GetPhrasesJSON(const std::string& kind) const;
  std::vector<std::string> WebColumnKeys() const;
  // One product row; places: the file's workplace names by ID, read once per request.
  boost::json::object BuildProductJSON(TBasicData& table, std::int64_t rowId, std::string_view record,
                                       const std::vector<std::string>& keys, bool englishClasses,
                                       const std::map<std::int64_t, std::string>& places) const;
  // Whether an ID is named by a product of a published file ("bl" or "addonpublic").
  bool ProductsReference(const char* field, std::int64_t id);
  // The sheets and add-ons the published files name, as of a change count.
  struct TReferences {
    std::string key;  // the publishing settings
    std::int64_t changes = -1;
    std::set<std::int64_t> sheets, addons;
  };
  std::string ReferencesKey() const;
  // The index of the current change; nullptr when it must be built first.
  std::shared_ptr<const TReferences> CurrentReferences() const;
  mutable std::mutex referencesLock_;
  std::shared_ptr<const TReferences> references_;

  // The store's change count; -1 without a store (nothing is then kept).
  std::int64_t Changes() const;
  // The settings a files, init or refresh answer depends on, as the key it is kept under.
  std::string FilesKey() const;
  // Init's key: the files key, the year of its copyright and the texts the
  // application asks to translate (translate: their copy, nullptr when none
  // or, without read, when the copy in memory is not current).
  std::string InitKey(std::int64_t now, std::shared_ptr<const TFileCopy>& translate, bool read) const;

  // A JSON answer kept per change into which each request puts the time
  // (and refresh its force flag): beforeFlag + flag + beforeTime + time + afterTime.
  struct TTimedAnswer {
    std::string beforeFlag;  // empty: no flag
    std::string beforeTime, afterTime;
    std::int64_t changes = -1;  // the store's count it was built at
    struct TStamped {
      std::int64_t time = 0;
      bool flag = false;
      std::shared_ptr<const TSharedBody> body;
    };
    // The body of the last time asked, shared by the requests of one second.
    // A mutex, not std::atomic<shared_ptr>: libstdc++'s lock bit is released relaxed after a load.
    mutable std::mutex lastLock;
    mutable std::shared_ptr<const TStamped> last;
    std::shared_ptr<const TSharedBody> Body(std::int64_t time, bool flag) const;
  };
  static void SendTimed(const TTimedAnswer& answer, std::int64_t time, bool flag, TWebResponse& response);
  // KeptOnly: answered only from a kept answer (false when there is none);
  // Full: built when nothing current is kept.
  enum class TAnswerPath { KeptOnly, Full };
  // Init and refresh.
  bool InitAnswer(const TWebRequest& request, TWebResponse& response, TAnswerPath source);
  bool RefreshAnswer(const TWebParams& params, TWebResponse& response, TAnswerPath source);
  std::shared_ptr<const TTimedAnswer> BuildInit(std::int64_t now, const TFileCopy* translate, TWebResponse& failed);
  std::shared_ptr<const TTimedAnswer> BuildRefresh(bool& complete);
  // Msds and addon.
  bool SheetAnswer(const TWebRequest& request, const TWebParams& params, TWebResponse& response, TAnswerPath source);
  bool AddonAnswer(const TWebRequest& request, const TWebParams& params, TWebResponse& response, TAnswerPath source);
  // A file the cache fetched to path inside folder, answered and kept under
  // slot while index is current; 404 when it lies outside folder or is missing.
  void ReturnFetchedDocument(const TWebRequest& request, const std::string& folder, const std::string& slot,
                             const std::string& path, const TReferences* index, TWebResponse& response);
  // A kept file of a sheet or add-on answered from memory; false when it is not current.
  bool SendKeptDocument(const TWebRequest& request, const std::string& folder, const std::string& slot,
                        const std::string& key, std::int64_t changes, TWebResponse& response);

  TWebHost host_;
  TWebServerOptions options_;
  std::string webFolder_;
  TTolvaHttpServer* listener_ = nullptr;
  mutable std::mutex lock_;  // lastActivity_ and the web-cache sweep
  std::int64_t lastActivity_ = 0;
  std::atomic<bool> forceRefresh_{false};
  std::atomic<std::uint32_t> forceRefreshTick_{0};
  // Answers kept per change: files by "files/<id>", and "init", "refresh".
  TKeptAnswers<TSharedBody> filesAnswers_;
  TKeptAnswers<TTimedAnswer> timedAnswers_;
  // The file a sheet or add-on answered, relative to its folder, by "msds/<id>" and "addon/<id>".
  TKeptAnswers<std::string> documentFiles_;
  mutable TFileMemory fileMemory_;
  std::mutex openLock_;  // one register-file opening at a time
  // Failed openings by file ID with their tick: retried only after a pause.
  std::map<std::int64_t, std::uint32_t> failedOpenings_;
};

// How long a files request waits for another's build of the same answer.
inline constexpr int kFilesBuildWaitSeconds = 20;
// Pause before a failed register-file opening is tried again.
inline constexpr std::uint32_t kFileRetryPauseMs = 15000;
// The force-refresh period after the first refresh answer.
inline constexpr std::uint32_t kForceRefreshMs = 120000;
// Idle time after which the update pull pauses.
inline constexpr std::int64_t kIdlePauseSeconds = 3600;
// Descriptors a document needs free before it is started.
inline constexpr std::size_t kDocumentDescriptors = 64;
// Age after which generated documents go.
inline constexpr int kWebCacheMaxAgeSeconds = 60;
// Bound of the generated documents kept at once.
inline constexpr std::uintmax_t kWebCacheMaxBytes = 64ull * 1024 * 1024;
// Interval of the web cache's sweep.
inline constexpr int kWebCacheSweepMs = 20000;
