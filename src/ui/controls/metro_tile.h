// TMetroTile: a start-page tile with an HTML caption and an optional picture.
#pragma once

#include <QFrame>

class QLabel;

class TMetroTile : public QFrame {
  Q_OBJECT
 public:
  enum class TileStyle { PlainButton, Tile };
  explicit TMetroTile(QWidget* parent = nullptr);

  QString caption() const;
  void setCaption(const QString& html);
  void setPicture(const QPixmap& picture);
  bool hasPicture() const;
  TileStyle tileStyle() const { return style_; }
  void setTileStyle(TileStyle style) { style_ = style; }
  int groupIndex() const { return groupIndex_; }
  void setGroupIndex(int index) { groupIndex_ = index; }

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QLabel* picture_;
  QLabel* text_;
  TileStyle style_ = TileStyle::Tile;
  int groupIndex_ = 0;
};

// An empty text or one starting with "<" is set unchanged; a plain text is
// wrapped into the tile's HTML caption by its style, picture and group.
void SetMetroTileCaption(TMetroTile* tile, const QString& text);
