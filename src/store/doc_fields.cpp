// Field access on record documents.
#include "store/doc_fields.h"

#include <boost/json.hpp>
#include <charconv>
#include <cmath>

#include "foundation/json_writing.h"

namespace json = boost::json;

namespace {

// The (name, value) pair a key addresses, or none.
const json::key_value_pair* FindField(const json::value& doc, const TDocKey& key) {
  // The returned pointer leads into the document itself, so it holds only until the object is next
  // changed.
  const json::object* obj = doc.if_object();
  if (!obj) return nullptr;
  if (key.IsName()) {
    auto it = obj->find(key.Name());
    return it == obj->end() ? nullptr : &*it;
  }
  if (!key.IsPosition()) return nullptr;
  const std::int64_t pos = key.Position();
  if (pos < 0 || pos >= static_cast<std::int64_t>(obj->size())) return nullptr;
  // Boost.JSON objects keep their fields in insertion order in one contiguous run, which is what
  // makes a position meaningful and this step constant in time.
  return obj->begin() + pos;
}

// Reads an integer text: leading characters below 33 skipped, optional sign,
// optional spaces and digits, nothing after them.
std::optional<std::int64_t> ReadInt64(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 33) ++i;
  bool negative = false;
  // At most one sign is consumed. A second one, as in "+-5", reaches from_chars, which accepts no
  // sign for an unsigned type, and the text is refused.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  while (i < text.size() && text[i] == ' ') ++i;
  // Blank texts and a lone sign end here.
  if (i == text.size()) return std::nullopt;
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), magnitude);
  // Rejects overflow beyond 64 bits as well as trailing characters: "12 " and "12abc" are no
  // integers.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (!negative && magnitude > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  // The negative range reaches one further than the positive: 9223372036854775808 is valid only
  // with a minus sign.
  if (negative && magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1) return std::nullopt;
  // Negating in unsigned arithmetic avoids signed overflow for the smallest value. For "-5", 0 - 5
  // wraps to 2^64 - 5, which converts to -5.
  return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

// Only a cheap look at the first character; whether the text really is JSON is decided by the
// parse in DocSetValue.
bool IsJsonArrayText(std::string_view text) { return text.size() >= 2 && text.front() == '['; }

}  // namespace

// At most one of name_ and position_ gets set. Null, a boolean, 2.5 or a number out of range
// leaves both empty, and such a key finds nothing and sets nothing.
TDocKey::TDocKey(const json::value& key) {
  if (const json::string* s = key.if_string()) {
    name_ = std::string(*s);
  } else if (key.is_int64()) {
    position_ = key.get_int64();
  } else if (key.is_uint64()) {
    if (key.get_uint64() <= static_cast<std::uint64_t>(INT64_MAX))
      position_ = static_cast<std::int64_t>(key.get_uint64());
  } else if (key.is_double()) {
    const double d = key.get_double();
    // A double such as 3.0 counts as position 3. The bound 9e18 lies below 2^63 (about 9.22e18),
    // so the conversion to a 64-bit integer is always defined.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e18)
      position_ = static_cast<std::int64_t>(d);
  }
}

std::string JsonValueToUTF8(const json::value& value) {
  switch (value.kind()) {
    case json::kind::null: return {};
    case json::kind::string: return std::string(value.get_string());
    case json::kind::bool_: return value.get_bool() ? "1" : "0";
    case json::kind::int64: return std::to_string(value.get_int64());
    case json::kind::uint64: return std::to_string(value.get_uint64());
    case json::kind::double_: return JsonNumberText(value.get_double());
    default: return SerializeJson(value);
  }
}

// Returns a copy, so a missing field and a field holding null look the same to the caller.
json::value DocGetValue(const json::value& doc, const TDocKey& key) {
  const json::key_value_pair* field = FindField(doc, key);
  return field ? field->value() : json::value();
}

std::string DocGetUTF8(const json::value& doc, const TDocKey& key) {
  const json::key_value_pair* field = FindField(doc, key);
  return field ? JsonValueToUTF8(field->value()) : std::string();
}

QString DocGetString(const json::value& doc, const TDocKey& key) {
  return QString::fromStdString(DocGetUTF8(doc, key));
}

std::int64_t DocGetInt64(const json::value& doc, const TDocKey& key) {
  const json::key_value_pair* field = FindField(doc, key);
  if (!field) return 0;
  const json::value& v = field->value();
  if (v.is_int64()) return v.get_int64();
  if (v.is_uint64()) {
    // A value above the signed maximum gives 0 rather than wrapping to a negative number.
    return v.get_uint64() <= static_cast<std::uint64_t>(INT64_MAX)
               ? static_cast<std::int64_t>(v.get_uint64())
               : 0;
  }
  if (v.is_double()) {
    const double d = v.get_double();
    // Fractions are not rounded: 2.5 gives 0. NaN fails the first test and infinity the second, so
    // neither reaches the cast.
    return (d == std::trunc(d) && std::fabs(d) < 9e18) ? static_cast<std::int64_t>(d) : 0;
  }
  // Texts are read strictly: " -7" gives -7, "7.0" gives 0. Booleans, arrays, objects and null
  // fall through to 0.
  if (const json::string* s = v.if_string()) return ReadInt64(*s).value_or(0);
  return 0;
}

std::string DocGetName(const json::value& doc, std::int64_t position) {
  const json::key_value_pair* field = FindField(doc, TDocKey(position));
  return field ? std::string(field->key()) : std::string();
}

bool DocSetValue(json::value& doc, const TDocKey& key, const json::value& value) {
  // The copy is made before the document is touched, so value may itself be a part of doc.
  json::value stored = value;
  if (const json::string* s = value.if_string(); s && IsJsonArrayText(*s)) {
    std::string text(*s);
    // A bare list is no valid JSON, so it gets an outer pair of brackets: "[1,2],[3,4]" becomes
    // "[[1,2],[3,4]]". A text already starting with "[[" is left alone.
    if (text.find("],[") != std::string::npos && text.rfind("[[", 0) != 0) text = "[" + text + "]";
    boost::system::error_code ec;
    json::value parsed = json::parse(text, ec);
    // A text that merely looks like an array, such as "[note] call back", fails to parse and is
    // stored unchanged as text.
    if (!ec && !parsed.is_null()) stored = std::move(parsed);
  }
  // A null document turns into an empty object even when the call then fails, as it does for any
  // position.
  if (doc.is_null()) doc = json::object();
  json::object* obj = doc.if_object();
  if (!obj) return false;
  if (key.IsName()) {
    (*obj)[key.Name()] = std::move(stored);
    return true;
  }
  if (!key.IsPosition()) return false;
  const std::int64_t pos = key.Position();
  // A position equal to the field count is refused too: only a name can append.
  if (pos < 0 || pos >= static_cast<std::int64_t>(obj->size())) return false;
  (obj->begin() + pos)->value() = std::move(stored);
  return true;
}

std::size_t DocCount(const json::value& doc) {
  const json::object* obj = doc.if_object();
  return obj ? obj->size() : 0;
}
