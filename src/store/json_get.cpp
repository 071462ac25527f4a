// JsonGet on top of the tolerant cursor's member lookup.
#include "store/json_get.h"

#include <sqlite3.h>

#include <string>

#include "foundation/tolerant_json.h"
#include "foundation/tolva_exception.h"

namespace {

void JsonGetFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (argc != 2 || sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
    sqlite3_result_null(context);
    return;
  }
  // The blob accessor reads the text in place; the text accessor would first
  // copy it to add a terminating zero.
  const auto* data = static_cast<const char*>(sqlite3_value_blob(argv[0]));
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
  switch (kind) {
    case ValueKind::String: {
      std::string_view content = raw.substr(1, raw.size() - 2);
      if (content.find('\\') == std::string_view::npos) {
        sqlite3_result_text(context, content.data(), static_cast<int>(content.size()), SQLITE_TRANSIENT);
      } else {
        const std::string text = tolerant_json::UnescapeString(raw);
        sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      }
      return;
    }
    case ValueKind::Number: {
      std::int64_t integer;
      if (tolerant_json::NumberIsInteger(raw, integer)) {
        sqlite3_result_int64(context, integer);
      } else {
        sqlite3_result_double(context, tolerant_json::NumberAsDouble(raw));
      }
      return;
    }
    case ValueKind::Object:
    case ValueKind::Array:
      sqlite3_result_text(context, raw.data(), static_cast<int>(raw.size()), SQLITE_TRANSIENT);
      return;
    case ValueKind::True: sqlite3_result_int(context, 1); return;
    case ValueKind::False: sqlite3_result_int(context, 0); return;
    default: sqlite3_result_null(context); return;
  }
}

}  // namespace

void RegisterJsonGet(sqlite3* db) {
  if (sqlite3_create_function(db, "JsonGet", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                              &JsonGetFunction, nullptr, nullptr) != SQLITE_OK) {
    throw ETolvaException(TError::Err_init, {"Cannot register the SQL function JsonGet",
                                             sqlite3_errmsg(db)});
  }
}
