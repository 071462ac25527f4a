// New unique identifiers: remote file names, report files, token ids, GUIDs.
#pragma once

#include <cstdint>
#include <string>

// A text unique per call and per process: the current UTC second, the given
// process number and a counter, written as 16 upper-case hexadecimal digits.
// Any thread.
std::string NewUniqueIDText(std::uint32_t processId);

// NewUniqueIDText with process number 1: remote file names and report files.
std::string NewUniqueID();

// 16 random bytes as an upper-case GUID text of 36 characters, no braces.
std::string NewGUIDText();
