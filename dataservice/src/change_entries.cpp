// Change-log entries: versions of a row compared field by field.
#include "change_entries.h"

#include <boost/json.hpp>
#include <string>

#include "foundation/json_writing.h"

namespace json = boost::json;

namespace {

// Builds change-log rows by comparing two JSON versions of a record. ChangedFields works out the
// differing fields as texts, and ChangeEntry wraps such a result with row, time, user and the
// translation key of the action. The functions share no state; a caller passes the result of the
// first to the second.
bool IsEmptyValue(const json::value& v) {
  if (v.is_null()) return true;
  if (v.is_string()) return v.as_string().empty();
  if (v.is_array()) return v.as_array().empty();
  if (v.is_object()) return v.as_object().empty();
  // Numbers and booleans count as content, so 0 and false in a new field are logged.
  return false;
}

}  // namespace

std::string_view ChangeActionKey(std::string_view action) {
  if (action == "add") return "log_add";
  if (action == "delete") return "log_delete";
  return "log_update";
}

json::object ChangedFields(const json::value* before, const json::value& after, std::string_view action) {
  json::object changes;
  if (action == "delete" || !after.is_object()) return changes;
  // A previous version that is no object is treated like none at all.
  const json::object* old = before && before->is_object() ? &before->as_object() : nullptr;
  for (const auto& [field, value] : after.as_object()) {
    const json::value* was = old ? old->if_contains(field) : nullptr;
    // A field the old version had is skipped when equal; a field it lacked is skipped when empty,
    // so adding "" logs nothing.
    if (was ? *was == value : IsEmptyValue(value)) continue;
    changes[field] = (was ? JsonValueText(*was) : std::string()) + " -> " + JsonValueText(value);
  }
  return changes;
}

json::object ChangeEntry(std::int64_t row, std::int64_t stamp, std::string_view user, std::string_view action,
                         json::object changes) {
  json::object entry;
  entry["ido"] = std::to_string(row);
  entry["date"] = stamp;
  entry["user"] = user;
  entry["o"] = ChangeActionKey(action);
  // The client's log column holds the changes as JSON text.
  entry["log"] = changes.empty() ? std::string() : json::serialize(changes);
  return entry;
}
