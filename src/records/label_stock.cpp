// The pictogram size a label's stock calls for.
#include "records/label_stock.h"

#include <algorithm>
#include <cmath>

double MinimumPictogramSideMm(double labelWidthMm, double labelHeightMm) {
  if (labelWidthMm <= 0 || labelHeightMm <= 0) return 0;
  constexpr double kShareOfLabel = 15;  // a fifteenth of the label's area
  constexpr double kSmallestSideMm = 10;  // one square centimetre
  return std::max(kSmallestSideMm, std::sqrt(labelWidthMm * labelHeightMm / kShareOfLabel));
}
