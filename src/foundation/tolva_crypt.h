// TolvaCrypt: the stream scrambler of the settings file and the snapshot. A
// 16 KiB key table derived from a pass phrase is XORed over the data by stream
// position, so one routine scrambles, unscrambles and moves data from one
// phrase to another. Obfuscation only: it keeps the files from being read or
// edited as plain text, nothing more. Any thread; no shared state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string_view>

namespace TolvaCrypt {

inline constexpr std::size_t kKeyTableSize = 16384;
inline constexpr std::size_t kBlockSize = 65536;

using TKeyTable = std::array<std::uint8_t, kKeyTableSize>;

// The key table of a pass phrase; an empty phrase gives the all-zero table.
void BuildKeyTable(std::string_view passPhrase, TKeyTable& table);

// XORs each byte of the buffer with table[(streamPosition + offset) mod 16384].
void XorWithKeyTable(std::uint8_t* buffer, std::uint64_t streamPosition, std::size_t count,
                     const TKeyTable& table);

// Rewrites the stream in place from old-phrase scrambling to new-phrase
// scrambling; an empty old phrase only scrambles, an empty new one only
// unscrambles. Equal phrases or an empty stream leave it untouched.
// Returns false when the stream could not be read or written back.
bool RekeyStream(std::iostream& stream, std::string_view oldPhrase, std::string_view newPhrase);

// The same, reading the source from its start and appending to the target.
bool RekeyStreamTo(std::istream& source, std::ostream& target, std::string_view oldPhrase,
                   std::string_view newPhrase);

// RekeyStream over a file on disk; the file is left readable by its owner only
// (mode 0600), as scrambled files hold the user's settings and data.
bool RekeyFile(const std::filesystem::path& path, std::string_view oldPhrase,
               std::string_view newPhrase);

// Writes the bytes scrambled under the phrase to a file of mode 0600, replacing
// an existing one only once the new one is complete. False when it cannot be written.
bool WriteScrambledFile(const std::filesystem::path& path, std::string_view bytes,
                        std::string_view passPhrase);

// The same in pieces: the file is written beside the target (".tmp", mode
// 0600); Commit makes it durable with one fsync and renames it over the
// target. Without a successful Commit the temporary file is removed.
class TScrambledFileWriter {
 public:
  TScrambledFileWriter(const std::filesystem::path& path, std::string_view passPhrase);
  ~TScrambledFileWriter();
  TScrambledFileWriter(const TScrambledFileWriter&) = delete;
  TScrambledFileWriter& operator=(const TScrambledFileWriter&) = delete;

  // False once any step failed (or the file could not be made).
  bool Ok() const { return fd_ >= 0; }
  // Scrambles the bytes in place (they are scratch afterwards) and appends them.
  bool Append(std::uint8_t* bytes, std::size_t count);
  bool Commit();

 private:
  void Abandon();

  std::filesystem::path path_, temporary_;
  TKeyTable table_;
  std::uint64_t position_ = 0;
  int fd_ = -1;
};

}  // namespace TolvaCrypt
