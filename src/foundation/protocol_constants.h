// Constants of the wire protocol and the data that the program, the store and
// the stand-in service must agree on. Each is defined here once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Rows with an ID below this bound are the service's global data; from it up
// they are the customer's own (two-schema tables keep them in the customer schema).
inline constexpr std::int64_t kOwnIdBound = 2000000;
inline constexpr std::string_view kOwnIdBoundText = "2000000";

// PBKDF2 rounds of the token signers' key stretching and of the user-password hash.
inline constexpr int kPbkdf2Rounds = 20000;

// Size of one upload part: the client cuts files into parts of this size and
// the service refuses larger ones.
inline constexpr std::size_t kUploadPartSize = 262144;
