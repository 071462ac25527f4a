// TStripButton: a module button of the main window's strip. Its caption
// breaks onto a second line at a blank when the button is narrower than the
// caption, so the eight buttons keep whole captions at the window's default
// width. (No Q_OBJECT of its own: translation and theming know it as a glow button.)
#pragma once

#include "ui/controls/glow_button.h"

class TStripButton : public TTolvaGlowButton {
 public:
  using TTolvaGlowButton::TTolvaGlowButton;

  // As wide as the wider line of the caption broken at its middle blank.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  // The narrowest width that shows the whole caption (on two lines at most).
  int CaptionWidth() const;
  // The caption's lines at this width (one when it fits).
  QStringList CaptionLines() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The caption width for a caption and font: measuring shapes every split of
  // the caption, and the layouts ask for the size hint many times.
  mutable QString measuredText_;
  mutable QFont measuredFont_;
  mutable int measuredDpi_ = 0;
  mutable int measuredWidth_ = -1;
};
