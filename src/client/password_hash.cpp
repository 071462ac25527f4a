// Password digests for the login (OpenSSL 3).
#include "client/password_hash.h"

#include <openssl/evp.h>

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "client/protocol_settings.h"
#include "foundation/protocol_constants.h"
#include "foundation/tolva_exception.h"

namespace {
// Two digits for each byte with leading zeros kept, so the length is fixed: 16 bytes give 32
// digits.
std::string Hex(const unsigned char* bytes, std::size_t count, bool upper) {
  std::string out;
  char two[3];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(two, sizeof two, upper ? "%02X" : "%02x", bytes[i]);
    out += two;
  }
  return out;
}
// The UTF-8 text in CP1250; characters it lacks become "?".
std::string ToCp1250(std::string_view utf8) {
  iconv_t cd = iconv_open("CP1250", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw ETolvaException(TError::Err_init, {"iconv CP1250"});
  // Closes the descriptor on every way out, also when growing the output throws.
  struct Closer {
    iconv_t cd;
    ~Closer() { iconv_close(cd); }
  } closer{cd};
  std::string out;
  // iconv takes a pointer to non-const input, hence the writable copy.
  std::vector<char> input(utf8.begin(), utf8.end());
  char* in = input.data();
  std::size_t inLeft = input.size();
  char buffer[256];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    // Appended before the error is looked at: what was converted ahead of a bad character must
    // precede its "?".
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    // With E2BIG only the buffer is full; iconv has moved the input pointer on, and the next turn
    // continues from there with an empty buffer.
    if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ or EINVAL: skip the whole UTF-8 character.
    out += '?';
    // Starts at one byte so that the loop always advances, then takes the continuation bytes
    // (10xxxxxx). For E4 B8 AD skip becomes 3, giving one "?" instead of three.
    std::size_t skip = 1;
    while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) ++skip;
    in += skip;
    inLeft -= skip;
  }
  return out;
}
}  // namespace

// Only the bytes hashed differ from PasswordMD5: "é" is C3 A9 in UTF-8 but E9 in CP1250, so the
// digests differ, while a plain ASCII password gives the same digest both ways.
std::string PasswordMD5Cp1250(std::string_view utf8Password) { return PasswordMD5(ToCp1250(utf8Password)); }

std::string PasswordMD5(std::string_view password) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(password.data(), password.size(), digest, &size, EVP_md5(), nullptr) != 1)
    throw ETolvaException(TError::Err_init, {"MD5 failed"});
  // EVP_Digest sets the size to 16 for MD5; the rest of the buffer is not filled and must not be
  // printed.
  return Hex(digest, size, true);
}

std::string PasswordPBKDF2(std::string_view password, std::string_view salt) {
  // The array size is also the derived length passed to OpenSSL, so changing it changes the length
  // of the hash text: 32 bytes give 64 digits.
  unsigned char key[32];
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), kPbkdf2Rounds, EVP_sha256(), sizeof key, key) != 1)
    throw ETolvaException(TError::Err_init, {"PBKDF2 failed"});
  return Hex(key, sizeof key, false);
}

std::string PasswordPBKDF2(std::string_view password) {
  // The salt is read anew on each call, so a replaced salt applies from the next hash on.
  return PasswordPBKDF2(password, ProtocolSecrets().passwordSalt);
}
