// The work the program leaves to the data service, one routine per
// operation: importing rows into a register file, the notification package,
// finding and searching records in register files, translating a word, the
// company register, classifying a mixture, a substance dossier and transport
// data. Each starts a call registered in the thread pool under its owner and
// either waits for the answer (giving an empty text, false or nothing when it
// failed) or lets the result reach a window as WM_USER+6.
//
// Threads: the main thread (or the service host's); waits keep handling events.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/update_record.h"
#include "platform/window_messages.h"

class QObject;
class TBasicData;
class TServiceClient;
class TSQLTolvaTableDB;
class tState;

// Starts the import of rows (a JSON array text) into a register file and
// returns at once; the form's window receives the progress messages.
void ImportTable(TServiceClient& client, const QObject* form, const TWindowHandle& formWindow,
                 const std::string& fileName, const std::string& account, TFillStart start,
                 const std::string& rows);
// Whether a package carries the products' files.
enum class TPackageFiles { Without, Attached };
// The notification XML of the selected items (their row identifiers) of
// the current register file; empty when nothing was selected or the call failed.
// The "chlap" request's data: account, company, whether files are attached,
// the current register file and the row identifiers as texts.
std::string CHESPackagePayload(const tState& state, const std::vector<std::int64_t>& rowIds, TPackageFiles files);
std::string SendCHESPackage(TServiceClient& client, const QObject* owner, const TSQLTolvaTableDB& items,
                            TPackageFiles files);
// The register files holding a record. Nothing is asked without an account.
// With a result window the answer arrives there; otherwise it is returned.
std::string FindInFiles(TServiceClient& client, const QObject* owner, const std::string& column,
                        const std::string& account, const TWindowHandle& resultWindow, int limit,
                        std::int64_t recordId);
// Fills the working table with the records whose column holds the value;
// true when it holds at least one row afterwards.
bool SearchFiles(TServiceClient& client, const QObject* owner, const std::string& column,
                 const std::string& value, const std::vector<std::string>& forbiddenFiles, int kind);
// The translation of a text; with a result window it arrives there.
std::string TranslateText(TServiceClient& client, const QObject* owner, const std::string& text,
                          const std::string& captionSuffix, const TWindowHandle& resultWindow,
                          const std::string& target, const std::string& source);
// The company of a number in the company register (its JSON object text);
// empty when not found, or when the answer goes to a result window.
std::string LookupCompanyRegistry(TServiceClient& client, const QObject* owner, const void* resultTarget,
                                  const std::string& companyNumber, const TWindowHandle& resultWindow);
// The geocoding of an address ("gps"): the answer object's text, waited for;
// empty when the request failed. Nothing is sent for an empty address.
std::string GeocodeAddress(TServiceClient& client, const QObject* owner, const std::string& address);
// Classification of a mixture; the result reaches the window. Nothing for an
// empty document ("", "{}" or "[]"). The request's pool identity (its messages
// carry it); 0 when nothing was asked.
std::int32_t RequestClassification(TServiceClient& client, const QObject* owner, const void* resultTarget,
                           const std::string& requestDocument, const TWindowHandle& resultWindow);
// Forced asks the source again and waits longer for it.
enum class TDossierFetch { Normal, Forced };
// A substance's dossier; the result reaches the window. Nothing without an identifier.
void RequestDossier(TServiceClient& client, const QObject* owner, const std::string& url,
                    const TWindowHandle& resultWindow, int ghs, TDossierFetch fetch, std::int64_t substanceId);
// The transport data of identifiers joined by "," (the answer's "result" as
// JSON text); empty without identifiers ("" or "0") or when the call failed.
std::string RequestADRInfo(TServiceClient& client, const QObject* owner, const std::string& ids,
                           const std::string& language);
// The same, telling a failed call (nothing) from an answer without data ("[]").
std::optional<std::string> TryRequestADRInfo(TServiceClient& client, const QObject* owner, const std::string& ids,
                                             const std::string& language);
// The transport data of an item's "adr"; "" without a request when it has none ("", "0").
std::optional<std::string> ItemADRData(TServiceClient& client, const QObject* owner, const std::string& language,
                                       TBasicData& items, std::int64_t itemID);
// The transport data of ids, or without ids of the "adr" values of the rows of
// fileTable whose IDs stand in the "ID" column of rows, joined by ",".
std::optional<std::string> ADRDataForIDs(TServiceClient& client, const QObject* owner, const TSQLTolvaTableDB* rows,
                                         TBasicData* fileTable, const std::string& language, const std::string& ids);

// One item copied or moved into a register file of the customer ("copyitem").
struct TCopyItemRequest {
  bool move = false;
  std::int64_t id = -1;
  std::string schema;  // the customer schema of both files
  std::string source;  // service-side table names
  std::string target;
  bool addAou = false;
  bool useAou = false;
};
// The request body, members in the service's order.
std::string CopyItemRequestText(const TCopyItemRequest& request);
// Sends the request, merges the new row into the store and gives its
// answer text (the target's table answer). Throws ETolvaException:
// Err_no_connection when the service is unreachable or busy (503), else
// Err_connection_server naming the source table and the request.
std::string CopyItem(TServiceClient& client, const QObject* owner, const TCopyItemRequest& request,
                     const std::string& sourceTitle);
