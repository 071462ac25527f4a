// Writing JSON texts whose numbers read as the program read them: a double is
// written in the shortest form that reads back to the same value, in plain
// decimals ("0.1", "12345678901234568000000") unless it is very small or very
// large, never as "1E-1". Boost.JSON's own serializer writes exponents.
#pragma once

#include <string>
#include <string_view>

#include <boost/json/fwd.hpp>

// The JSON text of a number; "null" for infinities and NaN, which JSON lacks.
std::string JsonNumberText(double value);

// The value as strict JSON, Boost.JSON's form except for doubles (above).
std::string SerializeJson(const boost::json::value& value);

// The text of a value as data, the one rule for every reader: a string as it
// stands, null as "", true and false as "1" and "0", a number as
// JsonNumberText writes it, an array or object as SerializeJson.
std::string JsonValueText(const boost::json::value& value);
// JsonValueText of a member; "" when document is no object or has no such member.
std::string JsonMemberText(const boost::json::value& document, std::string_view name);
