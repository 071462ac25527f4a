// Reading the loosely written JSON of stored records and service answers
// (member names without quotes are accepted) without raising: a text that
// does not read gives null, which every record reader treats as "no data".
#pragma once

#include <string_view>

#include <boost/json/value.hpp>

boost::json::value ParseLooseOrNull(std::string_view text);

// A number for the documents the records write: whole numbers as integers, so 0 stays "0".
boost::json::value JsonNumber(double value);
