// What every function handler of the service gets: the service, the parsed
// envelope and the checked caller; and the refusals handlers raise.
#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <stdexcept>
#include <string>

#include "client/request_envelope.h"
#include "client/service_result.h"
#include "data_service.h"
#include "foundation/text_editing.h"
#include "user_access.h"

// The caller as the service has checked it.
struct TCaller {
  bool hasToken = false;  // a valid bearer token came with the request
  std::string lic;        // customer code (checked to exist when hasToken)
  std::string user;
  std::int64_t userID = 0;
  TUserAccess access;     // from the service's user table, never from "ur"
};

// Whose an asynchronous operation is: one caller's results are never
// crowded out by another user's calls.
inline std::string OperationOwner(const TCaller& caller) {
  return caller.lic + "/" + LowerUTF8(caller.user);
}

struct TServiceCall {
  TDataService& service;
  const TServiceRequest& request;
  const TParsedEnvelope& envelope;
  const TCaller& caller;
};

// A refused request: HTTP status and a clear text for the "Error" answer.
class TRefusal : public std::runtime_error {
 public:
  TRefusal(int status, const std::string& text) : std::runtime_error(text), status_(status) {}
  int Status() const { return status_; }

 private:
  int status_;
};

// Rights bits of the user table's "userlevel".
inline constexpr std::int64_t kRightEdit = 1 << 1;
inline constexpr std::int64_t kRightCiselnik = 1 << 3;
inline constexpr std::int64_t kRightFiles = 1 << 4;
inline constexpr std::int64_t kRightAdmUsers = 1 << 6;
inline constexpr std::int64_t kRightAdmin = 1 << 7;

// Answer helpers.
TServiceResponse OkAnswer(const boost::json::value& payload);
TServiceResponse StateAnswer(TServiceResult state, const boost::json::value& payload);

// Schema checks: "tolva" is readable by everyone; a customer schema needs a
// token of that customer. Throw TRefusal otherwise.
void RequireReadable(const TServiceCall& call, const std::string& schema);
void RequireOwnSchema(const TServiceCall& call, const std::string& schema);
void RequireToken(const TServiceCall& call);

// Member readers of a payload object; throw TRefusal 400 naming the member.
const boost::json::object& PayloadObject(const TServiceCall& call, std::size_t index = 0);
std::string TextOf(const boost::json::object& o, std::string_view name, bool required = true);
std::int64_t IntegerOf(const boost::json::object& o, std::string_view name, std::int64_t fallback);

// Values, members and separators of a JSON text, counted without parsing it
// (stops counting past `stopAt`): a cheap bound on what parsing would build.
std::size_t JsonElementCount(std::string_view text, std::size_t stopAt);
// A JSON text a client sent inside its request, parsed within the envelope's
// limits (element count, nesting); throws TRefusal 413/400 naming `what`.
boost::json::value ParseClientJson(const TServiceCall& call, std::string_view text, std::string_view what);

// {"table": t, "schema": s, "Rows": rows}: one table of a table answer.
boost::json::object TableAnswer(const std::string& table, const std::string& schema,
                                boost::json::array rows);

// The function handlers.
TServiceResponse FnTest(const TServiceCall& call);
TServiceResponse FnLogin(const TServiceCall& call);
TServiceResponse FnRequestUpdate(const TServiceCall& call);
TServiceResponse FnRequestData(const TServiceCall& call);
TServiceResponse FnHistory(const TServiceCall& call);
TServiceResponse FnUpdateData(const TServiceCall& call);
TServiceResponse FnUpdateDataAsync(const TServiceCall& call);
TServiceResponse FnOid(const TServiceCall& call);
TServiceResponse FnMail(const TServiceCall& call);
TServiceResponse FnDownloadFile(const TServiceCall& call);
// Service operations.
TServiceResponse FnTableImport(const TServiceCall& call);
TServiceResponse FnChlap(const TServiceCall& call);
TServiceResponse FnFindInFiles(const TServiceCall& call);
TServiceResponse FnSearchFiles(const TServiceCall& call);
TServiceResponse FnTranslate(const TServiceCall& call);
TServiceResponse FnAres(const TServiceCall& call);
TServiceResponse FnGps(const TServiceCall& call);
TServiceResponse FnClassification(const TServiceCall& call);
TServiceResponse FnDossier(const TServiceCall& call);
TServiceResponse FnAdrInfo(const TServiceCall& call);
TServiceResponse FnCopyItem(const TServiceCall& call);
// Uploads carry no envelope: multipart body and token only.
// A token claim "lic" must name the file's customer.
TServiceResponse HandleUpload(TDataService& service, const TServiceRequest& request,
                              const boost::json::object& claims);
// Who an upload's token names ("lic/user", lower case), empty when it names nobody.
std::string UploadSender(const boost::json::object& claims);

// Writes one mail of a customer as a JSON file into the outbox; returns its
// path. Refuses (413) a mail that would take the customer over its quota.
std::filesystem::path WriteOutboxMail(TDataService& service, const std::string& lic,
                                      const boost::json::object& mail);
