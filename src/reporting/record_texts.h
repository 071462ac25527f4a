// A document record's values as the templates take them: a string as it
// stands, null as empty, a number in plain locale-free decimals ("0.5", "10",
// never "5E-1"), true and false as "1" and "0" (as every other text of a
// value, JsonValueText), anything else as its JSON text. Every value that a
// document prints from record JSON comes through here.
#pragma once

#include <boost/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/json_list_texts.h"
#include "foundation/json_writing.h"

namespace reporting {

inline std::string RecordValueText(const boost::json::value& v) { return JsonValueText(v); }

inline std::string RecordMemberText(const boost::json::object& o, std::string_view name) {
  const boost::json::value* v = o.if_contains(name);
  return v ? RecordValueText(*v) : std::string();
}

// A list field as texts: a JSON array item by item, or a text holding one (a
// single value without brackets is a list of one); none when missing, null or empty.
inline std::vector<std::string> RecordListTexts(const boost::json::object& o, std::string_view name) {
  const boost::json::value* v = o.if_contains(name);
  if (!v || v->is_null()) return {};
  std::vector<std::string> texts;
  if (v->is_array()) {
    for (const boost::json::value& item : v->as_array()) texts.push_back(RecordValueText(item));
    return texts;
  }
  const std::string text = RecordValueText(*v);
  if (text.empty()) return {};
  for (std::string& t : JSONArrayToTexts(text)) texts.push_back(std::move(t));
  return texts;
}

}  // namespace reporting
