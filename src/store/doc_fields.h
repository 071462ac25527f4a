// Field access on record documents (JSON objects): read and write a field by
// name or by position, converting the value on the way. A missing field reads
// as null, never as a failure.
#pragma once

#include <QString>
#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A field key: a text names a field; a number is a position counted from 0.
// A JSON key holding text names a field, one holding a number is a position,
// any other names no field.
class TDocKey {
 public:
  TDocKey(std::string_view name) : name_(name) {}
  TDocKey(const char* name) : name_(name) {}
  TDocKey(const std::string& name) : name_(name) {}
  TDocKey(int position) : position_(position) {}
  TDocKey(std::int64_t position) : position_(position) {}
  TDocKey(const boost::json::value& key);

  bool IsName() const { return name_.has_value(); }
  bool IsPosition() const { return position_.has_value(); }
  const std::string& Name() const { return *name_; }
  std::int64_t Position() const { return *position_; }

 private:
  std::optional<std::string> name_;
  std::optional<std::int64_t> position_;
};

// The field's value; null when the document has no such field or position.
boost::json::value DocGetValue(const boost::json::value& doc, const TDocKey& key);
// The value as UTF-8 text; empty for a missing or null field.
std::string DocGetUTF8(const boost::json::value& doc, const TDocKey& key);
// The same as screen text.
QString DocGetString(const boost::json::value& doc, const TDocKey& key);
// The value as a 64-bit integer; 0 when missing or no integer.
std::int64_t DocGetInt64(const boost::json::value& doc, const TDocKey& key);
// The name of the field at a position; empty when there is none.
std::string DocGetName(const boost::json::value& doc, std::int64_t position);
// Sets a field: a name updates it or appends it at the end, a position
// replaces the value there. A text holding a JSON array (also a bare list of
// arrays such as "[1,2],[3,4]") is stored as the parsed array. False when the
// position does not exist.
bool DocSetValue(boost::json::value& doc, const TDocKey& key, const boost::json::value& value);
// The number of fields.
std::size_t DocCount(const boost::json::value& doc);

// A document value as text: texts as they are, integers decimal, floating
// point with up to 15 significant digits, booleans "1" or "0", arrays and
// objects as their JSON text, null as the empty text.
std::string JsonValueToUTF8(const boost::json::value& value);
