// Texts of many megabytes that are written right after they are sized (a
// decoded answer of the update pull, a received body). Faulting in fresh pages
// one by one is the dominant cost of such a text on a virtual machine; the
// pages are asked for in one go instead, as huge pages where the system has
// them. The text's contents and size are exactly those of std::string::resize.
#pragma once

#include <cstddef>
#include <string>

// From this size on a text's pages are prepared in one go.
inline constexpr std::size_t kLargeTextBytes = std::size_t{4} << 20;

// Makes room for `size` characters (size() unchanged); a large room has its
// pages mapped already. Any thread.
void ReserveLargeText(std::string& text, std::size_t size);
// The text resized to `size` characters, the new ones '\0'.
void ResizeLargeText(std::string& text, std::size_t size);
