// LZ4, AES-256-CFB and zlib forms of request and answer bodies.
#include "client/body_codec.h"

#include <lz4.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <memory>

#include "client/protocol_settings.h"
#include "foundation/crc32c.h"
#include "foundation/tolva_exception.h"
#include "platform/large_text.h"

namespace {
constexpr char kLzMagic[4] = {'T', 'L', 'Z', '1'};
// Four bytes of mark, the raw size at offset 4, the checksum at offset 8; the LZ4 block starts at
// 12.
constexpr std::size_t kLzHeader = 12;
constexpr std::size_t kIvSize = 16;
constexpr std::size_t kBlock = 16;

// The decoders report bad input through this one error. It does not return, which lets DecodeBody
// end without a value.
[[noreturn]] void Damaged(std::string_view what) {
  throw ETolvaException(TError::Err_data_parse, {"DecodeBody", std::string(what)});
}

// Lowest byte first on every platform: 300, which is 0x12C, is written as 2C 01 00 00.
void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reads four bytes without a bounds check, so the caller must have checked the length. The
// unsigned cast keeps bytes from 0x80 up from spreading their sign into the result.
std::uint32_t GetU32(std::string_view in, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
  return v;
}

std::string LzEncode(std::string_view raw) {
  // LZ4 takes its sizes as int, so a larger body must be stopped before the casts below.
  if (raw.size() > static_cast<std::size_t>(LZ4_MAX_INPUT_SIZE))
    throw ETolvaException(TError::Err_data_parse, {"EncodeBody", "body too large"});
  const int bound = LZ4_compressBound(static_cast<int>(raw.size()));
  std::string out(kLzMagic, 4);
  PutU32(out, static_cast<std::uint32_t>(raw.size()));
  // The checksum covers the raw body and not the block, so LzDecode can check the final result
  // with it.
  PutU32(out, Crc32c(raw));
  // Room for the worst case, in which the data does not shrink; the text is cut to the real length
  // after compression.
  out.resize(kLzHeader + static_cast<std::size_t>(bound));
  const int n = LZ4_compress_default(raw.data(), out.data() + kLzHeader,
                                     static_cast<int>(raw.size()), bound);
  if (n <= 0) throw ETolvaException(TError::Err_data_parse, {"EncodeBody", "LZ4 failed"});
  out.resize(kLzHeader + static_cast<std::size_t>(n));
  return out;
}

std::string LzDecode(std::string_view in, std::size_t maxSize) {
  if (in.size() < kLzHeader || std::memcmp(in.data(), kLzMagic, 4) != 0) Damaged("no synlz header");
  const std::size_t size = GetU32(in, 4);
  // The size comes from the input, so it is held against the limit before memory is set aside for
  // it.
  if (size > maxSize) Damaged("decoded body too large");
  std::string out;
  ResizeLargeText(out, size);
  // The decoder stays within the size given and returns a negative number for a damaged block. A
  // block that yields fewer bytes than the header promises is refused too.
  const int n = LZ4_decompress_safe(in.data() + kLzHeader, out.data(),
                                    static_cast<int>(in.size() - kLzHeader), static_cast<int>(size));
  if (n < 0 || static_cast<std::size_t>(n) != size) Damaged("damaged synlz block");
  if (Crc32c(out) != GetU32(in, 8)) Damaged("synlz checksum differs");
  return out;
}

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// SHA-256 turns a key text of any length into the 32 bytes AES-256 needs.
std::array<unsigned char, 32> AesKey(std::string_view keyText) {
  std::array<unsigned char, 32> key{};
  SHA256(reinterpret_cast<const unsigned char*>(keyText.data()), keyText.size(), key.data());
  return key;
}

// The context keeps its own copy of key and IV, so the local key may go out of scope once it is
// set up.
CipherCtx AesCfbContext(const unsigned char* iv, std::string_view keyText, bool encrypt) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  const auto key = AesKey(keyText);
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cfb128(), nullptr, key.data(), iv,
                                encrypt ? 1 : 0) != 1)
    throw ETolvaException(TError::Err_data_parse, {"AES-256-CFB init failed"});
  return ctx;
}

// `out` may be `in` itself: CFB is a stream mode, it writes no more than it reads.
std::size_t AesCfbInto(const CipherCtx& ctx, std::string_view in, char* out) {
  int n = 0, tail = 0;
  if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out), &n,
                       reinterpret_cast<const unsigned char*>(in.data()),
                       static_cast<int>(in.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out) + n, &tail) != 1)
    throw ETolvaException(TError::Err_data_parse, {"AES-256-CFB failed"});
  return static_cast<std::size_t>(n + tail);
}

std::string AesCfb(std::string_view in, const unsigned char* iv, std::string_view keyText,
                   bool encrypt) {
  const CipherCtx ctx = AesCfbContext(iv, keyText, encrypt);
  std::string out;
  // OpenSSL asks for up to a block of spare room in the output; the text is then cut to the bytes
  // really written.
  ResizeLargeText(out, in.size() + kBlock);
  out.resize(AesCfbInto(ctx, in, out.data()));
  return out;
}

// Compresses, pads, enciphers and puts the IV in front. A compressed form of 30 bytes gets 2 bytes
// of padding and ends as 16 + 32 = 48 bytes.
std::string AesEncode(std::string_view raw, std::string_view keyText) {
  std::string plain = LzEncode(raw);
  // Between 1 and 16 bytes, each holding the count. A length of 32 gets a full block of 16, so the
  // last byte is padding in every case and Unpadded can rely on it.
  const std::size_t pad = kBlock - plain.size() % kBlock;
  plain.append(pad, static_cast<char>(pad));
  unsigned char iv[kIvSize];
  // A fresh IV for each body makes equal bodies encode differently under the same key.
  if (RAND_bytes(iv, kIvSize) != 1) throw ETolvaException(TError::Err_init, {"RAND_bytes failed"});
  std::string out(reinterpret_cast<const char*>(iv), kIvSize);
  out += AesCfb(plain, iv, keyText, true);
  return out;
}

// The synlz form inside: the padding checked and cut off.
std::string_view Unpadded(std::string_view plain) {
  if (plain.empty()) Damaged("synshaaes padding (wrong key?)");
  // The last byte tells how many bytes to cut, and all of those must hold the same number: an
  // ending of 02 02 loses two bytes. A wrong key mostly shows here, and what slips through meets
  // the header and checksum tests of LzDecode. The result is a view into the argument, which must
  // stay alive.
  const auto pad = static_cast<unsigned char>(plain.back());
  if (pad == 0 || pad > kBlock || pad > plain.size()) Damaged("synshaaes padding (wrong key?)");
  for (std::size_t i = plain.size() - pad; i < plain.size(); ++i)
    if (static_cast<unsigned char>(plain[i]) != pad) Damaged("synshaaes padding (wrong key?)");
  return plain.substr(0, plain.size() - pad);
}

// At least the IV and one block, then whole blocks: 48 bytes pass, 40 are refused. AesEncode
// produces no other lengths, thanks to its padding.
void CheckAesLength(std::string_view in) {
  if (in.size() < kIvSize + kBlock || (in.size() - kIvSize) % kBlock != 0)
    Damaged("synshaaes length");
}

std::string AesDecode(std::string_view in, std::string_view keyText, std::size_t maxSize) {
  CheckAesLength(in);
  const auto* iv = reinterpret_cast<const unsigned char*>(in.data());
  const std::string plain = AesCfb(in.substr(kIvSize), iv, keyText, false);
  return LzDecode(Unpadded(plain), maxSize);
}

// Deciphered where it lies: an answer of many megabytes needs no second buffer.
std::string AesDecodeInPlace(std::string& in, std::string_view keyText, std::size_t maxSize) {
  CheckAesLength(in);
  const CipherCtx ctx = AesCfbContext(reinterpret_cast<const unsigned char*>(in.data()), keyText, false);
  // Reading and writing both start behind the IV, so each byte is replaced by its plain form.
  // Afterwards the caller's text no longer holds the enciphered body.
  const std::size_t n = AesCfbInto(ctx, std::string_view(in).substr(kIvSize), in.data() + kIvSize);
  return LzDecode(Unpadded(std::string_view(in).substr(kIvSize, n)), maxSize);
}

std::string ZEncode(std::string_view raw) {
  // First the worst-case room, then, after compress2, the length really used. The result has the
  // zlib format, which is also what inflateInit in ZDecode expects.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    throw ETolvaException(TError::Err_data_parse, {"EncodeBody", "zlib failed"});
  out.resize(size);
  return out;
}

// This form does not state its decoded size, so the output grows in pieces of 64 KiB and is held
// against the limit after each one. It can pass the limit by at most one piece before it is
// refused.
std::string ZDecode(std::string_view in, std::size_t maxSize) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) Damaged("zlib init");
  // Frees the inflate state on each way out, including the throws in the loop.
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  std::string out;
  char chunk[1 << 16];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) Damaged("damaged zlib stream");
    out.append(chunk, sizeof chunk - z.avail_out);
    if (out.size() > maxSize) Damaged("decoded body too large");
    // Input used up, room left in the piece and no end mark: the rest of the stream is missing. A
    // full piece proves nothing, as zlib may still hold output, so the loop goes round again.
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) Damaged("truncated zlib stream");
  }
  return out;
}
}  // namespace

// A value outside the enumeration gives an empty name.
std::string_view BodyEncodingName(TBodyEncoding encoding) {
  switch (encoding) {
    case TBodyEncoding::SynLZ: return "synlz";
    case TBodyEncoding::Gzip: return "gzip";
    case TBodyEncoding::SynShaAes: return "synshaaes";
  }
  return {};
}

// The exact lower-case names are needed: "SynLZ" gives no encoding.
std::optional<TBodyEncoding> BodyEncodingOfName(std::string_view name) {
  if (name == "synlz") return TBodyEncoding::SynLZ;
  if (name == "gzip") return TBodyEncoding::Gzip;
  if (name == "synshaaes") return TBodyEncoding::SynShaAes;
  return std::nullopt;
}

// The key matters for synshaaes alone; the other two forms ignore it.
std::string EncodeBody(TBodyEncoding encoding, std::string_view raw, std::string_view cipherKey) {
  switch (encoding) {
    case TBodyEncoding::SynLZ: return LzEncode(raw);
    case TBodyEncoding::Gzip: return ZEncode(raw);
    case TBodyEncoding::SynShaAes: return AesEncode(raw, cipherKey);
  }
  throw ETolvaException(TError::Err_data_parse, {"EncodeBody", "unknown encoding"});
}

// The limit applies to the decoded body in all three forms, not to the encoded input.
std::string DecodeBody(TBodyEncoding encoding, std::string_view encoded, std::string_view cipherKey,
                       std::size_t maxSize) {
  switch (encoding) {
    case TBodyEncoding::SynLZ: return LzDecode(encoded, maxSize);
    case TBodyEncoding::Gzip: return ZDecode(encoded, maxSize);
    case TBodyEncoding::SynShaAes: return AesDecode(encoded, cipherKey, maxSize);
  }
  Damaged("unknown encoding");
}

// Takes over the caller's text, which is given up even if decoding throws. Owning it allows
// synshaaes to decipher in place; the other forms decode into a new text as usual.
std::string DecodeOwnedBody(TBodyEncoding encoding, std::string&& encoded, std::string_view cipherKey,
                            std::size_t maxSize) {
  std::string owned = std::move(encoded);
  if (encoding == TBodyEncoding::SynShaAes) return AesDecodeInPlace(owned, cipherKey, maxSize);
  return DecodeBody(encoding, owned, cipherKey, maxSize);
}

// The overloads without a key take it from the protocol settings at each call.
std::string DecodeOwnedBody(TBodyEncoding encoding, std::string&& encoded, std::size_t maxSize) {
  return DecodeOwnedBody(encoding, std::move(encoded), ProtocolSecrets().bodyCipherKey, maxSize);
}

std::string EncodeBody(TBodyEncoding encoding, std::string_view raw) {
  return EncodeBody(encoding, raw, ProtocolSecrets().bodyCipherKey);
}

std::string DecodeBody(TBodyEncoding encoding, std::string_view encoded, std::size_t maxSize) {
  return DecodeBody(encoding, encoded, ProtocolSecrets().bodyCipherKey, maxSize);
}
