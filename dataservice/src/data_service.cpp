// Request gate and dispatch of the stand-in service.
#include "data_service.h"

#include <boost/json.hpp>
#include <charconv>
#include <chrono>
#include <strings.h>
#include <unistd.h>

#include "client/protocol_settings.h"
#include "client/service_answer.h"
#include "client/service_endpoint.h"
#include "foundation/text_editing.h"
#include "foundation/tolva_exception.h"
#include "service_call.h"
#include "service_log.h"

namespace json = boost::json;

namespace {
using Handler = TServiceResponse (*)(const TServiceCall&);

// Takes a request through token check, size limit, envelope parsing, routing and user lookup, then
// hands it to the function registered for its endpoint and name. The gate, TDataService::Handle,
// turns refusals thrown along the way into error answers, so handlers and the helpers at the end
// can simply throw TRefusal. Those helpers check access to schemas, read members of the payload
// and build answers. The limiters, signers and database belong to the service object and outlast
// single requests.
struct Route {
  TServiceEndpoint endpoint;
  const char* function;
  Handler handler;
  // False lets a call without a token through the gate; what it may then see is left to the
  // handler, for example through RequireReadable.
  bool needsToken;
};

// A route is found by endpoint and name together: "updatedata" appears twice, with a different
// handler on each endpoint. A pair must not be entered twice, as the search in Handle would take
// the later one.
constexpr Route kRoutes[] = {
    {TServiceEndpoint::Test, "test", FnTest, false},
    {TServiceEndpoint::Login, "login", FnLogin, false},
    {TServiceEndpoint::Db, "requestupdate", FnRequestUpdate, false},
    {TServiceEndpoint::Db, "requestdata", FnRequestData, false},
    {TServiceEndpoint::Db, "history", FnHistory, true},
    {TServiceEndpoint::Db, "updatedata", FnUpdateData, true},
    {TServiceEndpoint::Script, "updatedata", FnUpdateDataAsync, true},
    {TServiceEndpoint::Oid, "oid", FnOid, true},
    {TServiceEndpoint::Mail, "mail", FnMail, true},
    {TServiceEndpoint::Download, "downloadfile", FnDownloadFile, false},
    {TServiceEndpoint::Db, "tableimport", FnTableImport, true},
    {TServiceEndpoint::Script, "chlap", FnChlap, true},
    {TServiceEndpoint::Script, "findinfiles", FnFindInFiles, true},
    {TServiceEndpoint::Db, "searchfiles", FnSearchFiles, true},
    {TServiceEndpoint::Script, "translate", FnTranslate, true},
    {TServiceEndpoint::Script, "ares", FnAres, true},
    {TServiceEndpoint::Script, "classification", FnClassification, true},
    {TServiceEndpoint::Script, "dossier", FnDossier, true},
    {TServiceEndpoint::Script, "adrinfo", FnAdrInfo, true},
    {TServiceEndpoint::Db, "copyitem", FnCopyItem, true},
    {TServiceEndpoint::Script, "gps", FnGps, true},
};

// A claim that is missing or not a text reads as empty; callers that must tell these apart test
// for the claim first.
std::string ClaimText(const json::object& claims, std::string_view name) {
  const auto* v = claims.if_contains(name);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Wall-clock seconds, because a token's expiry is compared with them; a steady clock has no fixed
// relation to calendar time.
std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The user named in the envelope, looked up in the customer's own user table.
// An unknown customer and an unknown user get the same answer.
void IdentifyUser(TDataService& service, TCaller& caller) {
  auto& db = service.Database();
  // One refusal for all cases, so the answer does not reveal whether the customer or the user was
  // wrong.
  const auto unknown = [&] {
    return TRefusal(403, "unknown customer or user \"" + caller.lic + "\" / \"" + caller.user + "\"");
  };
  // The order matters: the name is checked for validity before it is used in lookups and becomes
  // part of the SQL text below, and the table is looked for once the schema is known to exist.
  if (caller.lic == kGlobalSchema || !TServiceDatabase::ValidName(caller.lic) ||
      !db.SchemaExists(caller.lic) || caller.user.empty() || !db.TableExists(caller.lic, "users"))
    throw unknown();
  auto s = db.Reader().Prepare("SELECT ID, Data FROM " + QualifiedTable(caller.lic, "users") +
                               " WHERE JsonGet(Data, 'username') = ? COLLATE NOCASE");
  // The user name is bound as a parameter, unlike the table name, which SQL cannot take as one.
  // NOCASE folds ASCII letters only.
  s.BindText(1, caller.user);
  if (!s.Step()) throw unknown();
  caller.userID = s.ColumnInt64(0);
  // The reader the save check uses: a row it refuses grants nothing.
  caller.access = StoredUserAccess(s.ColumnText(1));
}
}  // namespace

// Values, members and separators of a JSON text, counted without parsing it:
// a cheap bound on what parsing would build.
std::size_t JsonElementCount(std::string_view text, std::size_t stopAt) {
  // Counts opening brackets and commas outside strings: {"a":[1,2]} gives 3, for "{", "[" and ",".
  // Closing brackets and colons add nothing.
  std::size_t count = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == ',' || c == '[' || c == '{') {
      // Stops at the first element over the limit, so the result is at most stopAt + 1 and means
      // "too many" rather than a total.
      if (++count > stopAt) break;
    }
  }
  return count;
}

// For JSON that arrives inside a request, such as a text member. The elements are counted first,
// so an oversized text is refused with 413 before a tree is built; a count equal to the limit
// still passes.
json::value ParseClientJson(const TServiceCall& call, std::string_view text, std::string_view what) {
  const std::size_t limit = call.service.Config().maxJsonElements;
  if (JsonElementCount(text, limit) > limit)
    throw TRefusal(413, std::string(what) + " holds more than " + std::to_string(limit) + " JSON elements");
  json::parse_options options;
  // Bounds the nesting separately, since a few dozen brackets hardly show in the element count but
  // deepen the parser's work.
  options.max_depth = 64;
  json::error_code ec;
  json::value value = json::parse(text, ec, {}, options);
  if (ec) throw TRefusal(400, std::string(what) + " is not JSON: " + ec.message());
  return value;
}

std::filesystem::path DatabasePath(const std::filesystem::path& dataDir) {
  return dataDir / "dataservice.sqlite";
}

TDataService::TDataService(TServiceConfig config)
    : config_(std::move(config)),
      serviceSigner_(ProtocolSecrets().serviceTokenSecret),
      loginSigner_(ProtocolSecrets().loginTokenSecret),
      uploads_(config_.dataDir / "uploads", config_.dataDir / "files", config_.uploadQuota),
      scratch_(config_.scratchPerCaller, config_.scratchTotal),
      loginLimiter_(5, std::chrono::seconds(60), std::chrono::seconds(60), config_.clock),
      loginPeerLimiter_(10, std::chrono::seconds(60), std::chrono::seconds(60), config_.clock),
      loginAccountLimiter_(20, std::chrono::seconds(60), std::chrono::seconds(60), config_.clock),
      lostPasswordLimiter_(5, std::chrono::seconds(60), std::chrono::seconds(60), config_.clock),
      operations_(config_.clock) {
  // The directory has to exist before the database is opened, as SQLite creates a missing file but
  // not its folder. That is why db_ is set here and not in the initializer list.
  std::filesystem::create_directories(config_.dataDir);
  db_ = std::make_unique<TServiceDatabase>(DatabasePath(config_.dataDir).string(),
                                           config_.conditionLimits);
}

TDataService::~TDataService() = default;

// Runs the checks from cheap to costly and returns at the first that fails. Claims stay empty
// without a token; with one, they are compared with the envelope once that is parsed, and then the
// user is looked up.
TServiceResponse TDataService::Handle(const TServiceRequest& request) {
  try {
    std::optional<json::object> claims;
    // A token that is sent must be good, even for a function that needs none; only an absent one
    // counts as anonymous.
    if (!request.bearer.empty()) {
      const std::int64_t now = NowSeconds();
      claims = serviceSigner_.Verify(request.bearer, now);
      if (!claims) return ErrorResponse(401, "token refused: bad signature or expired");
      // Beyond the signature and expiry, the lifetime is capped: an "exp" that is missing, not an
      // integer or too far ahead is refused.
      const auto* exp = claims->if_contains("exp");
      if (!exp || !exp->is_int64() || exp->as_int64() > now + kMaxTokenLifetimeSeconds)
        return ErrorResponse(401, "token refused: valid for longer than a day");
    }
    // Uploads branch off before the body is counted or parsed, because they do not go through the
    // envelope and the route table.
    if (request.endpoint == static_cast<int>(TServiceEndpoint::Upload)) {
      if (!claims) return ErrorResponse(401, "upload needs a token");
      return HandleUpload(*this, request, *claims);
    }
    // Counted on the raw body, before it is copied and parsed into an envelope.
    if (JsonElementCount(request.body, config_.maxJsonElements) > config_.maxJsonElements)
      return ErrorResponse(413, "request holds more than " + std::to_string(config_.maxJsonElements) +
                             " JSON elements");
    std::string body = request.body;
    // The connection test sends its payload as the bare word test.
    if (request.endpoint == static_cast<int>(TServiceEndpoint::Test)) {
      // Makes the bare word valid JSON: [test] is 6 characters long and becomes ["test"]. The last
      // occurrence is taken, and a body without it goes on unchanged.
      const auto at = body.rfind("[test]");
      if (at != std::string::npos) body.replace(at, 6, "[\"test\"]");
    }
    TParsedEnvelope envelope;
    try {
      envelope = ParseRequestEnvelope(body);
    } catch (const ETolvaException& e) {
      return ErrorResponse(400, e.what());
    }
    const Route* route = nullptr;
    for (const auto& r : kRoutes)
      if (static_cast<int>(r.endpoint) == request.endpoint && envelope.fields.function == r.function)
        route = &r;
    if (!route)
      return ErrorResponse(400, "unknown function \"" + envelope.fields.function + "\" on this endpoint");
    // The token proves something about its subject, while the envelope merely states a customer
    // and a user, so the two are compared before the envelope's names are used.
    if (claims) {
      const auto* sub = claims->if_contains("sub");
      if (!sub || !sub->is_string() || sub->as_string().empty())
        return ErrorResponse(401, "token refused: no subject");
      // A token that names its customer and user is good for those only.
      if (claims->contains("lic") && ClaimText(*claims, "lic") != envelope.fields.lic)
        return ErrorResponse(401, "token refused: issued for another customer");
      // User names are compared in lower case, the customer name above exactly.
      if (claims->contains("user") &&
          LowerUTF8(ClaimText(*claims, "user")) != LowerUTF8(envelope.fields.user))
        return ErrorResponse(401, "token refused: issued for another user");
    }

    TCaller caller;
    caller.lic = envelope.fields.lic;
    caller.user = envelope.fields.user;
    caller.hasToken = claims.has_value();
    if (route->needsToken && !caller.hasToken)
      return ErrorResponse(401, "function \"" + envelope.fields.function + "\" needs a token");
    // Login and the connection test skip the lookup even with a token. For them, and for calls
    // without a token, userID and access keep their initial values.
    if (caller.hasToken && route->handler != FnLogin && route->handler != FnTest)
      IdentifyUser(*this, caller);

    const TServiceCall call{*this, request, envelope, caller};
    return route->handler(call);
  } catch (const TRefusal& r) {
    // Refusals carry their own status; a Tolva exception counts as a bad request. Anything else is
    // a failure of the service and is the one case logged here.
    return ErrorResponse(r.Status(), r.what());
  } catch (const ETolvaException& e) {
    return ErrorResponse(400, e.what());
  } catch (const std::exception& e) {
    LogService("request", std::string("service failure: ") + e.what());
    return ErrorResponse(500, std::string("service failure: ") + e.what());
  }
}

// ---- shared helpers of the handlers ----

TStreamedFile::~TStreamedFile() {
  // The object owns the descriptor; a negative one means there is no open file.
  if (fd >= 0) ::close(fd);
}

// Joins prefix, file content and suffix in memory, for callers that need the answer in one piece.
// Without a file, the plain body is the answer.
std::string TServiceResponse::WholeBody() const {
  if (!file) return body;
  std::string out = file->prefix;
  out.resize(out.size() + file->size);
  std::uint64_t done = 0;
  while (done < file->size) {
    // pread may deliver less than asked, so the loop continues where it stopped: with a 10-byte
    // prefix and 60 bytes read, the next read takes file offset 60 into position 70. It leaves the
    // descriptor's own position alone, so the body can be built again.
    const auto n = ::pread(file->fd, out.data() + file->prefix.size() + done, file->size - done,
                           static_cast<off_t>(done));
    // Zero means the file ended before the promised size; it has to fail here, or the loop would
    // never finish.
    if (n <= 0) throw std::runtime_error("a streamed answer's file cannot be read");
    done += static_cast<std::uint64_t>(n);
  }
  return out + file->suffix;
}

TServiceResponse ErrorResponse(int status, const std::string& text) {
  TServiceResponse r;
  r.status = status;
  r.body = MakeErrorAnswer(text);
  return r;
}

TServiceResponse OkAnswer(const json::value& payload) {
  return StateAnswer(TServiceResult::Ok, payload);
}

// The state travels within the body, together with the database's current stamp; the response's
// status is left at its default.
TServiceResponse StateAnswer(TServiceResult state, const json::value& payload) {
  TServiceResponse r;
  r.body = MakeAnswer(state, payload, TServiceDatabase::Now());
  return r;
}

void RequireToken(const TServiceCall& call) {
  if (!call.caller.hasToken) throw TRefusal(401, "this request needs a token");
}

// Decides in a fixed order: a malformed name is 400, global data is open to anyone, a customer's
// data without a token is 401, and another customer's is 403.
void RequireReadable(const TServiceCall& call, const std::string& schema) {
  if (!TServiceDatabase::ValidName(schema))
    throw TRefusal(400, "invalid schema name \"" + schema + "\"");
  if (schema == kGlobalSchema) return;
  if (!call.caller.hasToken)
    throw TRefusal(401, "schema \"" + schema + "\" needs a token");
  if (schema != call.caller.lic)
    throw TRefusal(403, "schema \"" + schema + "\" belongs to another customer");
}

// Global data has to be refused before RequireReadable is asked, since that would let it pass.
void RequireOwnSchema(const TServiceCall& call, const std::string& schema) {
  RequireToken(call);
  if (schema == kGlobalSchema) throw TRefusal(403, "global data cannot be written");
  RequireReadable(call, schema);
}

// Returns a reference into the call's envelope, so it must not be kept longer than the call.
const json::object& PayloadObject(const TServiceCall& call, std::size_t index) {
  const auto& data = call.envelope.data;
  if (index >= data.size() || !data[index].is_object())
    throw TRefusal(400, call.envelope.fields.function + ": \"data\" must hold an object");
  return data[index].as_object();
}

// `required` concerns a missing member only. A null or a number is refused either way, and an
// empty text is accepted even when required.
std::string TextOf(const json::object& o, std::string_view name, bool required) {
  const auto* v = o.if_contains(name);
  if (!v) {
    if (required) throw TRefusal(400, "missing member \"" + std::string(name) + "\"");
    return {};
  }
  if (!v->is_string()) throw TRefusal(400, "member \"" + std::string(name) + "\" is not a text");
  return std::string(v->as_string());
}

// The fallback is for a missing member alone; a present but unusable value is refused, not
// replaced.
std::int64_t IntegerOf(const json::object& o, std::string_view name, std::int64_t fallback) {
  const auto* v = o.if_contains(name);
  if (!v) return fallback;
  if (v->is_int64()) return v->as_int64();
  if (v->is_string()) {
    const auto& s = v->as_string();
    std::int64_t n = 0;
    const auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), n);
    // The whole text has to be the number: "12" gives 12, while "12a", " 12", "+12", "" and values
    // beyond 64 bits are refused.
    if (err == std::errc() && end == s.data() + s.size()) return n;
  }
  throw TRefusal(400, "member \"" + std::string(name) + "\" is not an integer");
}

// Takes the rows by value and moves them on, so a caller that moves its array in avoids copying
// it.
json::object TableAnswer(const std::string& table, const std::string& schema, json::array rows) {
  json::object o;
  o["table"] = table;
  o["schema"] = schema;
  o["Rows"] = std::move(rows);
  return o;
}
