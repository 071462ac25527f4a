// Window placement kept in the local settings row "screen" + form name, field
// "position": the character U+FFF0 followed by the Base64 of a 24-byte record
// (monitor count, left, top, right, bottom as little-endian 32-bit integers,
// the window state byte, three padding bytes). A placement is applied only on
// a desktop with as many monitors as when it was stored. The windows read and
// set their own geometry; this unit keeps the record. Main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TAllData;

enum class TWindowState : std::uint8_t { Normal = 0, Minimized = 1, Maximized = 2 };

struct TScreen {
  std::int32_t MonitorCount = 0;
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // the normal rectangle
  TWindowState WindowState = TWindowState::Normal;

  bool operator==(const TScreen&) const = default;
};

// The stored text of a placement, and back (nothing for an empty or invalid text).
std::string EncodePlacement(const TScreen& placement);
std::optional<TScreen> DecodePlacement(std::string_view text);

// Stores the placement of a form; a minimised form is stored as normal. True
// when the row was new. Storing the same placement again changes nothing.
bool SaveWindowPlacement(TAllData& registry, TScreen placement, const std::string& formName);
// Reads the stored placement of a form into placement (left as it is when
// none is stored or the text is invalid) and tells whether the window should
// take it: only when it was stored with monitorCount monitors.
bool RestoreWindowPlacement(TAllData& registry, TScreen& placement, const std::string& formName,
                            int monitorCount);
