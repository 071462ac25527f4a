// Files of the user's settings and data, written so that a crash or a full
// disk at any moment leaves the old or the new content: written beside the
// target, flushed to disk, renamed over it; mode 0600. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Replaces the file with the bytes; false (old file untouched) on failure.
bool WritePrivateFile(const std::string& path, std::string_view bytes);
// The whole file; nothing when it is missing or cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);
