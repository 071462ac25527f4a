// The pictures of a report's pictogram cells: the pictograms of a cell side by side,
// so many to a row as the column holds. Cells with the same pictograms share one
// picture, so the PDF and the workbook keep it once.
#pragma once

#include <QImage>
#include <map>
#include <string>
#include <vector>

#include "workbook/picture.h"

namespace reporting {

struct TPictogramTile {
  workbook::ImageBytes bytes;  // PNG; none when no pictogram could be read
  int width = 0;
  int height = 0;
  int rows = 0;  // rows of pictograms
};

// One document's tiles; each pictogram is read and scaled once.
class TPictogramTiles {
 public:
  // The tile of `names` (pictogram resources) at `size` pixels each, `perRow` to a row.
  const TPictogramTile& Tile(const std::vector<std::string>& names, int size, int perRow);

 private:
  const QImage& Scaled(const std::string& name, int size);

  std::map<std::pair<std::string, int>, QImage> scaled_;
  std::map<std::string, TPictogramTile> tiles_;
};

}  // namespace reporting
