// Password digests for the login (OpenSSL 3).
#include "client/password_hash.h"

#include <openssl/evp.h>

#include <cstdio>

#include "client/protocol_settings.h"
#include "foundation/protocol_constants.h"
#include "foundation/tolva_exception.h"

namespace {
std::string Hex(const unsigned char* bytes, std::size_t count, bool upper) {
  std::string out;
  char two[3];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(two, sizeof two, upper ? "%02X" : "%02x", bytes[i]);
    out += two;
  }
  return out;
}
}  // namespace

std::string PasswordMD5(std::string_view password) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(password.data(), password.size(), digest, &size, EVP_md5(), nullptr) != 1)
    throw ETolvaException(TError::Err_init, {"MD5 failed"});
  return Hex(digest, size, true);
}

std::string PasswordPBKDF2(std::string_view password, std::string_view salt) {
  unsigned char key[32];
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), kPbkdf2Rounds, EVP_sha256(), sizeof key, key) != 1)
    throw ETolvaException(TError::Err_init, {"PBKDF2 failed"});
  return Hex(key, sizeof key, false);
}

std::string PasswordPBKDF2(std::string_view password) {
  return PasswordPBKDF2(password, ProtocolSecrets().passwordSalt);
}
