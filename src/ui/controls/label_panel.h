// TLabelPanel: a panel that paints its own caption with indents, an optional
// end ellipsis and an optional one-pixel frame; the parts of panel strips.
#pragma once

#include <QFrame>

#include "ui/theme/color_utils.h"

class TLabelPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TLabelPanel(QWidget* parent = nullptr);

  QString text() const { return caption_; }
  void setText(const QString& text);
  // Text placement inside the panel (left, right or centre; top, bottom or centre).
  void setAlignment(Qt::Alignment alignment);
  Qt::Alignment alignment() const { return alignment_; }

  TColor borderColor() const { return borderColor_; }
  void setBorderColor(TColor color);  // kColorNone: no frame
  TColor color() const { return color_; }
  void setColor(TColor color);
  TColor fontColor() const { return fontColor_; }
  void setFontColor(TColor color);

  int tabIndex() const { return tabIndex_; }
  void setTabIndex(int index) { tabIndex_ = index; }
  bool ellipsis() const { return ellipsis_; }
  void setEllipsis(bool on);
  int indent() const { return indent_; }
  void setIndent(int pixels);
  int indentVertical() const { return indentVertical_; }
  void setIndentVertical(int pixels);

  // The rectangle the caption is drawn in (public for layout checks).
  QRect TextBox() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
  Qt::Alignment alignment_ = Qt::AlignCenter;
  TColor borderColor_ = kColorNone;
  TColor color_ = 0xF0F0F0;
  TColor fontColor_ = 0;
  int tabIndex_ = -1;
  bool ellipsis_ = true;
  int indent_ = 4;
  int indentVertical_ = 4;
};
