// TTolvaGlowButton: the program's button, with a drop-down arrow it paints
// itself (on its face or beside it on the parent) and a check picture shown
// while it is down.
#pragma once

#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

#include "ui/theme/color_utils.h"

class TTolvaGlowButton : public QPushButton {
  Q_OBJECT
 public:
  enum class DropDownPosition { Right, Bottom };
  enum class DropDownDirection { Down, Right, Up };
  enum class CheckPosition { Left, Top, Right, Bottom, LeftAdjusted, RightAdjusted, TopAdjusted, BottomAdjusted };

  explicit TTolvaGlowButton(QWidget* parent = nullptr);
  explicit TTolvaGlowButton(const QString& text, QWidget* parent = nullptr);

  bool dropDownButton() const { return dropDownButton_; }
  void setDropDownButton(bool on);
  TColor dropDownColor() const { return dropDownColor_; }
  void setDropDownColor(TColor color);
  int dropDownSize() const { return dropDownSize_; }
  void setDropDownSize(int pixels);
  bool dropDownOutSide() const { return dropDownOutSide_; }
  void setDropDownOutSide(bool on);
  int dropDownOutSideOffset() const { return dropDownOutSideOffset_; }
  void setDropDownOutSideOffset(int pixels) { dropDownOutSideOffset_ = pixels; }
  DropDownPosition dropDownPosition() const { return position_; }
  void setDropDownPosition(DropDownPosition position) { position_ = position; }
  DropDownDirection dropDownDirection() const { return direction_; }
  void setDropDownDirection(DropDownDirection direction) { direction_ = direction; }
  // The menu a click opens while the arrow is on; not owned.
  QMenu* dropDownMenu() const { return dropDownMenu_; }
  void setDropDownMenu(QMenu* menu) { dropDownMenu_ = menu; }

  bool useCheckGlyph() const { return useCheckGlyph_; }
  void setUseCheckGlyph(bool on);
  // The check picture, made (empty, transparent) on first use.
  QPixmap& checkGlyph();
  void setCheckGlyph(const QPixmap& picture);
  CheckPosition checkGlyphPosition() const { return checkPosition_; }
  void setCheckGlyphPosition(CheckPosition position);

  // The picture above the caption (ribbon buttons) instead of before it.
  bool glyphAbove() const { return glyphAbove_; }
  void setGlyphAbove(bool on);

  // Room for an arrow drawn on the face.
  QSize sizeHint() const override;

  // Whether a click opens the drop-down menu instead of clicking.
  bool OpensDropDown() const { return dropDownMenu_ && dropDownButton_; }
  // The lines of the arrow, in the coordinates of the widget it is drawn on.
  QList<QLine> ArrowLines() const;
  // Where the check picture goes inside the button.
  QPoint CheckGlyphPoint() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void WatchParent();
  void PaintGlyphAbove(QPainter& painter);
  QPoint ArrowAnchor() const;

  bool dropDownButton_ = false;
  TColor dropDownColor_ = 0;
  int dropDownSize_ = 6;
  bool dropDownOutSide_ = false;
  int dropDownOutSideOffset_ = 4;
  DropDownPosition position_ = DropDownPosition::Right;
  DropDownDirection direction_ = DropDownDirection::Down;
  QPointer<QMenu> dropDownMenu_;
  bool useCheckGlyph_ = false;
  QPixmap checkGlyph_;
  CheckPosition checkPosition_ = CheckPosition::Left;
  QPointer<QWidget> watchedParent_;
  bool glyphAbove_ = false;
};
