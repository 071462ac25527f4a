// Body encodings: round trips, byte layout, and refusal of damaged bodies.
#include <gtest/gtest.h>

#include <random>

#include "client/body_codec.h"
#include "foundation/crc32c.h"
#include "foundation/tolva_exception.h"

namespace {
std::string RandomBytes(std::size_t n) {
  std::mt19937 gen(42);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

const TBodyEncoding kAll[] = {TBodyEncoding::SynLZ, TBodyEncoding::Gzip, TBodyEncoding::SynShaAes};
}  // namespace

TEST(BodyCodec, RoundTripsEveryEncoding) {
  const std::string samples[] = {"", "x", std::string(1024, 'a'), RandomBytes(300000),
                                 R"({"function":"test","data":[test]})"};
  for (auto e : kAll)
    for (const auto& s : samples)
      EXPECT_EQ(DecodeBody(e, EncodeBody(e, s, "key"), "key"), s) << BodyEncodingName(e);
}

TEST(BodyCodec, NamesMapBothWays) {
  for (auto e : kAll) EXPECT_EQ(BodyEncodingOfName(BodyEncodingName(e)), e);
  EXPECT_FALSE(BodyEncodingOfName("SynLZ").has_value());
  EXPECT_FALSE(BodyEncodingOfName("br").has_value());
}

TEST(BodyCodec, SynLzLayoutIsMagicSizeCrcThenLz4) {
  const std::string raw(5000, 'z');
  const std::string enc = EncodeBody(TBodyEncoding::SynLZ, raw, "");
  ASSERT_GT(enc.size(), 12u);
  EXPECT_EQ(enc.substr(0, 4), "TLZ1");
  EXPECT_EQ(static_cast<unsigned char>(enc[4]) | static_cast<unsigned char>(enc[5]) << 8, 5000);
  std::uint32_t crc = 0;
  for (int i = 3; i >= 0; --i) crc = crc << 8 | static_cast<unsigned char>(enc[8 + i]);
  EXPECT_EQ(crc, Crc32c(raw));
  EXPECT_LT(enc.size(), 200u);
}

TEST(BodyCodec, SynShaAesHasIvAndWholeBlocksAndFreshIv) {
  const std::string a = EncodeBody(TBodyEncoding::SynShaAes, "same", "k");
  const std::string b = EncodeBody(TBodyEncoding::SynShaAes, "same", "k");
  EXPECT_EQ((a.size() - 16) % 16, 0u);
  EXPECT_NE(a.substr(0, 16), b.substr(0, 16));
}

TEST(BodyCodec, RefusesDamagedOrForeignBodies) {
  const std::string raw = RandomBytes(4000);
  for (auto e : kAll) {
    std::string enc = EncodeBody(e, raw, "key");
    std::string flipped = enc;
    flipped[flipped.size() / 2] ^= 0x55;
    EXPECT_THROW(DecodeBody(e, flipped, "key"), ETolvaException) << BodyEncodingName(e);
    EXPECT_THROW(DecodeBody(e, enc.substr(0, enc.size() - 7), "key"), ETolvaException)
        << BodyEncodingName(e);
    EXPECT_THROW(DecodeBody(e, "plain text, not encoded", "key"), ETolvaException);
    EXPECT_THROW(DecodeBody(e, enc, "key", 100), ETolvaException) << "size bound";
  }
  const std::string enc = EncodeBody(TBodyEncoding::SynShaAes, raw, "key");
  EXPECT_THROW(DecodeBody(TBodyEncoding::SynShaAes, enc, "other key"), ETolvaException);
}
