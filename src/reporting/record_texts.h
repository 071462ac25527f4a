// A document record's values as the templates take them: a string as it
// stands, null as empty, a number in plain locale-free decimals ("0.5", "10",
// never "5E-1"), true and false as their JSON words, anything else as its JSON
// text. Every number that a document prints from record JSON comes through here.
#pragma once

#include <boost/json.hpp>
#include <string>
#include <string_view>

#include "foundation/json_writing.h"

namespace reporting {

inline std::string RecordValueText(const boost::json::value& v) {
  if (v.is_bool()) return v.get_bool() ? "true" : "false";
  return JsonValueText(v);
}

inline std::string RecordMemberText(const boost::json::object& o, std::string_view name) {
  const boost::json::value* v = o.if_contains(name);
  return v ? RecordValueText(*v) : std::string();
}

}  // namespace reporting
