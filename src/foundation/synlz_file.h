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

// The container in memory: the bytes compressed behind the magic, with a
// checksum of the content in the frame; none when compression fails.
std::optional<std::string> PackSynLz(std::string_view bytes, std::uint32_t magic);
// The content of a container in memory; none when the magic differs, the
// frame is cut off or damaged (checksum), or bytes follow the frame.
std::optional<std::string> UnpackSynLz(std::string_view container, std::uint32_t magic);
