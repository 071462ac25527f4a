// Token computation and verification (OpenSSL 3).
#include "client/service_token.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <boost/json.hpp>
#include <chrono>

#include "client/protocol_settings.h"
#include "foundation/protocol_constants.h"
#include "foundation/tolva_exception.h"
#include "foundation/unique_id.h"

namespace {
// Builds and checks signed, expiring tokens whose constant header is left out of the text that is
// sent. A signer stretches its secret once into a key; Compute then serialises the claims, encodes
// them and signs header, dot and body with that key. Verify rebuilds the same signing input from
// the body it was given, compares the signatures, and only then decodes the payload and looks at
// its expiry. The header text enters both the key and the signing input, so tokens issued before a
// change to it no longer verify.
constexpr const char* kHeaderJson = R"({"alg":"S3512","typ":"JWT"})";
constexpr std::size_t kMaxToken = 4096;

const std::string& HeaderPart() {
  // Encoded on first use; a function-local static is initialised exactly once even when several
  // threads arrive together.
  static const std::string header = Base64UrlEncode(kHeaderJson);
  return header;
}

// Hashes both pieces as one continuous message without joining them in memory. The result is the
// 64 raw digest bytes, not hex text.
std::string Sha3_512(std::string_view a, std::string_view b) {
  unsigned char digest[64];
  unsigned int size = 0;
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha3_512(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), a.data(), a.size()) != 1 ||
      EVP_DigestUpdate(ctx.get(), b.data(), b.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1)
    throw ETolvaException(TError::Err_init, {"SHA3-512 failed"});
  return std::string(reinterpret_cast<char*>(digest), size);
}

std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}
}  // namespace

std::string Base64UrlEncode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Three bytes form 24 bits, read as four 6-bit indexes: "Man" is 0x4D616E, the indexes are 19,
  // 22, 5 and 46, and the text is "TWFu". The casts to unsigned char keep bytes from 0x80 up from
  // being sign-extended over their neighbours.
  for (; i + 2 < bytes.size(); i += 3) {
    const auto v = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16 |
                   static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                   static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  // One left-over byte gives two characters and two give three, with the missing low bits as zero:
  // "M" becomes "TQ", "Ma" becomes "TWE".
  if (rest > 0) {
    unsigned v = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16;
    if (rest == 2) v |= static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    if (rest == 2) out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

std::optional<std::string> Base64UrlDecode(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    // The padding sign and the '+' and '/' of plain Base64 end here too, and a single such
    // character rejects the whole text.
    return -1;
  };
  // A single left-over character carries 6 bits, less than a byte, so no encoded text has this
  // length.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    const int v = value(c);
    if (v < 0) return std::nullopt;
    // Bits already written out are not cleared: they leave at the top of the unsigned value, and
    // the mask below takes just the eight wanted. After each character count is 0, 2, 4 or 6.
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

TJWTS3512::TJWTS3512(const std::string& secret) {
  const std::string salt = HeaderPart() + ".";
  // Sized before the call, which writes straight into the string and takes the key length from it.
  key_.resize(64);
  if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), kPbkdf2Rounds, EVP_sha3_512(),
                        static_cast<int>(key_.size()),
                        reinterpret_cast<unsigned char*>(key_.data())) != 1)
    throw ETolvaException(TError::Err_init, {"PBKDF2 failed"});
}

std::string TJWTS3512::Sign(const std::string& signingInput) const {
  return Base64UrlEncode(Sha3_512(key_, signingInput));
}

std::string TJWTS3512::Compute(const TTokenPairs& pairs, const std::string& issuer,
                               const std::string& subject, const std::string& audience,
                               int expirationMinutes) const {
  const std::pair<const char*, const std::string*> claims[] = {
      {"iss", &issuer}, {"sub", &subject}, {"aud", &audience}};
  // Only a zero-length value is refused, so the single blank of kTokenAudience passes. The first
  // empty claim in the order iss, sub, aud is the one named.
  for (const auto& [name, value] : claims)
    if (value->empty())
      throw ETolvaException(TError::Err_invalid_value,
                            {std::string("TJWTS3512.PayloadJSON: missing ") + name});
  boost::json::object payload;
  // The pairs go in first so that the fixed claims below overwrite a pair of the same name; among
  // pairs with equal names the last one wins.
  for (const auto& [name, value] : pairs) payload[name] = value;
  payload["iss"] = issuer;
  payload["sub"] = subject;
  payload["aud"] = audience;
  // Widened before the multiplication so that large minute counts do not overflow an int; 180
  // minutes add 10800 seconds.
  payload["exp"] = NowSeconds() + std::int64_t{expirationMinutes} * 60;
  payload["jti"] = NewUniqueIDText(0);
  const std::string body = Base64UrlEncode(boost::json::serialize(payload));
  const std::string signature = Sign(HeaderPart() + "." + body);
  // The header counts although it is not sent. It takes 36 characters, the signature 86 and the
  // dots 2, which leaves at most 3972 for the body.
  const std::size_t length = HeaderPart().size() + 1 + body.size() + 1 + signature.size();
  if (length > kMaxToken)
    throw ETolvaException(TError::Err_invalid_value,
                          {"TJWTS3512.Compute oversize: len=" + std::to_string(length)});
  return body + "." + signature;
}

std::optional<boost::json::object> TJWTS3512::Verify(const std::string& token,
                                                     std::int64_t now) const {
  const auto dot = token.find('.');
  // Exactly one dot is allowed, so a three-part token that still has its header is refused, before
  // any hashing is done.
  if (dot == std::string::npos || token.find('.', dot + 1) != std::string::npos ||
      token.size() > kMaxToken)
    return std::nullopt;
  const std::string body = token.substr(0, dot);
  const std::string expected = Sign(HeaderPart() + "." + body);
  const std::string given = token.substr(dot + 1);
  // CRYPTO_memcmp needs equal lengths, hence the size test first. Its running time does not depend
  // on where the first difference lies.
  if (given.size() != expected.size() ||
      CRYPTO_memcmp(given.data(), expected.data(), given.size()) != 0)
    return std::nullopt;
  const auto json = Base64UrlDecode(body);
  if (!json) return std::nullopt;
  boost::system::error_code ec;
  auto value = boost::json::parse(*json, ec);
  if (ec || !value.is_object()) return std::nullopt;
  auto& payload = value.as_object();
  const auto* exp = payload.if_contains("exp");
  // The expiry second itself is already too late: "exp" 1000 passes at now 999 and fails at 1000.
  // A value written as 1000.0 parses as a double and is refused.
  if (!exp || !exp->is_int64() || exp->as_int64() <= now) return std::nullopt;
  return std::move(payload);
}

std::string ComputeToken(const TJWTS3512& signer, const TTokenPairs& pairs,
                         const std::string& issuer, const std::string& subject,
                         const std::string& audience, int expirationMinutes) {
  return signer.Compute(pairs, issuer, subject, audience, expirationMinutes);
}

std::string CreateAccessToken(const TTokenPairs& pairs, int expirationMinutes,
                              const std::string& issuer, const std::string& subject) {
  // A new signer per call takes up the secret as it is now, at the price of a full key derivation;
  // ComputeToken uses the signer its caller keeps.
  const TJWTS3512 signer(ProtocolSecrets().loginTokenSecret);
  return signer.Compute(pairs, issuer, subject, kTokenAudience, expirationMinutes);
}
