// Size units of workbook files and the screen: column widths in characters of the
// default font (7-pixel digits of Calibri 11), row heights in points, pictures in
// pixels at 96 dpi, drawings in EMU.
#pragma once

namespace workbook {

inline constexpr int kEmuPerPixel = 9525;
inline constexpr int kDigitWidthPixels = 7;

// Screen pixels of a column width in characters (8.43 -> 64), counted in digits of
// digitWidth pixels with the padding such a font gives a cell.
int columnWidthToPixels(double characters, int digitWidth = kDigitWidthPixels);
// Column width in characters that shows as that many pixels (64 -> 8.43).
double pixelsToColumnWidth(int pixels);
// Widths in files count the cell padding in (9.140625 is 64 pixels, 8.43 characters);
// these convert between them and characters.
double fileWidthToCharacters(double fileWidth);
double charactersToFileWidth(double characters);
// Screen pixels of a row height in points (15 -> 20).
int rowHeightToPixels(double points);
// Row height in points of that many pixels (20 -> 15).
double pixelsToRowHeight(int pixels);

}  // namespace workbook
