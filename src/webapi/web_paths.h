// Paths and texts of the web server: percent decoding, confinement of a
// requested path to its folder, HTTP dates and content types. Any thread.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// "%41+b" gives "A b" with Blank (query texts), "A+b" with Kept; a bad
// escape stays as it stands.
enum class TUrlPlus { Kept, Blank };
std::string UrlDecode(std::string_view text, TUrlPlus plus);

// The file that relative names inside root, after decoding nothing further:
// "\" counts as "/", one leading "/" is skipped; nothing when it is empty,
// absolute, holds a ".." segment or a NUL, or leads outside root once links
// are resolved. root must exist.
std::optional<std::filesystem::path> ConfinedPath(const std::filesystem::path& root, std::string_view relative);

// "Sun, 06 Nov 1994 08:49:37 GMT", whatever the process locale.
std::string HttpDate(std::time_t time);

// The content type of a file name by its extension; "application/octet-stream" for unknown ones.
std::string ContentTypeOf(std::string_view fileName);
