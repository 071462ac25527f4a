// Positional reading of service answers; Boost.JSON keeps member order.
#include "client/service_answer.h"

#include <boost/json.hpp>
#include <charconv>

#include "foundation/tolva_exception.h"

namespace json = boost::json;

namespace {
bool TrimmedChar(char c) { return static_cast<unsigned char>(c) <= '\''; }

std::string ValueText(const json::value& v) {
  if (const auto* s = v.if_string()) return std::string(*s);
  return json::serialize(v);
}

// Payload of an "Error" answer: outer brackets, braces and quotes dropped,
// then every "name":"value" separator turned into a blank.
std::string FlattenErrorPayload(std::string payload) {
  auto lead = payload.find_first_not_of("[{\"");
  payload.erase(0, lead == std::string::npos ? payload.size() : lead);
  auto tail = payload.find_last_not_of("\"}]");
  payload.erase(tail == std::string::npos ? 0 : tail + 1);
  std::string out;
  for (std::size_t i = 0; i < payload.size();) {
    if (payload.compare(i, 3, "\":\"") == 0) {
      out += ' ';
      i += 3;
    } else {
      out += payload[i++];
    }
  }
  return out;
}
}  // namespace

std::string TrimAnswerValue(std::string_view text) {
  while (!text.empty() && TrimmedChar(text.front())) text.remove_prefix(1);
  while (!text.empty() && TrimmedChar(text.back())) text.remove_suffix(1);
  return std::string(text);
}

TParsedAnswer ParseServiceAnswer(std::string_view answer, const TAnswerContext& context) {
  json::error_code ec;
  const json::value value = json::parse(answer, ec);
  const json::object* object = ec ? nullptr : value.if_object();
  const std::size_t count = object ? object->size() : 0;
  TParsedAnswer parsed;
  if (count < 2) {
    if (context.acceptER204 && answer.find("ER204") != std::string_view::npos) {
      parsed.state = TServiceResult::Ok;
      return parsed;
    }
    throw ETolvaException(
        TError::Err_data_parse,
        {context.className + " ParseResult",
         "Nedostatek Parametru " + std::to_string(count) + " Retcode: " +
             std::to_string(context.httpStatus) + ", Request:",
         context.request, "Response:", std::string(answer)});
  }
  auto it = object->begin();
  const std::string word = TrimAnswerValue(ValueText(it->value()));
  ++it;
  parsed.result = TrimAnswerValue(ValueText(it->value()));
  ++it;
  parsed.state = ServiceResultOfWord(word);
  if (it == object->end()) return parsed;
  const std::string third = TrimAnswerValue(ValueText(it->value()));
  if (parsed.state != TServiceResult::Error) {
    std::int64_t time = -1;
    if (it->value().is_int64()) time = it->value().as_int64();
    else if (it->value().is_uint64()) time = static_cast<std::int64_t>(it->value().as_uint64());
    else if (it->value().is_string()) {
      std::int64_t n = 0;
      const auto [end, err] = std::from_chars(third.data(), third.data() + third.size(), n);
      if (err == std::errc() && end == third.data() + third.size()) time = n;
    }
    parsed.serverTime = time;
    return parsed;
  }
  if (!third.empty()) {
    parsed.result = third + ": " + FlattenErrorPayload(parsed.result);
    parsed.lastError = parsed.result + " HTTP:[" + std::to_string(context.httpStatus) + "]";
  }
  return parsed;
}

std::string MakeAnswer(TServiceResult state, const json::value& payload, std::int64_t serverTime) {
  json::object o;
  o["status"] = ServiceResultWord(state);
  o["result"] = payload;
  o["time"] = serverTime;
  return json::serialize(o);
}

std::string MakeErrorAnswer(std::string_view errorText, const json::value& payload) {
  json::object o;
  o["status"] = "Error";
  o["result"] = payload.is_null() ? json::value("") : payload;
  o["error"] = errorText;
  return json::serialize(o);
}
