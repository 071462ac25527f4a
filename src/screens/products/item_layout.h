// How the product editor's composition follows the width of its group box.
// The box is designed 625 pixels wide; its columns keep the designed widths'
// proportions through the layout, and the gap between them grows in steps
// with the width. A width within 7 pixels of the last one laid out keeps that
// layout, so a box that wobbles by a pixel or two does not relayout. Qt-free.
#pragma once

#include <array>
#include <optional>

inline constexpr int kItemDesignWidth = 625;
inline constexpr int kCompositionRelayoutSlack = 7;
// EC, index, CAS, registration number, concentration at the design width.
inline constexpr std::array<int, 5> kCompositionDesignWidths = {85, 85, 83, 146, 115};
// The gap between them at the design width.
inline constexpr int kCompositionDesignGap = 4;

// Whether a box now width wide is laid out anew after the last layout at remembered.
bool CompositionRelayoutDue(int width, int remembered);
// The gap between the composition's columns; nothing at the design width, where the form's own stays.
std::optional<int> CompositionColumnGap(int width);
