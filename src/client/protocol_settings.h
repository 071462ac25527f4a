// The shared secrets of the wire protocol: the two token secrets, the body
// cipher key and the user-password salt. Each is a setting whose default comes
// from the build (CMake cache variables TOLVA_SERVICE_TOKEN_SECRET,
// TOLVA_LOGIN_TOKEN_SECRET, TOLVA_BODY_CIPHER_KEY, TOLVA_PASSWORD_SALT), and a
// deployment may replace them at start, before any service call is made.
#pragma once

#include <string>

#include <boost/json/fwd.hpp>

struct TProtocolSecrets {
  std::string serviceTokenSecret;  // signs every bearer token (braced GUID, 38 chars)
  std::string loginTokenSecret;    // signs the login and lost-password tokens
  std::string bodyCipherKey;       // key text of the "synshaaes" body encoding
  std::string passwordSalt;        // salt of the PBKDF2 user-password hash
};

// The build defaults.
TProtocolSecrets DefaultProtocolSecrets();

// The secrets in force (the build defaults until replaced). Any thread.
TProtocolSecrets ProtocolSecrets();

// Replaces the secrets in force; empty members keep their current value.
// Call at start, before service threads run.
void SetProtocolSecrets(const TProtocolSecrets& secrets);

// Reads {"serviceTokenSecret": ..., "loginTokenSecret": ..., "bodyCipherKey": ...,
// "passwordSalt": ...} (any subset); unknown members are refused. Throws
// ETolvaException (Err_invalid_value) on a malformed object.
TProtocolSecrets ProtocolSecretsFromJson(const boost::json::value& value);
