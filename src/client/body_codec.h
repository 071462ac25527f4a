// Body encodings of the wire protocol (the "Content-Encoding" of requests and
// answers). Byte layouts, shared with the data service:
//   "synlz"     : "TLZ1" | raw size (u32 LE) | CRC-32C of raw (u32 LE) | LZ4 block
//   "synshaaes" : IV (16 random bytes) | AES-256-CFB128( synlz form + PKCS7 padding to
//                 16 bytes ), key = SHA-256 of the configured body cipher key text
//   "gzip"      : a zlib stream (RFC 1950) of the raw bytes
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

enum class TBodyEncoding : int { SynLZ = 0, Gzip = 1, SynShaAes = 2 };

// Wire name of an encoding: "synlz", "gzip", "synshaaes".
std::string_view BodyEncodingName(TBodyEncoding encoding);
// The encoding of a wire name (exact, lower case); nothing for an unknown name.
std::optional<TBodyEncoding> BodyEncodingOfName(std::string_view name);

// Largest decoded body accepted (a bound against decompression bombs).
inline constexpr std::size_t kMaxDecodedBody = 256u << 20;

// Encodes raw bytes; the cipher key is used by "synshaaes" only.
std::string EncodeBody(TBodyEncoding encoding, std::string_view raw, std::string_view cipherKey);
// Decodes; throws ETolvaException (Err_data_parse) on a damaged body, a wrong
// key, or a result larger than maxSize.
std::string DecodeBody(TBodyEncoding encoding, std::string_view encoded, std::string_view cipherKey,
                       std::size_t maxSize = kMaxDecodedBody);

// The same with the body cipher key in force (ProtocolSecrets).
std::string EncodeBody(TBodyEncoding encoding, std::string_view raw);
std::string DecodeBody(TBodyEncoding encoding, std::string_view encoded,
                       std::size_t maxSize = kMaxDecodedBody);
// The same, taking the encoded body over: "synshaaes" is deciphered in the
// body's own buffer, so an answer of many megabytes needs no second one.
std::string DecodeOwnedBody(TBodyEncoding encoding, std::string&& encoded, std::string_view cipherKey,
                            std::size_t maxSize = kMaxDecodedBody);
std::string DecodeOwnedBody(TBodyEncoding encoding, std::string&& encoded,
                            std::size_t maxSize = kMaxDecodedBody);
