// TUpdateRecord as {"Action":n,"ID":n}.
#include "foundation/update_message.h"

#include <boost/json.hpp>

#include "foundation/thread_progress.h"

namespace json = boost::json;

bool PostUpdateMessage(const TWindowHandle& window, int loadData, const TUpdateRecord& record) {
  json::object o;
  o["Action"] = record.Action;
  o["ID"] = record.ID;
  return PostWindowMessage(window, TWindowMessage{WM_ROW_UPDATE, loadData, 0, json::serialize(o)});
}

// The payload is moved out and cleared before parsing, so it is gone on failure too. The record is
// reset first, so a failed read leaves Action at uaIgnored beside ID -1.
void ReadUpdateMessage(TWindowMessage& message, TUpdateRecord& record) {
  const std::string text = std::move(message.payload);
  message.payload.clear();
  record = TUpdateRecord();
  json::error_code ec;
  const json::value v = json::parse(text, ec);
  const json::object* o = ec ? nullptr : v.if_object();
  const json::value* action = o ? o->if_contains("Action") : nullptr;
  const json::value* id = o ? o->if_contains("ID") : nullptr;
  if (!action || !id || !action->is_number() || !id->is_int64()) {
    record.ID = -1;
    return;
  }
  // The check above lets any kind of number through for Action; one without an exact integer form,
  // such as 1.5, sets ec here and is refused like a missing field.
  const auto number = action->to_number<std::int64_t>(ec);
  if (ec) {
    record.ID = -1;
    return;
  }
  record.Action = static_cast<std::uint8_t>(number);
  record.ID = id->get_int64();
}
