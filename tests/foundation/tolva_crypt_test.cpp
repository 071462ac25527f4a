// TolvaCrypt: round trips, rekeying, block boundaries and the file forms.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "foundation/scramble_phrases.h"
#include "foundation/tolva_crypt.h"

namespace {

// Checks a scrambling that XORs data with a 16384-byte table built from a phrase, where the byte
// at position p uses table byte p % 16384. Applying the same phrase twice restores the data, and
// an empty phrase stands for plain text. The helpers supply repeatable data and two routes to the
// same result: rekeying a stream in place, and applying the table directly. The tests compare
// these routes across blocks, then check the forms that write to another stream or to a file.
std::string RandomBytes(std::size_t n, unsigned seed = 7) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

// The stream is opened for both reading and writing because RekeyStream puts its result back into
// the stream it reads.
std::string Rekeyed(std::string data, std::string_view from, std::string_view to) {
  std::stringstream stream(std::move(data), std::ios::in | std::ios::out | std::ios::binary);
  EXPECT_TRUE(TolvaCrypt::RekeyStream(stream, from, to));
  return stream.str();
}

// Treats the data as one piece starting at position 0, so it serves as the reference for the
// block-wise stream forms. The data is a copy, leaving the caller's string untouched.
std::string ScrambledByTable(std::string data, std::string_view phrase) {
  TolvaCrypt::TKeyTable table;
  TolvaCrypt::BuildKeyTable(phrase, table);
  TolvaCrypt::XorWithKeyTable(reinterpret_cast<std::uint8_t*>(data.data()), 0, data.size(), table);
  return data;
}

}  // namespace

TEST(TolvaCrypt, RoundTripsAndRekeyingAcrossBlocks) {
  // More than one block of 65536 bytes, so the key position has to carry over from one block to
  // the next.
  const std::string plain = RandomBytes(70000);
  const std::string underA = Rekeyed(plain, "", "phrase A");
  EXPECT_NE(underA, plain);
  EXPECT_EQ(underA, ScrambledByTable(plain, "phrase A"));
  EXPECT_EQ(Rekeyed(underA, "phrase A", ""), plain);
  // A to B in one pass equals unscrambling with A and scrambling with B.
  EXPECT_EQ(Rekeyed(underA, "phrase A", "phrase B"), Rekeyed(plain, "", "phrase B"));
}

TEST(TolvaCrypt, SecondBlockStartsAtTableByteZero) {
  // 70000 bytes are two blocks (65536 + 4464); 65536 is a multiple of the
  // table size, so the byte at 65536 is XORed with table byte 0.
  TolvaCrypt::TKeyTable table;
  TolvaCrypt::BuildKeyTable("phrase", table);
  // XOR with zero yields the key byte itself, so the scrambled text shows directly which table
  // byte was used.
  const std::string zeros(70000, '\0');
  const std::string scrambled = Rekeyed(zeros, "", "phrase");
  ASSERT_EQ(scrambled.size(), 70000u);
  EXPECT_EQ(static_cast<std::uint8_t>(scrambled[65536]), table[0]);
  // 69999 is 4 * 16384 + 4463, so the last byte uses table byte 4463.
  EXPECT_EQ(static_cast<std::uint8_t>(scrambled[69999]), table[69999 % 16384]);
  EXPECT_EQ(static_cast<std::uint8_t>(scrambled[16383]), table[16383]);
}

TEST(TolvaCrypt, XorAtAnyPositionMatchesWholeStream) {
  TolvaCrypt::TKeyTable table;
  TolvaCrypt::BuildKeyTable("key", table);
  const std::string plain = RandomBytes(40000, 3);
  const std::string whole = ScrambledByTable(plain, "key");
  // Starting at 16383, the table wraps after one byte; 16384 starts exactly on the wrap. The small
  // starts are not aligned to a machine word.
  for (std::size_t start : {0u, 1u, 7u, 16383u, 16384u, 16390u, 39990u}) {
    // From 39990 only 10 bytes remain, so substr returns fewer than 33 and the call below must use
    // part.size().
    std::string part = plain.substr(start, 33);
    TolvaCrypt::XorWithKeyTable(reinterpret_cast<std::uint8_t*>(part.data()), start, part.size(),
                                table);
    EXPECT_EQ(part, whole.substr(start, 33)) << start;
  }
}

TEST(TolvaCrypt, EqualPhrasesAndEmptyStreamsAreLeftAlone) {
  // A stream that cannot be written shows that nothing is written back.
  std::stringstream readOnly("some bytes", std::ios::in | std::ios::binary);
  EXPECT_TRUE(TolvaCrypt::RekeyStream(readOnly, "same", "same"));
  EXPECT_EQ(readOnly.str(), "some bytes");
  EXPECT_EQ(Rekeyed("", "", "phrase"), "");
  EXPECT_EQ(Rekeyed("abc", "", ""), "abc");
}

// For "x" and "y" the difference is 0x78 ^ 0x79, which is 1 at every index.
TEST(TolvaCrypt, OneCharacterPhraseUsesThatByteEverywhere) {
  TolvaCrypt::TKeyTable withX, withY;
  TolvaCrypt::BuildKeyTable("x", withX);
  TolvaCrypt::BuildKeyTable("y", withY);
  // Length 1 makes the seed independent of the byte, so the tables differ by x^y everywhere.
  for (std::size_t i = 0; i < TolvaCrypt::kKeyTableSize; ++i)
    ASSERT_EQ(withX[i] ^ withY[i], 'x' ^ 'y') << i;
}

TEST(TolvaCrypt, KeyTableDependsOnEveryPhraseByte) {
  TolvaCrypt::TKeyTable a, b;
  // The phrases differ in their last byte alone, at index 5, which is also the first index where
  // the tables are compared as different.
  TolvaCrypt::BuildKeyTable("abcdef", a);
  TolvaCrypt::BuildKeyTable("abcdeg", b);
  EXPECT_NE(a, b);
  EXPECT_NE(a[5], b[5]);
  EXPECT_EQ(a[4], b[4]);  // the state does not depend on later bytes
}

TEST(TolvaCrypt, RekeyStreamToAppendsAndKeepsSource) {
  const std::string plain = RandomBytes(100000, 11);
  std::istringstream source(plain, std::ios::binary);
  std::ostringstream target(std::ios::binary);
  target << "head";
  ASSERT_TRUE(TolvaCrypt::RekeyStreamTo(source, target, "", "p"));
  // The key position counts from the start of the source, so the four bytes already in the target
  // do not shift it.
  EXPECT_EQ(target.str(), "head" + ScrambledByTable(plain, "p"));
  EXPECT_EQ(source.str(), plain);
}

TEST(TolvaCrypt, FilesAreScrambledAndPrivate) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto dir = std::filesystem::path(testing::TempDir()) / ("tolva_crypt_files_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto file = dir / "tolva.ini";
  const std::string text = R"({"url":"https://example.invalid","proxypass":"x"})";
  ASSERT_TRUE(TolvaCrypt::WriteScrambledFile(file, text, DataFilePassPhrase()));
  // Masking with all compares the nine access bits and leaves out special bits such as
  // set-user-ID; the result must be 0600.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::ifstream in(file, std::ios::binary);
  const std::string onDisk((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(onDisk, ScrambledByTable(text, DataFilePassPhrase()));

  // In place back to plain; a world-readable file becomes private.
  ::chmod(file.c_str(), 0644);
  ASSERT_TRUE(TolvaCrypt::RekeyFile(file, DataFilePassPhrase(), ""));
  // A fresh stream is needed, because the first one has already been read to its end.
  std::ifstream again(file, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), text);
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // A missing file or folder is reported by the return value, not by an exception.
  EXPECT_FALSE(TolvaCrypt::RekeyFile(dir / "missing", "", "p"));
  EXPECT_FALSE(TolvaCrypt::WriteScrambledFile(dir / "no" / "such" / "folder", text, "p"));
  std::filesystem::remove_all(dir);
}

// A changed phrase gives another key table, and data scrambled under the earlier one would no
// longer read back. The lengths catch a character lost or added.
TEST(TolvaCrypt, PassPhrasesHaveTheirLengths) {
  EXPECT_EQ(DataFilePassPhrase().size(), 19u);
  EXPECT_EQ(InitialDataPassPhrase().size(), 38u);
  EXPECT_EQ(InitialDataPassPhrase().front(), '{');
}
