// Body encodings: round trips, byte layout, and refusal of damaged bodies.
#include <gtest/gtest.h>

#include <random>

#include "client/body_codec.h"
#include "foundation/crc32c.h"
#include "foundation/tolva_exception.h"

namespace {
// Encodes sample bodies with EncodeBody, then checks that they decode to the same bytes, or that
// damage, a foreign body, a wrong key or a tight size cap ends in ETolvaException. The round trip
// and the refusals loop over kAll and kDecoders, so an entry added to either table is covered by
// both. The random bytes come from a fixed seed, so a failure repeats with the same data.
std::string RandomBytes(std::size_t n) {
  std::mt19937 gen(42);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

const TBodyEncoding kAll[] = {TBodyEncoding::SynLZ, TBodyEncoding::Gzip, TBodyEncoding::SynShaAes};

using TDecoder = std::string (*)(TBodyEncoding, const std::string&, std::string_view, std::size_t);
struct TNamedDecoder {
  const char* name;
  TDecoder decode;
};
// Both ways must read the same bodies alike: from a view, and taking the body over.
const TNamedDecoder kDecoders[] = {
    {"view",
     [](TBodyEncoding e, const std::string& body, std::string_view key, std::size_t max) {
       return DecodeBody(e, body, key, max);
     }},
    {"owned",
     [](TBodyEncoding e, const std::string& body, std::string_view key, std::size_t max) {
       // The copy gives the decoder a body of its own, as the refusal test decodes the same
       // encoded text again afterwards.
       return DecodeOwnedBody(e, std::string(body), key, max);
     }},
};
}  // namespace

TEST(BodyCodec, RoundTripsEveryEncoding) {
  // The large sample lies on pages mapped ahead.
  const std::string samples[] = {"", "x", std::string(1024, 'a'), RandomBytes(300000),
                                 R"({"function":"test","data":[test]})", RandomBytes(5u << 20) + std::string(3u << 20, 'q')};
  for (const auto& d : kDecoders)
    for (auto e : kAll)
      for (const auto& s : samples)
        EXPECT_EQ(d.decode(e, EncodeBody(e, s, "key"), "key", kMaxDecodedBody), s)
            << d.name << " " << BodyEncodingName(e) << " " << s.size();
}

TEST(BodyCodec, NamesMapBothWays) {
  for (auto e : kAll) EXPECT_EQ(BodyEncodingOfName(BodyEncodingName(e)), e);
  // The lookup takes the text BodyEncodingName gives, which is not the enumerator's spelling; an
  // unknown name gives an empty optional.
  EXPECT_FALSE(BodyEncodingOfName("SynLZ").has_value());
  EXPECT_FALSE(BodyEncodingOfName("br").has_value());
}

TEST(BodyCodec, SynLzLayoutIsMagicSizeCrcThenLz4) {
  const std::string raw(5000, 'z');
  const std::string enc = EncodeBody(TBodyEncoding::SynLZ, raw, "");
  // Guards the reads below, which index up to byte 11.
  ASSERT_GT(enc.size(), 12u);
  EXPECT_EQ(enc.substr(0, 4), "TLZ1");
  // The size is stored low byte first: 5000 is 0x1388, so byte 4 is 0x88 and byte 5 is 0x13.
  EXPECT_EQ(static_cast<unsigned char>(enc[4]) | static_cast<unsigned char>(enc[5]) << 8, 5000);
  std::uint32_t crc = 0;
  // Walks from byte 11 down to byte 8, because the checksum is also stored low byte first.
  for (int i = 3; i >= 0; --i) crc = crc << 8 | static_cast<unsigned char>(enc[8 + i]);
  EXPECT_EQ(crc, Crc32c(raw));
  EXPECT_LT(enc.size(), 200u);
}

TEST(BodyCodec, SynShaAesHasIvAndWholeBlocksAndFreshIv) {
  const std::string a = EncodeBody(TBodyEncoding::SynShaAes, "same", "k");
  const std::string b = EncodeBody(TBodyEncoding::SynShaAes, "same", "k");
  EXPECT_EQ((a.size() - 16) % 16, 0u);
  // Same text and key, yet the leading 16 bytes must differ between calls.
  EXPECT_NE(a.substr(0, 16), b.substr(0, 16));
}

TEST(BodyCodec, RefusesDamagedOrForeignBodies) {
  const std::string raw = RandomBytes(4000);
  for (const auto& d : kDecoders) {
    for (auto e : kAll) {
      std::string enc = EncodeBody(e, raw, "key");
      std::string flipped = enc;
      // XOR with a nonzero mask is certain to change the byte.
      flipped[flipped.size() / 2] ^= 0x55;
      EXPECT_THROW(d.decode(e, flipped, "key", kMaxDecodedBody), ETolvaException) << d.name << " " << BodyEncodingName(e);
      EXPECT_THROW(d.decode(e, enc.substr(0, enc.size() - 7), "key", kMaxDecodedBody), ETolvaException)
          << d.name << " " << BodyEncodingName(e);
      EXPECT_THROW(d.decode(e, "plain text, not encoded", "key", kMaxDecodedBody), ETolvaException) << d.name;
      // The body is intact here; 4000 decoded bytes against a cap of 100 must be enough to refuse
      // it.
      EXPECT_THROW(d.decode(e, enc, "key", 100), ETolvaException) << d.name << " size bound";
    }
    const std::string enc = EncodeBody(TBodyEncoding::SynShaAes, raw, "key");
    EXPECT_THROW(d.decode(TBodyEncoding::SynShaAes, enc, "other key", kMaxDecodedBody), ETolvaException) << d.name;
  }
}
