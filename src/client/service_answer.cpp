// Positional reading of service answers; Boost.JSON keeps member order.
#include "client/service_answer.h"

#include <boost/json.hpp>
#include <charconv>
#include <optional>
#include <vector>

#include "foundation/json_writing.h"
#include "foundation/tolerant_json.h"
#include "foundation/tolva_exception.h"

namespace json = boost::json;
using tolerant_json::ValueKind;

namespace {
bool TrimmedChar(char c) { return static_cast<unsigned char>(c) <= '\''; }

// One member of the answer object as written.
struct TAnswerMember {
  ValueKind kind = ValueKind::None;
  std::string_view raw;
};

// One member's value; a container whose reader checks it later is skipped
// (answers of the update pull run to many megabytes). The payload (second
// member) of a table answer is split in the same walk when it is regular.
bool ReadMemberValue(tolerant_json::JsonCursor& cursor, bool containersReadLater, TAnswerMember& member,
                     std::optional<std::vector<TTableAnswerPart>>* tableParts) {
  if (containersReadLater) {
    const char next = cursor.Peek();
    if (next == '[' && tableParts) {
      const std::size_t start = cursor.Pos();
      std::vector<TTableAnswerPart> parts;
      if (SplitTableArray(cursor, parts)) {
        member.kind = ValueKind::Array;
        member.raw = cursor.Text().substr(start, cursor.Pos() - start);
        *tableParts = std::move(parts);
        return true;
      }
      cursor = tolerant_json::JsonCursor(cursor.Text(), start);
    }
    if (next == '[' || next == '{') return cursor.SkipValueFast(member.kind, member.raw);
  }
  return cursor.ReadValue(member.kind, member.raw);
}

// The members of the answer object in order; none when the text is no
// well-formed object.
std::vector<TAnswerMember> AnswerMembers(std::string_view answer, bool containersReadLater,
                                         std::optional<std::vector<TTableAnswerPart>>& tableParts) {
  tolerant_json::JsonCursor cursor(answer);
  std::vector<TAnswerMember> members;
  if (!cursor.Consume('{')) return {};
  if (cursor.Consume('}')) return cursor.AtEnd() ? members : std::vector<TAnswerMember>{};
  for (;;) {
    std::string_view name;
    bool escaped = false;
    TAnswerMember member;
    if (!cursor.ReadName(name, escaped) || !cursor.Consume(':') ||
        !ReadMemberValue(cursor, containersReadLater, member, members.size() == 1 ? &tableParts : nullptr))
      return {};
    members.push_back(member);
    if (cursor.Consume(',')) continue;
    if (cursor.Consume('}') && cursor.AtEnd()) return members;
    return {};
  }
}

// A string member unquoted; any other value byte for byte as the service wrote it.
std::string MemberText(const TAnswerMember& member) {
  return tolerant_json::ValueText(member.kind, member.raw);
}

std::string_view TrimmedView(std::string_view text) {
  while (!text.empty() && TrimmedChar(text.front())) text.remove_prefix(1);
  while (!text.empty() && TrimmedChar(text.back())) text.remove_suffix(1);
  return text;
}

// MemberText trimmed; a table answer is copied once, straight from the answer.
std::string TrimmedMemberText(const TAnswerMember& member) {
  if (member.kind == ValueKind::String) return TrimAnswerValue(MemberText(member));
  return std::string(TrimmedView(member.raw));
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

std::string TrimAnswerValue(std::string_view text) { return std::string(TrimmedView(text)); }

namespace {
// The payload kept in the answer's own buffer: trimmed in place and moved,
// so a pull's answer of many megabytes is not copied again.
std::string TakePayload(std::string& owned, const TAnswerMember& payload) {
  const std::string_view kept = TrimmedView(payload.raw);
  const std::size_t from = static_cast<std::size_t>(kept.data() - owned.data());
  owned.erase(from + kept.size());
  owned.erase(0, from);
  return std::move(owned);
}

// Parts found in the answer as places in its trimmed payload.
std::vector<TTablePartPlace> PlacesIn(const TAnswerMember& payload, std::vector<TTableAnswerPart>& parts) {
  const std::string_view kept = TrimmedView(payload.raw);
  std::vector<TTablePartPlace> places;
  places.reserve(parts.size());
  for (TTableAnswerPart& part : parts)
    places.push_back({std::move(part.table), std::move(part.schema),
                      static_cast<std::size_t>(part.rows.data() - kept.data()), part.rows.size()});
  return places;
}

TParsedAnswer ParseAnswer(std::string_view answer, const TAnswerContext& context, std::string* owned) {
  std::optional<std::vector<TTableAnswerPart>> tableParts;
  const std::vector<TAnswerMember> members =
      AnswerMembers(answer, context.payloadReadLater, tableParts);
  const std::size_t count = members.size();
  TParsedAnswer parsed;
  if (count < 2) {
    if (context.acceptER204 && answer.find("ER204") != std::string_view::npos) {
      parsed.state = TServiceResult::Ok;
      return parsed;
    }
    throw ETolvaException::CreateForThread(
        {context.className + " ParseResult",
         "Nedostatek Parametru " + std::to_string(count) + " Retcode: " +
             std::to_string(context.httpStatus) + ", Request:",
         context.request, "Response:", std::string(answer)},
        TLogLevel::SQL, static_cast<int>(TError::Err_data_parse));
  }
  const std::string word = TrimAnswerValue(MemberText(members[0]));
  parsed.state = ServiceResultOfWord(word);
  const bool takePayload = owned && members[1].kind != ValueKind::String && parsed.state != TServiceResult::Error;
  if (!takePayload) parsed.result = TrimmedMemberText(members[1]);
  if (count >= 3) {
    const TAnswerMember& timeMember = members[2];
    const std::string third = TrimAnswerValue(MemberText(timeMember));
    if (parsed.state != TServiceResult::Error) {
      std::int64_t time = -1;
      if (timeMember.kind == ValueKind::Number) {
        std::int64_t n = 0;
        if (tolerant_json::NumberIsInteger(timeMember.raw, n)) time = n;
      } else if (timeMember.kind == ValueKind::String) {
        std::int64_t n = 0;
        const auto [end, err] = std::from_chars(third.data(), third.data() + third.size(), n);
        if (err == std::errc() && end == third.data() + third.size()) time = n;
      }
      parsed.serverTime = time;
    } else if (!third.empty()) {
      parsed.result = third + ": " + FlattenErrorPayload(parsed.result);
      parsed.lastError = parsed.result + " HTTP:[" + std::to_string(context.httpStatus) + "]";
    }
  }
  // Last: the members are views into the buffer taken here.
  if (takePayload) {
    if (tableParts) parsed.tableParts = PlacesIn(members[1], *tableParts);
    parsed.result = TakePayload(*owned, members[1]);
  }
  return parsed;
}
}  // namespace

TParsedAnswer ParseServiceAnswer(std::string_view answer, const TAnswerContext& context) {
  return ParseAnswer(answer, context, nullptr);
}

TParsedAnswer ParseOwnedServiceAnswer(std::string&& answer, const TAnswerContext& context) {
  const std::string_view view = answer;
  return ParseAnswer(view, context, &answer);
}

std::string MakeAnswer(TServiceResult state, const json::value& payload, std::int64_t serverTime) {
  json::object o;
  o["status"] = ServiceResultWord(state);
  o["result"] = payload;
  o["time"] = serverTime;
  return SerializeJson(o);
}

std::string MakeErrorAnswer(std::string_view errorText, const json::value& payload) {
  json::object o;
  o["status"] = "Error";
  o["result"] = payload.is_null() ? json::value("") : payload;
  o["error"] = errorText;
  return SerializeJson(o);
}
