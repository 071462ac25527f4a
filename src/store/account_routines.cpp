// Sign-in, account switch and connection test.
#include "store/account_routines.h"

#include <boost/json.hpp>

#include "client/password_hash.h"
#include "client/service_exchange.h"
#include "client/service_token.h"
#include "foundation/log.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/tolva_data_row.h"
#include "foundation/tolva_exception.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/columns_load_batch.h"
#include "store/result_table.h"
#include "store/service_client.h"
#include "store/table_catalogue.h"

namespace json = boost::json;

namespace {
// Signs users in and out, moves the store to another customer account and tests the connection.
// Requests to the service go through a TPooledCall, whose thread sits in the client's pool until
// the routine returns. Sign-in writes the answer into the shared state's User and then calls
// SyncAccount, as the other routines that change the user do. An account switch pauses the update
// thread, clears the old customer's schemas, sets up the new ones and then forces a pull; the
// order matters, because the pull request is built from the schemas, stamps and flags set before
// it.
constexpr int kCallTimeoutMs = 30000;
constexpr int kTestTimeoutMs = kConnectionTestTimeoutMs;
constexpr int kAccountPullMs = 1000000;

// A one-off call in the pool for the life of this object.
class TPooledCall {
 public:
  TPooledCall(TServiceClient& client, TServiceEndpoint endpoint, int timeoutMs, const QObject* owner,
              const std::string& name)
      : pool_(client.Pool()) {
    // The raw pointer is taken before the move: the pool owns the thread from then on and this
    // object only borrows it.
    auto thread = client.NewStaticThread(endpoint, timeoutMs);
    thread_ = thread.get();
    pool_.Add(std::move(thread), owner, name);
  }
  // Runs on each way out of a routine, early returns included, so a failed call leaves no thread
  // in the pool. Results have to be read from the call before this point.
  ~TPooledCall() { pool_.DeleteThread(thread_); }
  THTTPStaticThread& operator*() const { return *thread_; }
  THTTPStaticThread* operator->() const { return thread_; }

 private:
  TThreadPool& pool_;
  THTTPStaticThread* thread_;
};

// A missing member and one of another type both give an empty text; a number is not converted.
std::string TextMember(const json::object& o, std::string_view name) {
  const auto* v = o.if_contains(name);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Takes a number in the forms JSON may carry it: 12, 12.9 and "12" all give 12. Null, a boolean or
// unreadable text gives 0, so the caller cannot tell a bad value from a real 0.
std::int64_t NumberMember(const json::value& v) {
  if (v.is_int64()) return v.as_int64();
  if (v.is_uint64()) return static_cast<std::int64_t>(v.as_uint64());
  if (v.is_double()) return static_cast<std::int64_t>(v.as_double());
  std::int64_t n = 0;
  if (v.is_string() && TryTextToInt64(v.as_string(), n)) return n;
  return 0;
}
}  // namespace

namespace {
// The sign-in: Ok when the user is signed in, NoConnection when nothing
// answered, anything else for a refusal.
TServiceResult RequestSignIn(TServiceClient& client, const QObject* owner, const std::string& userName,
                              const std::string& typedPassword) {
  // Edge blanks are no part of a password: the user editor hashes the trimmed text too.
  const std::string password = TrimUTF8(typedPassword);
  // Tested after trimming, so a password of blanks alone ends here too, before a call is created
  // or the state is touched.
  if (password.empty()) return TServiceResult::Error;
  tState& state = client.AppState();
  TPooledCall call(client, TServiceEndpoint::Login, kCallTimeoutMs, owner, "Login");
  if (!call->ClientCreated()) return TServiceResult::NoConnection;
  // The typed password does not go into the token itself, just two hashes of its trimmed form. The
  // last argument names the purpose; RequestLostPassword uses another one with the same request.
  const std::string token = CreateAccessToken({{"lic", state.CustomerCode},
                                               {"user", userName},
                                               {"md5", PasswordMD5(password)},
                                               {"password", PasswordPBKDF2(password)}},
                                              kTokenMinutes, kTokenIssuer, "login");
  const std::string payload = json::serialize(json::object{{"value", token}});
  if (const TServiceResult sent = call->Request("login", payload, true); sent != TServiceResult::Ok) {
    // A service that is starting or overloaded has not refused anyone.
    return call->HTTPStatus() >= 500 ? TServiceResult::NoConnection : sent;
  }
  const TTolvaDataRow row(call->GetResult());
  // An invalid row or one that holds no JSON object leaves doc null. The user is first written
  // below this check, so a bad answer keeps the previous user in place.
  const json::object* doc = row.Valid ? row.Data.if_object() : nullptr;
  if (!doc) return TServiceResult::Error;

  TUser& user = state.User;
  user.Active = true;
  if (!TryTextToInt64(row.ID, user.Id)) user.Id = 0;
  user.UserName = TextMember(*doc, "username");
  user.Mail = TextMember(*doc, "mail");
  const auto* level = doc->if_contains("userlevel");
  // Rights are a 16-bit number, so higher bits are cut off: 65537 (0x10001) becomes 1. A missing
  // level gives 0.
  user.UserRights = TUserRights::FromNumber(static_cast<std::uint16_t>(level ? NumberMember(*level) & 0xFFFF : 0));
  // Cleared even when the answer has no company list, so that the previous user's companies cannot
  // stay behind and steer SelectDefaultCompany.
  user.Company.clear();
  if (const auto* firms = doc->if_contains("firmy"); firms && firms->is_array())
    for (const auto& f : firms->as_array()) user.Company.push_back(static_cast<std::int32_t>(NumberMember(f)));
  client.SyncAccount();
  // Needs user.Company filled in already, as the first entry decides the current company.
  SelectDefaultCompany(client.Registry());
  return TServiceResult::Ok;
}
}  // namespace

bool LoginUser(TServiceClient& client, const QObject* owner, const std::string& userName,
               const std::string& password) {
  return RequestSignIn(client, owner, userName, password) == TServiceResult::Ok;
}

bool RequestLostPassword(TServiceClient& client, const QObject* owner, const std::string& userName,
                         const std::string& mail) {
  TPooledCall call(client, TServiceEndpoint::Login, kCallTimeoutMs, owner, "LostPassword");
  // Differs from a sign-in by its claims and the "lostpassword" purpose; both are sent as the
  // "login" request.
  const std::string token = CreateAccessToken(
      {{"lic", client.AppState().CustomerCode}, {"user", userName}, {"mail", mail}}, kTokenMinutes,
      kTokenIssuer, "lostpassword");
  return call->Request("login", json::serialize(json::object{{"value", token}}), true) == TServiceResult::Ok;
}

// Builds on RequestSignIn, which stores the full rights the service granted, and then narrows them
// in the state. A null owner is passed, as no window stands behind this call.
TServiceSignIn LoginServiceUser(TServiceClient& client, const std::string& userName, const std::string& password) {
  if (userName.empty() || password.empty()) return TServiceSignIn::Refused;
  switch (RequestSignIn(client, nullptr, userName, password)) {
    case TServiceResult::Ok: break;
    case TServiceResult::NoConnection: return TServiceSignIn::Unreachable;
    default: return TServiceSignIn::Refused;
  }
  // Whatever the account may do elsewhere, the service only reads and reports.
  TUser& user = client.AppState().User;
  // Starts empty and gains a right only if the account has it, so nothing is granted here. An
  // account with login, report and admin rights keeps login and report.
  TUserRights kept;
  for (const TUserRight right : {TUserRight::urLogin, TUserRight::urReport})
    if (user.UserRights.Has(right)) kept.Include(right);
  user.UserRights = kept;
  // Without the login right the user is made inactive and the result is Refused, although the
  // service accepted the password.
  user.Active = kept.Has(TUserRight::urLogin);
  // A second call is needed, since RequestSignIn already synchronised the account with its full
  // rights.
  client.SyncAccount();
  return user.Active ? TServiceSignIn::SignedIn : TServiceSignIn::Refused;
}

// The current company in the state is left as it was; the next sign-in picks one again.
bool LogoutUser(TServiceClient& client) {
  TUser& user = client.AppState().User;
  user.Active = false;
  user.UserName.clear();
  user.Company.clear();
  user.UserRights = {};
  client.SyncAccount();
  return true;
}

// If the user has no company and the table is missing, gives no rows object or is empty, the
// current company stays unchanged.
void SelectDefaultCompany(TAllData& tables) {
  tState& state = tables.State();
  if (!state.User.Company.empty()) {
    state.SetCurrentCompany(state.User.Company.front());
    return;
  }
  TBasicData* companies = tables.GetObject(ldCompany);
  if (!companies) return;
  auto rows = companies->SelectIDs({}, {}, 0);
  if (!rows) return;
  std::vector<std::int64_t> ids;
  rows->GetIDs(ids);
  if (!ids.empty()) state.SetCurrentCompany(ids.front());
}

void ResetCustomerSchemas(TServiceClient& client) {
  TAllData& tables = client.Registry();
  // Walks the values and not the positions, because DropTable shifts the positions of the tables
  // behind the removed one.
  for (int value = 0; value < kLoadDataCount; ++value) {
    const auto ld = static_cast<LoadData>(value);
    TBasicData* table = tables.GetObject(ld);
    if (!table) continue;
    if (table->HasFlag(cfCustomerOnly)) {
      // The table pointer may be dangling after this call, hence the jump to the next value.
      tables.DropTable(ld);
      continue;
    }
    if (table->HasFlag(cfTwoSchemas) && !table->GetSchema(1).empty()) {
      table->DeleteOwnRows();
      // An empty schema in slot 1 keeps that slot out of UpdateRequestItems until SwitchAccount
      // sets a new one.
      table->SetSchema(1, std::string());
      // The stamp belonged to the old customer's rows. With "0" the next request no longer claims
      // to hold data up to that point.
      table->SetLastModifiedDate(1, "0");
    }
  }
  if (THTTPUpdateThread* update = client.UpdateThread()) update->SetTokenClaims(std::string());
}

void SwitchAccount(TServiceClient& client) {
  TAllData& tables = client.Registry();
  const std::string customer = tables.State().CustomerCode;
  THTTPUpdateThread* update = client.UpdateThread();
  // Remembered so that a thread which was already paused before the switch is not started by it.
  const bool wasActive = update && update->Active();
  // Paused before any table is dropped or given another schema, and resumed only after the new set
  // is complete.
  if (update) update->SetActive(false);
  client.SyncAccount();
  try {
    ResetCustomerSchemas(client);
    // The customer's tables read their columns' rows together.
    const TColumnsLoadBatch batch(tables);
    for (int value = 0; value < kLoadDataCount; ++value) {
      const auto ld = static_cast<LoadData>(value);
      const TCatalogueEntry& entry = tables.State().Catalogue[value];
      // Data-file tables come with their files.
      if ((entry.Flags & cfCustomerOnly) && !IsDataFileTable(value) && !IsAouList(value)) {
        // ResetCustomerSchemas dropped these tables, so they are registered anew. AddTable gives
        // ldNone when the catalogue has no table for the value.
        if (tables.AddTable(ld) != ldNone)
          if (TBasicData* t = tables.GetObject(ld)) {
            t->SetSchema(1, customer);
            // Added after the start's column refresh: without this its first list had no columns.
            t->RefreshColumnsInfo();
          }
        continue;
      }
      TBasicData* table = tables.GetObject(ld);
      if (table && table->HasFlag(cfTwoSchemas)) {
        table->SetSchema(1, customer);
        // MarkPulledTables passes over tables already marked as pulled. Clearing the mark makes it
        // visit this one again and give the new schema a stamp if it has none.
        table->SetPulled(false);
      }
    }
  } catch (const ETolvaException& e) {
    // The error is logged and not passed on, so that the steps below still run and the update
    // thread gets its former state back.
    TTolvaLog::Write(TLogLevel::Error, "SwitchAccount", e.what());
  }
  // Set before the thread resumes, so the first pull already carries the new customer's claims.
  if (update) update->SetTokenClaims(THTTPThread::ClaimsOf(customer));
  // UpdateRequestItems lists marked tables only; without this step the new customer's tables would
  // be missing from the forced pull.
  tables.MarkPulledTables();
  if (!update) return;
  update->SetActive(wasActive);
  // Waits up to 1,000,000 ms, about 16 minutes 40 seconds, since a whole customer account may have
  // to be loaded.
  update->ForceUpdate(true, kAccountPullMs);
}

std::string TestConnection(TServiceClient& client, const QObject* owner, TReport report) {
  TPooledCall call(client, TServiceEndpoint::Test, kTestTimeoutMs, owner, "TestConnection");
  // Silent makes no difference here: without a client the fixed answer is returned in both modes.
  if (!call->ClientCreated()) return kNoConnectionAnswer;
  call->SetConnectionTest(true);
  // The payload is the bare word, as the service expects it.
  if (call->Request("test", "test", true) == TServiceResult::Ok) return StripBrackets(call->GetResult());
  return report == TReport::Silent ? std::string() : std::string(kNoConnectionAnswer);
}

// Sends nothing itself but reads the status the update thread saw last. A 500 still counts as
// reachable; 503 or a missing update thread does not.
bool CheckConnection(TServiceClient& client, TReport report) {
  const THTTPUpdateThread* update = client.UpdateThread();
  if (update && update->HTTPStatus() != 503) return true;
  if (report == TReport::Show) ETolvaException(TError::Err_no_connection).ShowError();
  return false;
}

// Maps the table to the rights its editing asks for and leaves the decision to HasRight, without a
// message.
bool RequiredRights(const tState& state, LoadData ld) {
  TUserRights needed;
  switch (ld) {
    case ldCompany:
    case ldInfoMail:
      needed = {TUserRight::urAdmin};
      break;
    case ldFiles:
    case ldAddon:
      needed = {TUserRight::urFiles};
      break;
    case ldUser:
      needed = {TUserRight::urAdmUsers, TUserRight::urAdmin};
      break;
    case ldEccs: case ldProducer: case ldMSDS: case ldMSDSCategory: case ldSVHC: case ldMSDSTemplateData:
    case ldMSDSTemplateText: case ldColorsMSDS: case ldClassI: case ldMSDSMixture: case ldView:
    case ldStatusL: case ldUsage: case ldStorage: case ldDistributor: case ldCars: case ldReport:
    case ldECCSInfo: case ldAddonCategory: case ldAouPerson:
      needed = {TUserRight::urCiselnik};
      break;
    default:
      // A value not listed above is not editable for anyone, whatever the rights, unless it is one
      // of the Aou lists. A new editable table therefore needs a case here.
      if (!IsAouList(ld)) return false;
      needed = {TUserRight::urCiselnik};
  }
  return state.HasRight(needed, TReport::Silent);
}
