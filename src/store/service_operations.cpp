// The service operations over one-off and pending calls.
#include "store/service_operations.h"

#include <boost/json.hpp>

#include "foundation/log.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/service_client.h"
#include "store/table_data.h"
#include "store/table_catalogue.h"

namespace json = boost::json;

namespace {
// Each operation builds a request text, puts a call object into the client's thread pool through
// TPoolEntry, runs it and reads the answer from that same object. Waiting routines copy the answer
// into a string before the entry leaves scope and removes the call; routines that answer a window
// call Keep, so the call outlives them. Static threads make one request with the timeout below,
// while pending threads take a number of polls and a pause between them. Failures mostly come back
// as empty values; CopyItem turns them into exceptions.
constexpr int kCallTimeoutMs = 30000;

// A call kept in the pool while this object lives (waiting routines), or left
// there for its owner to remove (calls answering a window).
template <typename Thread>
class TPoolEntry {
 public:
  // The raw pointer is taken in the initialiser list, before the body moves the unique_ptr into
  // the pool; after the move it would be null.
  TPoolEntry(TServiceClient& client, std::unique_ptr<Thread> thread, const QObject* owner, const char* name)
      : pool_(client.Pool()), thread_(thread.get()) {
    pool_.Add(std::move(thread), owner, name);
  }
  // Covers early returns and exceptions too, so a waiting routine needs no clean-up of its own.
  ~TPoolEntry() {
    if (remove_) pool_.DeleteThread(thread_);
  }
  // Only clears the flag: the pool has owned the thread since the constructor, so nothing is
  // handed over here.
  void Keep() { remove_ = false; }
  Thread* operator->() const { return thread_; }
  Thread& operator*() const { return *thread_; }

 private:
  TThreadPool& pool_;
  // Not owned; the pool holds the thread and deletes it.
  Thread* thread_;
  bool remove_ = true;
};

// The thread type follows from the unique_ptr, so the routines below need not name it for static
// or pending threads.
template <typename Thread>
TPoolEntry(TServiceClient&, std::unique_ptr<Thread>, const QObject*, const char*) -> TPoolEntry<Thread>;

// Compares the exact text without parsing it: "{}" counts as empty, "{ }" with a space does not.
bool EmptyDocument(const std::string& text) { return text.empty() || text == "{}" || text == "[]"; }
}  // namespace

void ImportTable(TServiceClient& client, const QObject* form, const TWindowHandle& formWindow,
                 const std::string& fileName, const std::string& account, TFillStart start,
                 const std::string& rows) {
  TPoolEntry call(client, client.NewStaticThread(TServiceEndpoint::Db, kCallTimeoutMs), form, "tableimport");
  // Set before Request, which starts the work and returns without waiting.
  call->SetProgressWindow(formWindow);
  // The rows travel as one JSON string, with their quotes escaped, not as a nested array. The
  // "empty" flag is the text "1" or "0", unlike the numeric flags of the package and copy
  // requests.
  const json::object payload{{"table", fileName}, {"lic", account}, {"empty", start == TFillStart::Empty ? "1" : "0"}, {"data", rows}};
  call->Request("tableimport", json::serialize(payload), false);
  call.Keep();  // the form's closing removes it
}

std::string CHESPackagePayload(const tState& state, const std::vector<std::int64_t>& rowIds, TPackageFiles files) {
  json::array ids;
  // Identifiers become texts: 5 and 12 are sent as ["5","12"].
  for (std::int64_t id : rowIds) ids.emplace_back(std::to_string(id));
  const json::object payload{{"lic", state.CustomerCode},
                             {"company", state.CurrentCompany},
                             {"addfile", files == TPackageFiles::Attached ? 1 : 0},
                             {"file", state.CurrentFile ? state.CurrentFile->ServiceName() : std::string()},
                             {"ids", ids}};
  return json::serialize(payload);
}

// An empty selection returns before a call is created. A failed request gives the same empty text,
// so the caller can't tell the two apart from the result.
std::string SendCHESPackage(TServiceClient& client, const QObject* owner, const TSQLTolvaTableDB& items,
                            TPackageFiles files) {
  if (items.RowCount() == 0) return {};
  std::vector<std::int64_t> rowIds;
  items.GetIDs(rowIds);
  TPoolEntry call(client, client.NewStaticThread(TServiceEndpoint::Script, kCallTimeoutMs), owner, "chlap");
  if (call->Request("chlap", CHESPackagePayload(client.AppState(), rowIds, files), true) != TServiceResult::Ok)
    return {};
  return GetResultValue(*call, "result");
}

std::string FindInFiles(TServiceClient& client, const QObject* owner, const std::string& column,
                        const std::string& account, const TWindowHandle& resultWindow, int limit,
                        std::int64_t recordId) {
  if (account.empty()) return {};
  const bool shared = account == kMainSchema;
  // The pause and the number of polls together bound the wait: "items" in the shared schema gets
  // 50 polls of 1000 ms, about 50 seconds; another column in a customer's schema gets 25 of 350
  // ms, about 9 seconds.
  const int pollMs = shared ? 1000 : 350;
  const int polls = column == "items" ? 50 : 25;
  TPoolEntry call(client, client.NewPendingThread(polls, pollMs, resultWindow), owner, "findinfiles");
  call->SetResultCaption("findinfiles");
  // The template of the payload takes its values as they stand.
  const std::string payload = "{\"column\":\"" + column + "\",\"id\":\"" + std::to_string(recordId) +
                              "\",\"lic\":\"" + (shared ? std::string("-1") : account) +
                              "\",\"limit\":" + std::to_string(limit) + "}";
  if (json::serialize(json::parse(payload)) != payload) return {};  // a column that breaks the object
  call->Run("findinfiles", payload);
  // With a window the routine leaves without looking at the state; the empty text then means
  // "answered elsewhere", not "nothing found".
  if (!resultWindow.IsNull()) {
    call.Keep();
    return {};
  }
  return call->State() == TServiceResult::Ok ? GetResultValue(*call, "result") : std::string();
}

// The hits land in the shared ldTemp table, so the next user of that table overwrites them. When
// the request fails, the routine returns before emptying it and the earlier rows stay.
bool SearchFiles(TServiceClient& client, const QObject* owner, const std::string& column, const std::string& value,
                 const std::vector<std::string>& forbiddenFiles, int kind) {
  json::array forbidden;
  for (const auto& f : forbiddenFiles) forbidden.emplace_back(f);
  const json::object payload{{"column", column}, {"value", value}, {"fbdfiles", forbidden},
                             {"lic", client.AppState().CustomerCode}, {"typ", 1}, {"styp", kind}};
  TPoolEntry call(client, client.NewStaticThread(TServiceEndpoint::Db, kCallTimeoutMs), owner, "searchfiles");
  if (call->Request("searchfiles", json::serialize(payload), true) != TServiceResult::Ok) return false;
  TBasicData* temp = client.Registry().GetObject(ldTemp);
  if (!temp) return false;
  // Emptied before the answer is loaded, so rows of an earlier search can't make the count below
  // positive.
  temp->EmptyTable();
  call->ResultToTemp(ldTemp);
  return temp->Count() > 0;
}

std::string TranslateText(TServiceClient& client, const QObject* owner, const std::string& text,
                          const std::string& captionSuffix, const TWindowHandle& resultWindow,
                          const std::string& target, const std::string& source) {
  // 100000 polls of 300 ms are more than eight hours: in practice the call goes on until the
  // service answers or the call is removed.
  TPoolEntry call(client, client.NewPendingThread(100000, 300, resultWindow), owner, "translate");
  call->SetResultCaption("translate" + captionSuffix);
  call->Run("translate", json::serialize(json::object{{"word", text}, {"src", source}, {"target", target}}));
  if (!resultWindow.IsNull()) {
    call.Keep();
    return {};
  }
  return call->State() == TServiceResult::Ok ? GetResultValue(*call, "result") : std::string();
}

std::string LookupCompanyRegistry(TServiceClient& client, const QObject* owner, const void* resultTarget,
                                  const std::string& companyNumber, const TWindowHandle& resultWindow) {
  // At most 20 polls of 700 ms, about 14 seconds.
  TPoolEntry call(client, client.NewPendingThread(20, 700, resultWindow), owner, "ares");
  call->SetResultCaption("ares");
  call->SetResultTarget(resultTarget);
  call->Run("ares", json::serialize(json::object{{"ico", companyNumber}}));
  if (!resultWindow.IsNull()) {
    call.Keep();
    return {};
  }
  // Gives the whole answer text, where FindInFiles and TranslateText pick out its "result" member.
  return call->State() == TServiceResult::Ok ? call->GetResult() : std::string();
}

// Passes no result window, so the answer is waited for here and the entry removes the call on
// return.
std::string GeocodeAddress(TServiceClient& client, const QObject* owner, const std::string& address) {
  if (address.empty()) return {};
  // A minute at most: the user waits for it.
  TPoolEntry call(client, client.NewPendingThread(60, 1000, {}), owner, "gps");
  call->SetResultCaption("gps");
  call->Run("gps", json::serialize(json::object{{"address", address}}));
  return call->State() == TServiceResult::Ok ? call->GetResult() : std::string();
}

// The document is sent as given, without being parsed or rebuilt. The call is kept whether or not
// a window was named, since the answer is never read here.
std::int32_t RequestClassification(TServiceClient& client, const QObject* owner, const void* resultTarget,
                                   const std::string& requestDocument, const TWindowHandle& resultWindow) {
  if (EmptyDocument(requestDocument)) return 0;
  TPoolEntry call(client, client.NewPendingThread(100000, 1000, resultWindow), owner, "classification");
  call->SetResultCaption("classification");
  call->SetResultTarget(resultTarget);
  call->Run("classification", requestDocument);
  call.Keep();
  return call->PoolId();
}

void RequestDossier(TServiceClient& client, const QObject* owner, const std::string& url,
                    const TWindowHandle& resultWindow, int ghs, TDossierFetch fetch, std::int64_t substanceId) {
  if (substanceId <= 0) return;
  // A forced fetch polls every 3 seconds instead of every second; with the same number of polls it
  // may also last three times as long.
  TPoolEntry call(client, client.NewPendingThread(100000, fetch == TDossierFetch::Forced ? 3000 : 1000, resultWindow), owner, "dossier");
  call->SetResultCaption("dossier");
  call->Run("dossier", json::serialize(json::object{{"id", substanceId}, {"url", url}, {"force", fetch == TDossierFetch::Forced ? 1 : 0},
                                                    {"ghs", ghs}}));
  call.Keep();
}

std::string RequestADRInfo(TServiceClient& client, const QObject* owner, const std::string& ids,
                           const std::string& language) {
  return TryRequestADRInfo(client, owner, ids, language).value_or(std::string());
}

// There are three outcomes: an empty text when no request was made, nothing when the request
// failed, otherwise the "result" member. Callers that must not store a failure as "no data" need
// this form.
std::optional<std::string> TryRequestADRInfo(TServiceClient& client, const QObject* owner, const std::string& ids,
                                             const std::string& language) {
  if (ids.empty() || ids == "0") return std::string();
  // Identifiers go in bare: only numbers and commas.
  if (ids.find_first_not_of("0123456789,") != std::string::npos) return std::string();
  TPoolEntry call(client, client.NewStaticThread(TServiceEndpoint::Script, kCallTimeoutMs), owner, "adrinfo");
  if (call->Request("adrinfo", ids, true, {}, language) != TServiceResult::Ok) {
    TTolvaLog::Write(TLogLevel::Warning, "adrinfo", "transport data of " + ids + " not fetched");
    return std::nullopt;
  }
  return GetResultValue(*call, "result");
}

// Looks up the item's "adr" cell and asks for those identifiers. A missing row is treated like an
// empty cell.
std::optional<std::string> ItemADRData(TServiceClient& client, const QObject* owner, const std::string& language,
                                       TBasicData& items, std::int64_t itemID) {
  auto row = items.SelectByID({"adr"}, 0, itemID);
  std::string adr = row && row->HasData() ? std::string(row->GetU(1, 0)) : std::string();
  // Brackets go before the test for emptiness, so "[12,7]" asks for "12,7", while "[]" and "[0]"
  // end without a request.
  if (adr.size() >= 2 && adr.front() == '[' && adr.back() == ']') adr = adr.substr(1, adr.size() - 2);
  if (adr.empty() || adr == "0") return std::string();
  return TryRequestADRInfo(client, owner, adr, language);
}

// Given ids win and the tables are not touched. Otherwise cells "[5]", "0" and "[7,8]" give
// "5,7,8"; repeated identifiers are kept. When no row contributes, the joined text is empty and
// TryRequestADRInfo answers "" without a request.
std::optional<std::string> ADRDataForIDs(TServiceClient& client, const QObject* owner, const TSQLTolvaTableDB* rows,
                                         TBasicData* fileTable, const std::string& language, const std::string& ids) {
  if (!ids.empty()) return TryRequestADRInfo(client, owner, ids, language);
  if (!rows || !fileTable) return std::string();
  const int idColumn = rows->FieldIndex("ID");
  if (idColumn < 0) return std::string();
  std::string joined;
  // Data rows count from 1, columns from 0.
  for (int r = 1; r <= rows->RowCount(); ++r) {
    std::int64_t id = 0;
    // A row whose ID isn't a number is skipped, not treated as an error.
    if (!TryTextToInt64(rows->GetU(r, idColumn), id)) continue;
    auto adr = fileTable->SelectByID({"adr"}, 0, id);
    std::string value = adr && adr->HasData() ? std::string(adr->GetU(1, 0)) : std::string();
    if (value.size() >= 2 && value.front() == '[' && value.back() == ']') value = value.substr(1, value.size() - 2);
    if (value.empty() || value == "0") continue;
    if (!joined.empty()) joined += ',';
    joined += value;
  }
  return TryRequestADRInfo(client, owner, joined, language);
}

std::string CopyItemRequestText(const TCopyItemRequest& request) {
  // The object keeps its members in order of insertion, so the order of these statements is the
  // order in the sent text. "ss" and "ts" both take the one schema.
  json::object body;
  body["operation"] = request.move ? "move" : "copy";
  body["id"] = request.id;
  body["ss"] = request.schema;
  body["source"] = request.source;
  body["ts"] = request.schema;
  body["target"] = request.target;
  body["addaou"] = request.addAou ? 1 : 0;
  body["useaou"] = request.useAou ? 1 : 0;
  return json::serialize(body);
}

std::string CopyItem(TServiceClient& client, const QObject* owner, const TCopyItemRequest& request,
                     const std::string& sourceTitle) {
  // Built once, so the exception below quotes exactly the text that was sent.
  const std::string text = CopyItemRequestText(request);
  TPoolEntry call(client, client.NewStaticThread(TServiceEndpoint::Db, kCallTimeoutMs), owner, "copyitem");
  const TServiceResult state = call->Request("copyitem", text, true);
  if (state != TServiceResult::Ok) {
    // Read while the call still exists; throwing destroys the entry, which removes the call from
    // the pool.
    const int status = call->HTTPStatus();
    // A 503 answer is reported like a missing connection, though the service did reply.
    if (status == 503 || state == TServiceResult::NoConnection) throw ETolvaException(TError::Err_no_connection);
    throw ETolvaException(TError::Err_connection_server,
                          {"TCopyFrm.Copy", "table: " + request.source + " " + sourceTitle, text});
  }
  // Copied out before the result is applied, so the caller gets the answer as received.
  const std::string answer = call->GetResult();
  call->ApplyResult(0);
  return answer;
}
