// Bearer tokens of the data service: a JSON Web Token signed with SHA3-512
// over a PBKDF2-stretched secret, sent without its header part.
//   header    {"alg":"S3512","typ":"JWT"}  (Base64URL form H; not sent)
//   key       PBKDF2-HMAC-SHA3-512(secret, salt = H + ".", 20000 rounds, 64 bytes)
//   signature SHA3-512(key + H + "." + P), Base64URL
//   sent      P + "." + signature, P = Base64URL of the payload JSON
// The payload holds the caller's name/value pairs, then "iss", "sub", "aud",
// "exp" (Unix seconds) and "jti", in this order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/json/object.hpp>

using TTokenPairs = std::vector<std::pair<std::string, std::string>>;

// A signer for one secret; the stretched key is computed once at construction
// (20000 PBKDF2 rounds), so keep one signer per thread. Not shared between threads.
class TJWTS3512 {
 public:
  explicit TJWTS3512(const std::string& secret);

  // The token without its header part. Throws ETolvaException (Err_invalid_value)
  // with "TJWTS3512.PayloadJSON: missing iss" (sub, aud) when a claim is empty
  // and "TJWTS3512.Compute oversize: len=N" when the three-part form exceeds 4096.
  std::string Compute(const TTokenPairs& pairs, const std::string& issuer,
                      const std::string& subject, const std::string& audience,
                      int expirationMinutes) const;

  // The payload of a token signed with this secret whose "exp" lies after now
  // (Unix seconds); nothing when the form, the signature or the expiry is wrong.
  std::optional<boost::json::object> Verify(const std::string& token, std::int64_t now) const;

  // The raw signature of a signing input (exposed for tests of the layout).
  std::string Sign(const std::string& signingInput) const;

 private:
  std::string key_;
};

// The token of a service request: issuer "Tolva", subject = the function,
// audience " ", valid 180 minutes, no pairs.
std::string ComputeToken(const TJWTS3512& signer, const TTokenPairs& pairs,
                         const std::string& issuer, const std::string& subject,
                         const std::string& audience, int expirationMinutes);

// A token signed with the login token secret in force; the pairs enter the payload.
std::string CreateAccessToken(const TTokenPairs& pairs, int expirationMinutes,
                              const std::string& issuer, const std::string& subject);

// Base64URL without padding (the token's alphabet), and back; nothing on a bad text.
std::string Base64UrlEncode(std::string_view bytes);
std::optional<std::string> Base64UrlDecode(std::string_view text);

// The claim values every service token carries.
inline constexpr const char* kTokenIssuer = "Tolva";
inline constexpr const char* kTokenAudience = " ";
inline constexpr int kTokenMinutes = 180;
