// Protocol secrets: build defaults come in as compile definitions.
#include "client/protocol_settings.h"

#include <boost/json.hpp>
#include <mutex>

#include "foundation/tolva_exception.h"

#ifndef TOLVA_SERVICE_TOKEN_SECRET
#error "TOLVA_SERVICE_TOKEN_SECRET must be defined by the build"
#endif
#ifndef TOLVA_LOGIN_TOKEN_SECRET
#error "TOLVA_LOGIN_TOKEN_SECRET must be defined by the build"
#endif
#ifndef TOLVA_BODY_CIPHER_KEY
#error "TOLVA_BODY_CIPHER_KEY must be defined by the build"
#endif
#ifndef TOLVA_PASSWORD_SALT
#error "TOLVA_PASSWORD_SALT must be defined by the build"
#endif

namespace {
// A static inside a function is made at its first use, and the language makes that safe between
// threads, so the order in which source files are initialized does not matter.
std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

// Gives a reference to the shared object, so callers must hold Lock() for as long as they use it.
TProtocolSecrets& Current() {
  static TProtocolSecrets current = DefaultProtocolSecrets();
  return current;
}
}  // namespace

TProtocolSecrets DefaultProtocolSecrets() {
  // The values are matched by position with the members of TProtocolSecrets. All four are texts,
  // so a swapped pair would still compile.
  return {TOLVA_SERVICE_TOKEN_SECRET, TOLVA_LOGIN_TOKEN_SECRET, TOLVA_BODY_CIPHER_KEY,
          TOLVA_PASSWORD_SALT};
}

TProtocolSecrets ProtocolSecrets() {
  std::lock_guard guard(Lock());
  // The copy is made before the guard releases the lock, so the caller's values do not change
  // under a later replacement.
  return Current();
}

void SetProtocolSecrets(const TProtocolSecrets& secrets) {
  // One lock covers all four members, so a reader gets the set from before or after the call, not
  // a mixture.
  std::lock_guard guard(Lock());
  auto& current = Current();
  // An empty member means "leave as is": with only passwordSalt filled, the other three stay. A
  // secret therefore cannot be emptied through this function.
  if (!secrets.serviceTokenSecret.empty()) current.serviceTokenSecret = secrets.serviceTokenSecret;
  if (!secrets.loginTokenSecret.empty()) current.loginTokenSecret = secrets.loginTokenSecret;
  if (!secrets.bodyCipherKey.empty()) current.bodyCipherKey = secrets.bodyCipherKey;
  if (!secrets.passwordSalt.empty()) current.passwordSalt = secrets.passwordSalt;
}

TProtocolSecrets ProtocolSecretsFromJson(const boost::json::value& value) {
  const auto* object = value.if_object();
  if (!object) throw ETolvaException(TError::Err_invalid_value, {"protocol secrets: not an object"});
  // Members not named in the object stay empty, which SetProtocolSecrets takes as "keep". Nothing
  // in force changes here, so an exception leaves the current secrets as they were.
  TProtocolSecrets secrets;
  for (const auto& member : *object) {
    // The type is tested before the name, so an unknown member holding a number is reported as
    // "not a text".
    const auto* text = member.value().if_string();
    if (!text)
      throw ETolvaException(TError::Err_invalid_value,
                            {"protocol secrets: not a text", std::string(member.key())});
    if (member.key() == "serviceTokenSecret") secrets.serviceTokenSecret = *text;
    else if (member.key() == "loginTokenSecret") secrets.loginTokenSecret = *text;
    else if (member.key() == "bodyCipherKey") secrets.bodyCipherKey = *text;
    else if (member.key() == "passwordSalt") secrets.passwordSalt = *text;
    else
      throw ETolvaException(TError::Err_invalid_value,
                            {"protocol secrets: unknown member", std::string(member.key())});
  }
  return secrets;
}
