// JsonGet on top of the tolerant cursor's member lookup.
#include "store/json_get.h"

#include <sqlite3.h>

#include <string>

#include "foundation/tolerant_json.h"
#include "foundation/tolva_exception.h"

namespace {

// Ties the stop callback to its argument. The context is only borrowed, so it must stay alive as
// long as the function is registered.
struct JsonGetStopper {
  TJsonGetStop stop;
  const void* context;
};

void JsonGetFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  // Asked on every call, so an overlong statement ends at its next JsonGet. Without a stopper
  // there is no limit.
  if (const auto* stopper = static_cast<const JsonGetStopper*>(sqlite3_user_data(context));
      stopper && stopper->stop(stopper->context)) {
    sqlite3_result_error(context, "the statement ran past its time limit", -1);
    return;
  }
  if (argc != 2 || sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
    sqlite3_result_null(context);
    return;
  }
  // The blob accessor reads the text in place; the text accessor would first
  // copy it to add a terminating zero.
  const auto* data = static_cast<const char*>(sqlite3_value_blob(argv[0]));
  // The length is read after the pointer, since fetching a value may convert it and change its
  // size; the name below follows the same order.
  const int dataLength = sqlite3_value_bytes(argv[0]);
  const auto* name = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
  if (!data || !name) {
    sqlite3_result_null(context);
    return;
  }
  const int nameLength = sqlite3_value_bytes(argv[1]);
  using tolerant_json::ValueKind;
  ValueKind kind;
  std::string_view raw;
  if (!tolerant_json::FindMember(std::string_view(data, static_cast<std::size_t>(dataLength)),
                                 std::string_view(name, static_cast<std::size_t>(nameLength)), kind, raw)) {
    sqlite3_result_null(context);
    return;
  }
  std::string scratch;
  // The value's text may point into scratch or the SQL argument, so SQLite is told to copy it
  // (SQLITE_TRANSIENT) before both go away.
  const TJsonGetValue value = JsonGetValue(kind, raw, scratch);
  switch (value.kind) {
    case TJsonGetValue::Text:
      sqlite3_result_text(context, value.text.data(), static_cast<int>(value.text.size()), SQLITE_TRANSIENT);
      return;
    case TJsonGetValue::Integer: sqlite3_result_int64(context, value.integer); return;
    case TJsonGetValue::Real: sqlite3_result_double(context, value.real); return;
    case TJsonGetValue::Null: sqlite3_result_null(context); return;
  }
}

}  // namespace

TJsonGetValue JsonGetValue(tolerant_json::ValueKind kind, std::string_view raw, std::string& scratch) {
  using tolerant_json::ValueKind;
  TJsonGetValue value;
  switch (kind) {
    case ValueKind::String:
      value.kind = TJsonGetValue::Text;
      // Raw includes both quotes: "ab" has size 4, and substr(1, 2) leaves ab. Only text with a
      // backslash is unescaped into scratch, which must then outlive the result.
      value.text = raw.substr(1, raw.size() - 2);
      if (value.text.find('\\') != std::string_view::npos) {
        scratch = tolerant_json::UnescapeString(raw);
        value.text = scratch;
      }
      break;
    case ValueKind::Number:
      if (tolerant_json::NumberIsInteger(raw, value.integer)) {
        value.kind = TJsonGetValue::Integer;
      } else {
        value.kind = TJsonGetValue::Real;
        value.real = tolerant_json::NumberAsDouble(raw);
      }
      break;
    case ValueKind::Object:
    case ValueKind::Array:
      value.kind = TJsonGetValue::Text;
      // Objects and arrays are returned as their JSON text, so calls can be nested:
      // JsonGet(JsonGet(d, 'a'), 'b').
      value.text = raw;
      break;
    case ValueKind::True:
    case ValueKind::False:
      value.kind = TJsonGetValue::Integer;
      // Booleans become 1 and 0, so SQL conditions can use them directly.
      value.integer = kind == ValueKind::True ? 1 : 0;
      break;
    default: break;
  }
  return value;
}

void RegisterJsonGet(sqlite3* db, TJsonGetStop stop, const void* context) {
  // The connection owns the stopper: freed when the function is replaced or the connection closes.
  auto* stopper = stop ? new JsonGetStopper{stop, context} : nullptr;
  // SQLite runs the destructor even when registration fails, so the stopper must not be deleted
  // again before the throw.
  if (sqlite3_create_function_v2(db, "JsonGet", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, stopper,
                                 &JsonGetFunction, nullptr, nullptr,
                                 [](void* p) { delete static_cast<JsonGetStopper*>(p); }) != SQLITE_OK) {
    throw ETolvaException(TError::Err_init, {"Cannot register the SQL function JsonGet",
                                             sqlite3_errmsg(db)});
  }
}
