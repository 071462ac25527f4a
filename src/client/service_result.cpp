// Words of TServiceResult, in the order of the enumeration.
#include "client/service_result.h"

#include <array>

namespace {
// Translates service states to wire words and back by array position, so each word's index must
// equal its enumerator's value, 0 to 9.
constexpr std::array<std::string_view, 10> kWords = {
    "Ok", "NA", "Error", "Cancel", "Request", "NoConnection", "Pending", "Partial", "Conflict",
    "Uploading"};
}

std::string_view ServiceResultWord(TServiceResult value) {
  return kWords[static_cast<std::size_t>(value)];
}

TServiceResult ServiceResultOfWord(std::string_view word) {
  // The comparison is case-sensitive: "Pending" gives value 6, "pending" gives Error.
  for (std::size_t i = 0; i < kWords.size(); ++i)
    if (kWords[i] == word) return static_cast<TServiceResult>(i);
  return TServiceResult::Error;
}
