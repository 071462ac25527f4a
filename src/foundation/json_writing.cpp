// JSON texts with plain decimal numbers.
#include "foundation/json_writing.h"

#include <array>
#include <charconv>
#include <cmath>

#include <boost/json.hpp>

namespace {

// Plain decimals between these bounds; beyond them the exponent form is shorter
// and no one reads such values as ordinary decimals.
constexpr double kPlainBelow = 1e21;
constexpr double kPlainFrom = 1e-7;

// Walks the value recursively and appends to out, one call level per nesting level. Doubles go
// through JsonNumberText at every depth, which is why arrays and objects are written here and not
// handed to Boost.JSON whole.
void Write(const boost::json::value& value, std::string& out) {
  switch (value.kind()) {
    case boost::json::kind::double_:
      out += JsonNumberText(value.get_double());
      return;
    case boost::json::kind::array: {
      out += '[';
      bool first = true;
      for (const auto& item : value.get_array()) {
        if (!first) out += ',';
        first = false;
        Write(item, out);
      }
      out += ']';
      return;
    }
    case boost::json::kind::object: {
      out += '{';
      bool first = true;
      for (const auto& member : value.get_object()) {
        if (!first) out += ',';
        first = false;
        // The key is serialized as a string so that quotes and control characters in it are
        // escaped.
        out += boost::json::serialize(boost::json::string_view(member.key()));
        out += ':';
        Write(member.value(), out);
      }
      out += '}';
      return;
    }
    default:
      out += boost::json::serialize(value);
      return;
  }
}

}  // namespace

std::string JsonNumberText(double value) {
  if (!std::isfinite(value)) return "null";
  std::array<char, 400> buffer;  // room for the longest plain form below kPlainBelow
  const double magnitude = std::fabs(value);
  // Zero is tested apart because it lies below kPlainFrom. The lower bound is included and the
  // upper is not: 1e-7 gives "0.0000001", 1e21 gives "1e+21".
  const bool plain = magnitude == 0 || (magnitude >= kPlainFrom && magnitude < kPlainBelow);
  // Without a precision, to_chars writes the fewest digits that read back to the same double. A
  // whole number gets no decimal point, so 3.0 is written as "3".
  const auto result = plain ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed)
                            : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  // to_chars writes no terminating zero; result.ptr marks the end of the digits.
  std::string text(buffer.data(), result.ptr);
  return text;
}

std::string SerializeJson(const boost::json::value& value) {
  std::string out;
  Write(value, out);
  return out;
}

std::string JsonValueText(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::null: return {};
    // Only a value that is itself a boolean becomes 1 or 0; inside an array or object it goes
    // through SerializeJson and stays true or false.
    case boost::json::kind::bool_: return value.get_bool() ? "1" : "0";
    case boost::json::kind::string: return std::string(value.get_string());
    case boost::json::kind::int64: return std::to_string(value.get_int64());
    case boost::json::kind::uint64: return std::to_string(value.get_uint64());
    case boost::json::kind::double_: return JsonNumberText(value.get_double());
    default: return SerializeJson(value);
  }
}

std::string JsonMemberText(const boost::json::value& document, std::string_view name) {
  const boost::json::object* object = document.if_object();
  const boost::json::value* member = object ? object->if_contains(name) : nullptr;
  return member ? JsonValueText(*member) : std::string();
}
