// A document record's values as the templates take them: a string as it
// stands, null as empty, anything else as its JSON text.
#pragma once

#include <boost/json.hpp>
#include <string>
#include <string_view>

namespace reporting {

inline std::string RecordValueText(const boost::json::value& v) {
  if (v.is_null()) return {};
  if (v.is_string()) return std::string(v.as_string());
  return boost::json::serialize(v);
}

inline std::string RecordMemberText(const boost::json::object& o, std::string_view name) {
  const boost::json::value* v = o.if_contains(name);
  return v ? RecordValueText(*v) : std::string();
}

}  // namespace reporting
