// TServiceResult: the result words of the data service and the states of a
// service call. The wire word is the value's name.
#pragma once

#include <cstdint>
#include <string_view>

enum class TServiceResult : std::uint8_t {
  Ok = 0,
  NA = 1,
  Error = 2,
  Cancel = 3,
  Request = 4,
  NoConnection = 5,
  Pending = 6,
  Partial = 7,
  Conflict = 8,
  Uploading = 9,
};

// "Ok", "NA", ...
std::string_view ServiceResultWord(TServiceResult value);

// The value of a wire word; a word outside the list counts as Error.
TServiceResult ServiceResultOfWord(std::string_view word);
