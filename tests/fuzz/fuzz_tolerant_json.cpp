/*
 * Runs one input through the cursor's reading and skipping, the member lookup and the whole-text
 * conversions, dropping their results.
 */
#include <boost/json/value.hpp>

#include <string_view>

#include "foundation/tolerant_json.h"
#include "fuzz/fuzz_targets.h"

namespace fuzz_targets {

int TolerantJson(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tolerant_json::JsonCursor cursor(text);
  tolerant_json::ValueKind kind;
  std::string_view raw;
  if (cursor.ReadValue(kind, raw)) {
    (void)tolerant_json::ValueText(kind, raw);
    std::int64_t n = 0;
    (void)tolerant_json::ReadInt64(kind, raw, n);
  }
  // A new cursor, as the first has already moved on.
  tolerant_json::JsonCursor fast(text);
  (void)fast.SkipValueFast(kind, raw);
  (void)tolerant_json::FindMember(text, "id", kind, raw);
  // Refusing the text with a standard exception is an accepted outcome.
  try {
    (void)tolerant_json::Parse(text);
    (void)tolerant_json::ToStrictJson(text);
  } catch (const std::exception&) {
  }
  return 0;
}

}  // namespace fuzz_targets
