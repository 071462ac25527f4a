/*
 * Turns a failed lenient parse into null, and writes whole doubles of magnitude below 1e15 as
 * integers: 3.0 becomes 3, while 2.5 stays a double.
 */
#include "records/loose_json.h"

#include <boost/json.hpp>

#include "foundation/tolerant_json.h"
#include "foundation/tolva_exception.h"

boost::json::value JsonNumber(double value) {
  if (value == static_cast<double>(static_cast<std::int64_t>(value)) && value > -1e15 && value < 1e15)
    return static_cast<std::int64_t>(value);
  return value;
}

boost::json::value ParseLooseOrNull(std::string_view text) {
  try {
    return tolerant_json::Parse(text);
  } catch (const ETolvaException&) {
    return nullptr;  // malformed: the callers' "no data" case
  }
}
