// Envelope texts, built and read with Boost.JSON.
#include "client/request_envelope.h"

#include <boost/json.hpp>

#include "foundation/tolva_exception.h"

namespace json = boost::json;

namespace {
// Not valid JSON as it stands: an envelope parses only after InsertPayload has replaced the
// percent sign.
constexpr std::string_view kDataSlot = "[%]";

// Being noreturn, it lets NumberMember end without a return statement.
[[noreturn]] void Malformed(const std::string& what) {
  throw ETolvaException(TError::Err_data_parse, {"request envelope: " + what});
}

// An absent optional member gives an empty text, but one that is present must be a text: null or a
// number is refused even when the member is not required.
std::string TextMember(const json::object& o, std::string_view name, bool required) {
  const auto* v = o.if_contains(name);
  if (!v) {
    if (required) Malformed("missing \"" + std::string(name) + "\"");
    return {};
  }
  if (!v->is_string()) Malformed("\"" + std::string(name) + "\" is not a text");
  return std::string(v->as_string());
}

// An absent member counts as 0. A number written with a fraction, such as 1.0, is parsed as a
// double and refused.
std::int64_t NumberMember(const json::object& o, std::string_view name) {
  const auto* v = o.if_contains(name);
  if (!v) return 0;
  if (v->is_int64()) return v->as_int64();
  if (v->is_uint64() && v->as_uint64() <= static_cast<std::uint64_t>(INT64_MAX))
    return static_cast<std::int64_t>(v->as_uint64());
  Malformed("\"" + std::string(name) + "\" is not an integer");
}
}  // namespace

std::string BuildRequestEnvelope(const TEnvelopeFields& f) {
  json::object o;
  o["function"] = f.function;
  o["user"] = f.user;
  o["ur"] = f.rights;
  o["lic"] = f.lic;
  o["lang"] = f.lang;
  o["ver"] = f.version;
  o["os"] = f.os;
  o["log"] = f.log;
  std::string text = json::serialize(o);
  // The object is never empty here, so the last character is its closing brace. The result ends
  // like ..."log":1,"data":[%]}.
  text.pop_back();  // the closing brace; "data" follows as a slot for the payload
  text += ",\"data\":";
  text += kDataSlot;
  text += '}';
  return text;
}

std::string InsertPayload(const std::string& envelope, std::string_view payload) {
  // Searched from the end, because a field such as the user may itself contain "[%]", while the
  // slot is the last thing BuildRequestEnvelope writes. The payload therefore goes in before
  // AppendUpload adds text behind it.
  const auto at = envelope.rfind(kDataSlot);
  if (at == std::string::npos) return envelope;
  // Keeps the "[" before the percent sign, and at + 2 below continues with the "]". The payload
  // {"a":1} becomes [{"a":1}], and an empty one gives []. The payload is not checked here.
  std::string text = envelope.substr(0, at + 1);
  text += payload;
  text += envelope.substr(at + 2);
  return text;
}

std::string AppendUpload(const std::string& envelope, std::string_view uploadObject) {
  json::error_code ec;
  const auto value = json::parse(uploadObject, ec);
  if (ec || !(value.is_object() || value.is_array()))
    throw ETolvaException(TError::Err_data_parse, {"AppendUpload: not a JSON object"});
  // The last brace closes the envelope itself, so the upload becomes a member beside "data".
  const auto close = envelope.rfind('}');
  if (close == std::string::npos)
    throw ETolvaException(TError::Err_data_parse, {"AppendUpload: no envelope"});
  // Writes the parsed value, not the caller's text, so blanks between its tokens disappear.
  return envelope.substr(0, close) + ",\"upload\":" + json::serialize(value) + "}";
}

// No page and an unlisted page differ: an empty optional gives " DeI", while 3 or -1 gives "
// HTML". The leading space is part of each suffix.
std::string HomeModeSuffix(std::optional<int> page) {
  if (!page) return " DeI";
  switch (*page) {
    case 0: return " DeM";
    case 1: return " DeS";
    case 2: return " DeD";
    default: return " HTML";
  }
}

// Only "function" and "data" must be present; other known members fall back to an empty text or 0,
// and unknown ones are ignored. An envelope whose slot was never filled already fails as malformed
// JSON.
TParsedEnvelope ParseRequestEnvelope(std::string_view body) {
  json::error_code ec;
  json::value value = json::parse(body, ec);
  if (ec) Malformed("malformed JSON (" + ec.message() + ")");
  auto* o = value.if_object();
  if (!o) Malformed("not a JSON object");
  TParsedEnvelope e;
  e.fields.function = TextMember(*o, "function", true);
  e.fields.user = TextMember(*o, "user", false);
  e.fields.rights = NumberMember(*o, "ur");
  e.fields.lic = TextMember(*o, "lic", false);
  e.fields.lang = TextMember(*o, "lang", false);
  e.fields.version = TextMember(*o, "ver", false);
  e.fields.os = TextMember(*o, "os", false);
  e.fields.log = static_cast<int>(NumberMember(*o, "log"));
  const auto* data = o->if_contains("data");
  if (!data) Malformed("missing \"data\"");
  if (!data->is_array()) Malformed("\"data\" is not an array");
  e.data = data->as_array();
  if (const auto* upload = o->if_contains("upload")) {
    // Accepts the same two kinds of value that AppendUpload lets through.
    if (!upload->is_object() && !upload->is_array()) Malformed("\"upload\" is not an object");
    e.upload = *upload;
  }
  return e;
}
