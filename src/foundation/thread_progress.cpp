// Progress records as JSON objects with one member per field.
#include "foundation/thread_progress.h"

#include <boost/json.hpp>

#include <cmath>

namespace json = boost::json;

namespace {

// A member that is missing or no integer leaves the field as it was, which is the default after
// ProgressInfoFromJson has reset the record. Both integer kinds are tried because the parser
// stores a number as uint64 when it is too large for int64.
template <typename T>
void ReadInt(const json::object& o, std::string_view name, T& field) {
  const json::value* v = o.if_contains(name);
  if (!v) return;
  if (auto n = v->if_int64()) field = static_cast<T>(*n);
  else if (auto u = v->if_uint64()) field = static_cast<T>(*u);
}

void ReadText(const json::object& o, std::string_view name, std::string& field) {
  const json::value* v = o.if_contains(name);
  if (v && v->is_string()) field = std::string(v->get_string());
}

}  // namespace

// The member names must match those in ProgressInfoFromJson exactly, since the lookup there
// respects case. A new field needs a line in both functions.
std::string ProgressInfoToJson(const TThreadProgressInfo& info) {
  json::object o;
  o["Caption"] = info.Caption;
  o["Detail"] = info.Detail;
  o["Kind"] = info.Kind;
  o["Position"] = info.Position;
  o["Total"] = info.Total;
  o["Percent"] = info.Percent;
  o["State"] = info.State;
  o["Event"] = info.Event;
  o["ThreadIndex"] = info.ThreadIndex;
  o["SizeKnown"] = info.SizeKnown;
  return json::serialize(o);
}

bool ProgressInfoFromJson(std::string_view text, TThreadProgressInfo& info) {
  json::error_code ec;
  const json::value v = json::parse(text, ec);
  if (ec || !v.is_object()) return false;
  const json::object& o = v.get_object();
  // The reset comes after the checks: a text that is no JSON object leaves the caller's record
  // untouched, while an accepted one starts from defaults, so absent members do not keep old
  // values.
  info = TThreadProgressInfo();
  ReadText(o, "Caption", info.Caption);
  ReadText(o, "Detail", info.Detail);
  ReadInt(o, "Kind", info.Kind);
  ReadInt(o, "Position", info.Position);
  ReadInt(o, "Total", info.Total);
  ReadInt(o, "Percent", info.Percent);
  ReadInt(o, "State", info.State);
  ReadInt(o, "Event", info.Event);
  ReadInt(o, "ThreadIndex", info.ThreadIndex);
  ReadInt(o, "SizeKnown", info.SizeKnown);
  return true;
}

bool PostProgressInfo(const TWindowHandle& window, unsigned message,
                      const TThreadProgressInfo& info) {
  return PostWindowMessage(window, TWindowMessage{message, 0, 0, ProgressInfoToJson(info)});
}

bool PostThreadProgress(std::string_view text, const TWindowHandle& window, unsigned message,
                        std::uint8_t kind) {
  TThreadProgressInfo info;
  info.Detail = std::string(text);
  info.Kind = kind;
  return PostProgressInfo(window, message, info);
}

void SendProgress(std::string_view caption, std::uint8_t kind, std::int64_t position,
                  std::uint8_t state, unsigned message, const TWindowHandle& window,
                  std::int64_t total) {
  // Leaves before any JSON is built when there is no window to receive it.
  if (window.IsNull()) return;
  // Position and Total stay 0 in the record; they serve here to work out Percent. Position 2 of
  // total 3 gives 2 / 0.03 = 66.7, rounded to 67.
  TThreadProgressInfo info;
  info.Caption = std::string(caption);
  info.Kind = kind;
  // A total of 0 would divide by zero: no percent then.
  if (total > 0)
    info.Percent = static_cast<std::int32_t>(
        std::lround(static_cast<double>(position) / (static_cast<double>(total) / 100.0)));
  if (state != 5) info.State = state;
  SendWindowMessage(window, TWindowMessage{message, 0, 0, ProgressInfoToJson(info)});
}

void ReadProgressMessage(TWindowMessage& message, TThreadProgressInfo& info) {
  const std::string text = std::move(message.payload);
  // A moved-from string has no guaranteed content, so the clear is what makes the payload
  // certainly empty.
  message.payload.clear();
  if (text.empty() || !ProgressInfoFromJson(text, info)) {
    // A failed parse does not touch info, so it is reset here; otherwise the receiver would see
    // the fields of an earlier message beside pkFailed.
    info = TThreadProgressInfo();
    info.Kind = pkFailed;
  }
}

bool PostForceClose(bool skipSnapshot) {
  // The flag travels in lParam, so this message has an empty payload and is not one for
  // ReadProgressMessage, which would report it as pkFailed.
  return PostWindowMessage(MainWindowHandle(),
                           TWindowMessage{WM_FORCE_CLOSE, 0, skipSnapshot ? 1 : 0, {}});
}
