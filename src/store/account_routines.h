// Signing in and out, the account of the store, and the connection: the
// routines that call the service start a one-off call registered in the
// thread pool under the caller, wait for it and remove it again. Service
// errors are not raised here: the routines give false (or an empty text) and
// the caller shows its message.
//
// Threads: the main thread (or the service host's thread); waits keep
// handling events in the desktop program.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/call_modes.h"
#include "store/load_data.h"

class QObject;
class TAllData;
class TServiceClient;
class tState;

// True when the service accepted the user; the state's user is set then.
// An empty password or an answer without a user row changes nothing.
bool LoginUser(TServiceClient& client, const QObject* owner, const std::string& userName,
               const std::string& password);
// True when the service took the request to mail a new password.
bool RequestLostPassword(TServiceClient& client, const QObject* owner, const std::string& userName,
                         const std::string& mail);
// How the service user's sign-in ended: a service that did not answer is
// tried again later, a refusal needs another name or password.
enum class TServiceSignIn : std::uint8_t { SignedIn, Unreachable, Refused };
// Signs the service host in as its service user: the data service must
// accept the configured name and password first (none configured: Refused,
// nobody signed in); the state then keeps only the login and report rights.
TServiceSignIn LoginServiceUser(TServiceClient& client, const std::string& userName, const std::string& password);
// Signs the user out (Id and Mail stay); always true.
bool LogoutUser(TServiceClient& client);
// The user's first company, else the first row of the company table.
void SelectDefaultCompany(TAllData& tables);

// Drops the customer-only tables and the customer's rows of two-schema
// tables; the update pull carries no token afterwards.
void ResetCustomerSchemas(TServiceClient& client);
// Switches the store to the customer account of the state and pulls its
// schemas (forced pull, waited for).
void SwitchAccount(TServiceClient& client);

// The service's connection test: its answer object, {"http":"NA","db":"NA"}
// when nothing answered (empty instead when Silent and the request failed).
std::string TestConnection(TServiceClient& client, const QObject* owner, TReport report);
// The service counts as reachable while the update thread's last status is
// not 503; otherwise Err_no_connection is shown unless Silent.
bool CheckConnection(TServiceClient& client, TReport report);
// True when the signed-in user may edit the table.
bool RequiredRights(const tState& state, LoadData ld);

// Deleting the snapshot: true when the file "cache" of the cache folder is
// gone (nothing else happens; the program then ends without a new one).
// Otherwise empties the service tables (only the per-language ones when
// asked) with the pull paused, resets their stamps and, when every table is
// empty, pulls them again (forced pull, waited for); false when a table
// could not be emptied.
enum class TResetTables { Pulled, PerLanguageOnly };
enum class TSnapshotReset { Keep, Delete };
bool ResetData(TServiceClient& client, TResetTables tables, TSnapshotReset snapshot);

// True when the language (code "n" of the language table) offers the
// feature: its feature field is 1.
bool IsKnownLanguage(TAllData& tables, const std::string& language, const std::string& feature);
// The same test; when it fails and not Silent, Err_lang_module is shown
// with the language code.
bool RequireLanguage(TAllData& tables, QObject* owner, const std::string& feature, const std::string& language,
                     TReport report);

// The answer to a connection test that reached nothing.
inline constexpr const char* kNoConnectionAnswer = R"({"http":"NA","db":"NA"})";
