// The store's side of the service client.
#include "store/service_client.h"

#include "client/curl_transport.h"
#include "client/exchange_setup.h"
#include "client/request_envelope.h"
#include "client/table_answer.h"
#include "foundation/log.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/table_catalogue.h"
#include "store/visual_data.h"

namespace {
// Used by StartUpdateThread when the caller passes zero or a negative interval.
constexpr int kDefaultSpinSeconds = 10;
constexpr int kPullTimeoutMs = 30000;
// In milliseconds: 1,000,000 ms is 1000 seconds, against the 30 seconds of kPullTimeoutMs. The
// forced pull hook passes it to ForceUpdate.
constexpr int kDefinitionsPullMs = 1000000;
}  // namespace

// An empty transport factory is replaced by the curl one. The installed fetcher captures this
// object, so the registry must not call it after the client is gone; the destructor takes it out
// again.
TServiceClient::TServiceClient(TAllData& tables, TServiceConnection connection, TTransportFactory transports)
    : tables_(tables),
      transports_(transports ? std::move(transports) : CurlTransportFactory()),
      connection_(std::move(connection)) {
  // The account is copied before the fetcher hook is set, so that the first request made through
  // the hook already carries user, rights, customer code and language.
  SyncAccount();
  tables_.SetServiceFetcher([this](const std::string& function, const std::string& payload,
                                   const std::string& language) { return FetchRows(function, payload, language); });
}

// The order matters. The hooks go first because they capture this object, so the registry can
// start nothing new through them. The pool owns the update thread, so the plain pointer is cleared
// before the pool destroys it. Clearing the pool here in the body, not in the member destructors,
// means that the lock, account and connection still exist while the threads end.
TServiceClient::~TServiceClient() {
  tables_.SetServiceFetcher(nullptr);
  tables_.SetForcedPull(nullptr);
  updateThread_ = nullptr;
  pool_.Clear();
}

tState& TServiceClient::AppState() const { return tables_.State(); }

// The four values change under one lock, so CallerFields cannot read the user of one account with
// the customer code of another. The lock guards only these copies, not the application state they
// are read from.
void TServiceClient::SyncAccount() {
  const tState& state = tables_.State();
  std::lock_guard lock(connectionLock_);
  userName_ = state.User.UserName;
  rights_ = UserRightsToNumber(state.User.UserRights);
  customerCode_ = state.CustomerCode;
  language_ = state.GetLanguage();
}

// Once a thread is running, a further call returns true and changes nothing: the new interval and
// progress window are ignored.
bool TServiceClient::StartUpdateThread(int spinSeconds, const TWindowHandle& progressWindow) {
  if (updateThread_) return true;
  auto thread = std::make_unique<THTTPUpdateThread>(*this, 10000, kPullTimeoutMs);
  // On failure the local unique_ptr destroys the thread, and updateThread_ stays null, so a later
  // call can try again.
  if (!thread->ClientCreated()) {
    TTolvaLog::Write(TLogLevel::Warning, "TServiceClient", "UpdThread not Initialized");
    return false;
  }
  thread->SetPumpMessages(pumpMessages_);
  thread->SetInterval(spinSeconds > 0 ? spinSeconds : kDefaultSpinSeconds);
  if (!progressWindow.IsNull()) thread->SetProgressWindow(progressWindow);
  // The plain pointer is taken before the move, since the local unique_ptr is empty after it and
  // the pool is the owner.
  updateThread_ = thread.get();
  pool_.Add(std::move(thread), nullptr, "THTTPUpdateThread");
  // Set only after a successful start. The hook reads updateThread_ at the time of the call
  // instead of capturing the pointer, so it does nothing once the member has been cleared.
  tables_.SetForcedPull([this] {
    if (updateThread_) updateThread_->ForceUpdate(true, kDefinitionsPullMs);
  });
  return true;
}

void TServiceClient::SetConnection(const TServiceConnection& connection) {
  std::lock_guard lock(connectionLock_);
  connection_ = connection;
}

// The caller owns the returned thread. The destructor's pool clearing does not reach it unless the
// caller adds it to the pool, so it has to be finished with before this client goes.
std::unique_ptr<THTTPStaticThread> TServiceClient::NewStaticThread(TServiceEndpoint endpoint, int timeoutMs) {
  auto thread = std::make_unique<THTTPStaticThread>(*this, 0, timeoutMs, static_cast<int>(endpoint));
  thread->SetPumpMessages(pumpMessages_);
  return thread;
}

std::unique_ptr<THTTPPendingThread> TServiceClient::NewPendingThread(int pollCount, int pollMs,
                                                                     const TWindowHandle& resultWindow,
                                                                     TServiceEndpoint endpoint) {
  auto thread =
      std::make_unique<THTTPPendingThread>(*this, pollCount, pollMs, static_cast<int>(endpoint), resultWindow);
  thread->SetPumpMessages(pumpMessages_);
  return thread;
}

// Builds the text in steps: the envelope for the function, then the payload put into it, then the
// upload list if there is one. The address and the customer's claims are set last.
TServiceExchange TServiceClient::NewExchange(TServiceEndpoint endpoint, const std::string& function,
                                             const std::string& payload, const std::string& uploads) const {
  TServiceExchange x;
  x.className = "THTTPStaticThread";
  x.endpoint = static_cast<int>(endpoint);
  x.functionName = function;
  // The empty language makes CallerFields use the synchronized account language.
  x.requestText = InsertPayload(BuildRequest(function, std::string(), 1), payload);
  if (!uploads.empty()) x.requestText = AppendUpload(x.requestText, uploads);
  AddressExchange(x, *this, THTTPThread::ClaimsOf(CustomerCode()));
  return x;
}

// Blocks the calling thread until the answer is there. Any result other than Ok gives nullopt,
// which keeps a failed call apart from a successful one without rows, whose result is "[]" when
// the answer has no tables.
std::optional<std::string> TServiceClient::FetchRows(const std::string& function, const std::string& payload,
                                                     const std::string& language) {
  auto thread = NewStaticThread(TServiceEndpoint::Db);
  if (thread->Request(function, payload, true, {}, language) != TServiceResult::Ok) return std::nullopt;
  const std::string answer = thread->GetResult();
  const auto parts = SplitTableAnswer(answer);
  // A single table's rows are returned unchanged, without the merging below.
  if (parts.size() == 1) return std::string(parts[0].rows);
  // Several tables (or none): their rows as one list.
  std::string rows = "[";
  // Each part is taken to be a bracketed list, whose first and last characters are cut off before
  // joining. For example [{"a":1}], [] and [{"a":2}] become [{"a":1},{"a":2}].
  for (const auto& part : parts) {
    const std::string_view inner = part.rows.substr(1, part.rows.size() - 2);
    // A blank list is skipped, as it would otherwise leave a stray comma in the joined array.
    if (inner.find_first_not_of(" \t\r\n") == std::string_view::npos) continue;
    // A size above 1 means that something already follows the opening bracket, so a separator is
    // needed.
    if (rows.size() > 1) rows += ',';
    rows += inner;
  }
  return rows + "]";
}

// ---- IServiceTables ----

TEnvelopeFields TServiceClient::CallerFields(const std::string& language, int log) const {
  TEnvelopeFields fields;
  {
    // The lock covers only the copying, so it is free again before the registry builds the
    // request. It is not recursive: a method that calls CallerFields must not hold it.
    std::lock_guard lock(connectionLock_);
    fields.user = userName_;
    fields.rights = rights_;
    fields.lic = customerCode_;
    fields.lang = language.empty() ? language_ : language;
  }
  fields.log = log;
  return fields;
}

std::string TServiceClient::BuildRequest(const std::string& function, const std::string& language,
                                         int log) const {
  TEnvelopeFields fields = CallerFields(language, log);
  fields.function = function;
  return tables_.BuildRequestAs(std::move(fields));
}

std::string TServiceClient::BuildUpdateRequest(const std::string& language, int log) const {
  TEnvelopeFields fields = CallerFields(language, log);
  // The customer's schemas are pulled once a user is signed in.
  const TPulledSchemas schemas = fields.user.empty() ? TPulledSchemas::MainOnly : TPulledSchemas::All;
  // The schemas are chosen before this line because the fields, with the user name that decides
  // them, are moved away here.
  return tables_.BuildUpdateRequest(std::move(fields), schemas);
}

std::string TServiceClient::Language() const {
  std::lock_guard lock(connectionLock_);
  return language_;
}

std::string TServiceClient::CustomerCode() const {
  std::lock_guard lock(connectionLock_);
  return customerCode_;
}

std::string TServiceClient::UserName() const {
  std::lock_guard lock(connectionLock_);
  return userName_;
}

// Returns a copy, so a thread keeps a consistent set of values even if SetConnection replaces them
// meanwhile.
TServiceConnection TServiceClient::Connection() const {
  std::lock_guard lock(connectionLock_);
  return connection_;
}

void TServiceClient::SetServerTime(std::int64_t time) { tables_.State().SetServerTime(time); }

// The target table, when given, takes the place of the table name from the answer. An unknown
// table leaves found false, and its rows are not applied.
TAppliedTable TServiceClient::ApplyTable(std::string_view rows, const std::string& schema,
                                         const std::string& tableName, const std::string& targetTable) {
  TAppliedTable applied;
  TBasicData* table = tables_.GetObject(std::string_view(targetTable.empty() ? tableName : targetTable));
  if (!table) return applied;
  applied.found = true;
  applied.loadData = table->GetLoadData();
  applied.name = table->TableName();
  // The status bar names the table as the user knows it; a table without
  // column definitions yet keeps its service name.
  applied.title = GetColumnsTitle(table->ColumnsInfo());
  if (applied.title.empty()) applied.title = table->ServiceName();
  applied.announceRows = table->HasFlag(cfRowMessages);
  if (table->HasFlag(cfSnapshot)) tables_.Modified = true;
  // An empty table gets the plain first load.
  const bool holdsRows = table->Count() > 0;
  std::int64_t highest = 0;
  // Whether the table held rows is read before this call, because the merge itself fills the
  // table. It also collects the updates and the highest mark for the caller.
  table->MergeRows(rows, highest, applied.updates, holdsRows ? TMergeMode::Update : TMergeMode::Insert);
  // The mark is kept per schema. When the merge reports none (0), the earlier mark stays, so it is
  // not reset by an answer without rows to count.
  if (!table->HasFlag(cfLocal) && highest > 0) table->SetLastModifiedDateS(schema, std::to_string(highest));
  return applied;
}

void TServiceClient::SynchronizeGrids(int loadData, TUpdateRecordArray& updates) {
  // The cast gives null both for an unknown table and for one that is not a TVisualData, so one
  // test covers the two cases.
  auto* visual = dynamic_cast<TVisualData*>(tables_.GetObject(static_cast<LoadData>(loadData)));
  if (!visual || visual->WrapCount() == 0) return;
  visual->SynchronizeGrids(updates);
}

void TServiceClient::EmptyTable(int loadData) {
  if (TBasicData* table = tables_.GetObject(static_cast<LoadData>(loadData))) table->EmptyTable();
}

// An unknown table number gives an empty name.
std::string TServiceClient::TableNameOf(int loadData) const {
  TBasicData* table = tables_.GetObject(static_cast<LoadData>(loadData));
  return table ? table->ServiceName() : std::string();
}
