// The one reader of a user row's rights and companies.
#include "user_access.h"

#include <boost/json.hpp>
#include <boost/json/basic_parser_impl.hpp>
#include <string>
#include <unordered_set>
#include <vector>

#include "service_call.h"

namespace json = boost::json;

namespace {

// The bound is inclusive: 65535 passes, 65536 is refused.
constexpr std::int64_t kHighestUserLevel = 0xFFFF;
// Names whose spelling ReadUserAccess enforces. Each entry must be in lower case, because it is
// compared with a lowered name.
constexpr std::string_view kUserRowKeys[] = {"userlevel", "firmy", "username"};

// Changes the letters A to Z and leaves other bytes alone, so UTF-8 sequences stay intact and the
// locale plays no part.
std::string AsciiLowered(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Collects each object's member names, lowered, and notes a repeat.
struct RepeatedMemberFinder {
  // The parser reads these four limits from its handler; the largest size_t value leaves sizes
  // unbounded here.
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  // One set per object still open, the innermost last. A name used in both an outer and a nested
  // object is therefore no repeat.
  std::vector<std::unordered_set<std::string>> objects;
  std::string key;
  // Stays true once set, whatever follows in the text.
  bool repeated = false;

  bool on_document_begin(json::error_code&) { return true; }
  bool on_document_end(json::error_code&) { return true; }
  bool on_object_begin(json::error_code&) {
    objects.emplace_back();
    return true;
  }
  bool on_object_end(std::size_t, json::error_code&) {
    objects.pop_back();
    return true;
  }
  bool on_array_begin(json::error_code&) { return true; }
  bool on_array_end(std::size_t, json::error_code&) { return true; }
  // The parser may hand over a long or escaped name in pieces; the last piece comes through
  // on_key, so the parts are joined until then.
  bool on_key_part(json::string_view part, std::size_t, json::error_code&) {
    key.append(part.data(), part.size());
    return true;
  }
  bool on_key(json::string_view part, std::size_t, json::error_code&) {
    key.append(part.data(), part.size());
    // With {"Firmy":[1],"firmy":[2]} both names lower to "firmy", the second insert fails and the
    // repeat is noted. A name comes only inside an open object, so back() has a set to give.
    if (!objects.back().insert(AsciiLowered(key)).second) repeated = true;
    key.clear();
    return true;
  }
  bool on_string_part(json::string_view, std::size_t, json::error_code&) { return true; }
  bool on_string(json::string_view, std::size_t, json::error_code&) { return true; }
  bool on_number_part(json::string_view, json::error_code&) { return true; }
  bool on_int64(std::int64_t, json::string_view, json::error_code&) { return true; }
  bool on_uint64(std::uint64_t, json::string_view, json::error_code&) { return true; }
  bool on_double(double, json::string_view, json::error_code&) { return true; }
  bool on_bool(bool, json::error_code&) { return true; }
  bool on_null(json::error_code&) { return true; }
  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }
};

// A missing level means 0, but a level that is present and null is refused like other wrong types.
std::int64_t UserLevelOf(const json::object& row) {
  const json::value* v = row.if_contains("userlevel");
  if (!v) return 0;
  // The type is tested before the value is taken. 5.0 is parsed as a double and is refused, as is
  // 65536.
  if (!v->is_int64() || v->as_int64() < 0 || v->as_int64() > kHighestUserLevel)
    throw TRefusal(400, "users: \"userlevel\" must be an integer from 0 to " + std::to_string(kHighestUserLevel));
  return v->as_int64();
}

// [] is every company; a member left out names none.
void ReadCompanies(const json::object& row, TUserAccess& rights) {
  const json::value* v = row.if_contains("firmy");
  if (!v) return;
  if (!v->is_array()) throw TRefusal(400, "users: \"firmy\" must be an array of company IDs");
  // Set from the list's emptiness alone, so an empty array differs from a missing member, which
  // leaves this false and the list empty.
  rights.everyCompany = v->as_array().empty();
  for (const json::value& id : v->as_array()) {
    // Zero and negative IDs are refused. An ID listed twice is kept once, since the companies form
    // a set.
    if (!id.is_int64() || id.as_int64() <= 0) throw TRefusal(400, "users: \"firmy\" must hold company IDs only");
    rights.companies.insert(id.as_int64());
  }
}

}  // namespace

bool JsonHasRepeatedMember(std::string_view text) {
  json::parse_options options;
  // Deeper than the 32 levels json::parse allows by default, so a text that StoredUserAccess has
  // parsed also fits here.
  options.max_depth = 64;
  json::basic_parser<RepeatedMemberFinder> parser(options);
  json::error_code ec;
  // The false says that no more text follows, so a text that breaks off early ends in an error and
  // not in a wait for the rest.
  parser.write_some(false, text.data(), text.size(), ec);
  return !ec && parser.handler().repeated;
}

// Checks the names of the whole row before it reads a value. Only the row's own members are looked
// at, not those of nested objects.
TUserAccess ReadUserAccess(const json::object& row) {
  std::unordered_set<std::string> names;
  for (const auto& member : row) {
    const std::string lowered = AsciiLowered(member.key());
    if (!names.insert(lowered).second)
      throw TRefusal(400, "users: the member \"" + std::string(member.key()) + "\" is named twice");
    // "UserLevel" lowers to a known name but is spelled otherwise, so it is refused; the exact
    // look-ups below would miss it and read level 0. Members outside the list may use capitals.
    for (std::string_view known : kUserRowKeys)
      if (lowered == known && member.key() != known)
        throw TRefusal(400, "users: the member \"" + std::string(member.key()) + "\" must be spelled \"" +
                                std::string(known) + "\"");
  }
  TUserAccess rights;
  rights.level = UserLevelOf(row);
  ReadCompanies(row, rights);
  return rights;
}

TUserAccess StoredUserAccess(std::string_view data) {
  json::error_code ec;
  const json::value v = json::parse(data, ec);
  // The raw text is searched for repeats because the parsed value no longer shows them. A repeat
  // inside a nested object also makes the row grant nothing.
  if (ec || !v.is_object() || JsonHasRepeatedMember(data)) return {};
  try {
    return ReadUserAccess(v.as_object());
  } catch (const TRefusal&) {
    // Level 0 and no company, the same result as for unreadable text. Exceptions of other types
    // pass on to the caller.
    return {};
  }
}
