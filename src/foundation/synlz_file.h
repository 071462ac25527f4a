// The program's compressed file container (".synlz"): a 32-bit magic number
// (little endian) that says what the file holds, followed by one LZ4 frame.
// Used for the log archives; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Magic number of compressed log files.
inline constexpr std::uint32_t kLogArchiveMagic = 0xABA51051u;
// Magic number of the snapshot and the initial data files.
inline constexpr std::uint32_t kDatabaseFileMagic = 0xABA5A5ABu;

// Compresses the bytes into a new container file; false (and no file) on failure.
bool WriteSynLzFile(const std::filesystem::path& target, std::string_view bytes,
                    std::uint32_t magic);
// Compresses a file into a container file, streaming; false (and no file) on failure.
bool CompressFileToSynLz(const std::filesystem::path& source, const std::filesystem::path& target,
                         std::uint32_t magic);
// The content of a container file; none when it is missing, damaged or has another magic.
std::optional<std::string> ReadSynLzFile(const std::filesystem::path& file, std::uint32_t magic);

// Bytes in memory from an allocator the caller chooses (so that a library
// can take them over), freed with its release routine unless taken.
class TOwnedBytes {
 public:
  using Allocate = void* (*)(std::size_t);
  using Release = void (*)(void*);
  TOwnedBytes() = default;
  TOwnedBytes(char* data, std::size_t size, Release release, std::size_t capacity = 0)
      : data_(data), size_(size), capacity_(capacity > size ? capacity : size), release_(release) {}
  TOwnedBytes(TOwnedBytes&& other) noexcept { *this = std::move(other); }
  TOwnedBytes& operator=(TOwnedBytes&& other) noexcept;
  ~TOwnedBytes() { Free(); }

  char* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  // Bytes allocated (room to grow behind the content).
  std::size_t Capacity() const { return capacity_; }
  std::string_view View() const { return {data_, size_}; }
  // Gives up ownership: the caller frees the bytes with the release routine.
  char* Take();

 private:
  void Free();
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  Release release_ = nullptr;
};

// Writes the bytes as a container scrambled under the pass phrase in one pass
// (LZ4 blocks of 4 MB with the content size and a content checksum in the
// frame, scrambled in place block by block, one fsync); an existing file is
// replaced only once the new one is on disk (mode 0600). False on failure.
bool WriteScrambledSynLzFile(const std::filesystem::path& path, std::string_view bytes, std::uint32_t magic,
                             std::string_view passPhrase);
// Reads such a file in one pass, unscrambling and unpacking straight into
// memory from allocate, with room behind the content to grow by a quarter. None when the file is missing or empty, the magic
// differs, the frame is cut off or damaged (checksum), bytes follow it, or it
// announces no content size.
std::optional<TOwnedBytes> ReadScrambledSynLzFile(const std::filesystem::path& path, std::uint32_t magic,
                                                  std::string_view passPhrase, TOwnedBytes::Allocate allocate,
                                                  TOwnedBytes::Release release);
