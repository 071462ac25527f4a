// CRC-32C (Castagnoli) of byte ranges and files, and its text form used by
// uploads: 8 upper-case hexadecimal digits, most significant first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// CRC-32C of the bytes, continuing from a previous value (0 to start).
std::uint32_t Crc32c(std::string_view bytes, std::uint32_t previous = 0);

// "1A2B3C4D" form of a checksum.
std::string Crc32cText(std::uint32_t crc);

// CRC-32C text of the file's contents; throws ETolvaException
// (Err_Unable_Read_File) when the file cannot be read.
std::string FileCRCText(const std::string& path);
