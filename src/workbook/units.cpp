// Conversions between file units and screen pixels.
#include "workbook/units.h"

#include <cmath>

#include "workbook/page_setup.h"

namespace workbook {

int columnWidthToPixels(double characters, int digitWidth) {
  if (characters <= 0) return 0;
  // Widths carry cell padding beside the digits: a quarter digit on each side, rounded
  // up, and the grid line (5 pixels for 7-pixel digits).
  const int padding = 2 * ((digitWidth + 3) / 4) + 1;
  // Below one character the padding shrinks with the column: a spacer column of two
  // pixels stays two pixels wide.
  if (characters < 1) return static_cast<int>(std::floor(characters * (digitWidth + padding) + 0.5));
  return static_cast<int>(std::floor(characters * digitWidth + padding + 0.5));
}

namespace {
double paddingCharacters() {
  return (2 * ((kDigitWidthPixels + 3) / 4) + 1) / static_cast<double>(kDigitWidthPixels);
}
// A file width of one character with its padding, and what a narrower one holds of it.
double oneCharacterFileWidth() { return 1 + paddingCharacters(); }
}  // namespace

double fileWidthToCharacters(double fileWidth) {
  if (fileWidth < oneCharacterFileWidth()) return fileWidth / oneCharacterFileWidth();
  // A width the writer wrote from a round number of characters comes back as that
  // number; any other keeps every digit, so that it is written back as it came.
  const double characters = fileWidth - paddingCharacters();
  const double rounded = std::round(characters * 1e6) / 1e6;
  return std::fabs(characters - rounded) < 2e-8 ? rounded : characters;
}

double charactersToFileWidth(double characters) {
  if (characters < 1) return std::round(characters * oneCharacterFileWidth() * 1e8) / 1e8;
  // Rounded so that a width read and written again comes back as it was.
  return std::round((characters + paddingCharacters()) * 1e8) / 1e8;
}

double pixelsToColumnWidth(int pixels) {
  if (pixels < kDigitWidthPixels + 5) return pixels <= 0 ? 0 : pixels / double(kDigitWidthPixels + 5);
  return std::floor((pixels - 5) * 100.0 / kDigitWidthPixels + 0.5) / 100.0;
}

int rowHeightToPixels(double points) {
  if (points <= 0) return 0;
  return static_cast<int>(std::floor(points * 4.0 / 3.0 + 0.5));
}

double pixelsToRowHeight(int pixels) { return pixels <= 0 ? 0 : pixels * 0.75; }

bool HeaderFooter::hasImages() const {
  for (const auto& i : images)
    if (!i.empty()) return true;
  return false;
}

}  // namespace workbook
