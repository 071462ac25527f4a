// Change-log entries of the "history" function: the stored versions of a row
// turned into the rows of the client's change log ("updatelog"): when, who,
// what was done and which fields changed, each as "old -> new".
#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <string_view>

// Translation key of an action stored in the history ("add", "update", "delete").
std::string_view ChangeActionKey(std::string_view action);

// The fields that differ between two versions of a row, as {field: "old -> new"};
// without a version before, every non-empty field of `after` as " -> new".
// A deletion lists nothing.
boost::json::object ChangedFields(const boost::json::value* before, const boost::json::value& after,
                                  std::string_view action);

// One change-log row: {"ido", "date", "user", "o", "log"}.
boost::json::object ChangeEntry(std::int64_t row, std::int64_t stamp, std::string_view user,
                                std::string_view action, boost::json::object changes);
