// Masks secrets in texts bound for the log (request bodies, answers): the
// values of members whose name speaks of a token, password or hash, and any
// text that looks like a signed token. The rest of the text is kept byte for
// byte, so it stays readable and need not be valid JSON. Any thread.
#pragma once

#include <string>
#include <string_view>

// What a masked value is replaced by.
inline constexpr std::string_view kMaskedValue = "***";

std::string MaskSecretsForLog(std::string_view text);
