/*
 * Fills the panel, frames it unless the border is kColorNone, and draws one line of text in the
 * rectangle TextBox works out. That rectangle is computed afresh at each painting, so the setters
 * here just store their value and ask for a repaint.
 */
#include "ui/controls/label_panel.h"

#include <QPainter>

TLabelPanel::TLabelPanel(QWidget* parent) : QFrame(parent) {}

void TLabelPanel::setText(const QString& text) {
  if (caption_ == text) return;
  caption_ = text;
  setAccessibleName(text);
  update();
}

void TLabelPanel::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void TLabelPanel::setBorderColor(TColor color) {
  borderColor_ = color;
  update();
}

void TLabelPanel::setColor(TColor color) {
  color_ = color;
  update();
}

void TLabelPanel::setFontColor(TColor color) {
  fontColor_ = color;
  update();
}

void TLabelPanel::setEllipsis(bool on) {
  if (ellipsis_ == on) return;
  ellipsis_ = on;
  update();
}

void TLabelPanel::setIndent(int pixels) {
  if (indent_ == pixels) return;
  indent_ = pixels;
  update();
}

void TLabelPanel::setIndentVertical(int pixels) {
  if (indentVertical_ == pixels) return;
  indentVertical_ = pixels;
  update();
}

// Horizontal alignment is done by moving the left edge, which is why paintEvent draws the text
// from the left. In a panel 200 wide with indent 4 the box runs from 4 to 187, 184 wide; a caption
// of 60 starts at 184 - 60 - 4 = 120 when right-aligned and at 92 + 4 - 30 = 66 when centred.
QRect TLabelPanel::TextBox() const {
  const QFontMetrics metrics(font());
  QRect box = rect();
  box.setRight(box.right() - 12);
  box.setLeft(box.left() + indent_);
  const int textHeight = metrics.height();
  if (alignment_ & Qt::AlignTop) {
    box.setTop(indentVertical_);
    box.setHeight(textHeight);
  } else if (alignment_ & Qt::AlignBottom) {
    box.setTop(rect().bottom() + 1 - textHeight - indentVertical_);
    box.setHeight(textHeight);
  }
  const int w = box.width(), t = metrics.horizontalAdvance(caption_);
  if (alignment_ & Qt::AlignRight)
    box.setLeft(std::max(0, w - t - indent_));
  else if (alignment_ & Qt::AlignHCenter)
    box.setLeft(std::max(0, w / 2 + indent_ - t / 2));
  return box;
}

void TLabelPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(color_));
  if (borderColor_ != kColorNone) {
    painter.setPen(ToQColor(borderColor_));
    // The outline of drawRect reaches one pixel past the right and bottom, hence the smaller
    // rectangle.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  if (caption_.isEmpty()) return;
  const QRect box = TextBox();
  const QString shown =
      ellipsis_ ? QFontMetrics(font()).elidedText(caption_, Qt::ElideRight, box.width()) : caption_;
  painter.setPen(ToQColor(fontColor_));
  painter.setFont(font());
  painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}
