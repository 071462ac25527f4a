// Bearer tokens: layout, verification, refusals.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <chrono>

#include "client/service_token.h"
#include "foundation/tolva_exception.h"

namespace {
// Follows a bearer token through its life: ComputeToken adds the standard claims to the caller's
// own and signs the result, and Verify of a signer with the same secret gives the claims back or
// refuses. Verify receives the clock as an argument, so expiry is tested by passing a later time
// instead of waiting. The tests share one signer, and its address goes into the table of refused
// cases.
std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

const TJWTS3512& Signer() {
  static const TJWTS3512 signer("{00000000-1111-2222-3333-444444444444}");
  return signer;
}
}  // namespace

TEST(ServiceToken, SentFormIsPayloadDotSignatureWithClaimsInOrder) {
  const std::string token =
      ComputeToken(Signer(), {{"lic", "demo"}}, kTokenIssuer, "requestupdate", kTokenAudience, 180);
  const auto dot = token.find('.');
  ASSERT_NE(dot, std::string::npos);
  EXPECT_EQ(token.find('.', dot + 1), std::string::npos) << "header part is not sent";
  const auto payload = Base64UrlDecode(token.substr(0, dot));
  ASSERT_TRUE(payload);
  const auto object = boost::json::parse(*payload).as_object();
  // Boost.JSON objects keep the order in which members were parsed, so this loop sees the claims
  // in the order they have in the payload.
  std::vector<std::string> names;
  for (const auto& m : object) names.emplace_back(m.key());
  EXPECT_EQ(names, (std::vector<std::string>{"lic", "iss", "sub", "aud", "exp", "jti"}));
  EXPECT_EQ(object.at("iss"), "Tolva");
  EXPECT_EQ(object.at("aud"), " ");
  const auto exp = object.at("exp").as_int64();
  // The lifetime is given in minutes and exp is in seconds: 180 * 60 = 10800 after now. The 5
  // seconds allow for the clock moving between the two calls.
  EXPECT_NEAR(static_cast<double>(exp), static_cast<double>(Now() + 180 * 60), 5.0);
  // The signature covers the header part that was not sent.
  EXPECT_EQ(token.substr(dot + 1),
            Signer().Sign(Base64UrlEncode(R"({"alg":"S3512","typ":"JWT"})") + "." +
                          token.substr(0, dot)));
}

TEST(ServiceToken, VerifyAcceptsOwnAndRefusesForgedExpiredOrForeign) {
  const std::string token = ComputeToken(Signer(), {}, "Tolva", "test", " ", 180);
  ASSERT_TRUE(Signer().Verify(token, Now()));
  EXPECT_EQ(Signer().Verify(token, Now())->at("sub"), "test");

  const TJWTS3512 other("{99999999-1111-2222-3333-444444444444}");
  std::string forged = token;
  // Whatever stands here is changed to a different letter, so the payload is certain to differ
  // from the signed one.
  forged[3] = forged[3] == 'A' ? 'B' : 'A';
  const struct {
    std::string token;
    // The time handed to Verify; 181 * 60 lies one minute past the 180 minute lifetime.
    std::int64_t now;
    const TJWTS3512* signer;
  } refused[] = {
      {token, Now() + 181 * 60, &Signer()},  // expired
      {forged, Now(), &Signer()},            // payload changed
      {token, Now(), &other},                // other secret
      {"", Now(), &Signer()},
      {"abc", Now(), &Signer()},
      {"a.b.c", Now(), &Signer()},
  };
  for (const auto& r : refused) EXPECT_FALSE(r.signer->Verify(r.token, r.now)) << r.token;
}

TEST(ServiceToken, MissingClaimOrOversizeIsRefused) {
  try {
    // An empty subject counts as a missing claim and throws before a token is made.
    ComputeToken(Signer(), {}, "Tolva", "", " ", 180);
    FAIL();
  } catch (const ETolvaException& e) {
    EXPECT_STREQ(e.what(), "TJWTS3512.PayloadJSON: missing sub");
  }
  try {
    ComputeToken(Signer(), {{"big", std::string(4000, 'x')}}, "Tolva", "f", " ", 180);
    FAIL();
  } catch (const ETolvaException& e) {
    // rfind from position 0 is a prefix test, which leaves the reported length open.
    EXPECT_EQ(std::string(e.what()).rfind("TJWTS3512.Compute oversize: len=", 0), 0u);
  }
}

TEST(ServiceToken, Base64UrlRoundTrip) {
  for (std::string s : {"", "a", "ab", "abc", "abcd", "\xff\xfe\x00\x01"})
    EXPECT_EQ(Base64UrlDecode(Base64UrlEncode(s)), s);
  // "+" and "/" belong to plain Base64; the URL form has "-" and "_" in their place.
  EXPECT_FALSE(Base64UrlDecode("a+b/"));
}
