/*
 * Sizes and paints a button whose caption may take two lines. The layout's size hint asks for the
 * width of the best two-line split; painting then compares the width actually given with the whole
 * caption and splits only when it does not fit. Both use the same split and margin, so a button as
 * wide as its hint holds its text.
 */
#include "shell/strip_button.h"

#include <QStyleOptionButton>
#include <algorithm>
#include <QStylePainter>

namespace {

constexpr int kTextMargin = 8;  // each side

// The caption split at the blank that leaves the shorter wider line.
QStringList TwoLines(const QString& text, const QFontMetrics& metrics) {
  // The whole caption is the first candidate and only a strictly narrower split replaces it, so
  // the earliest wins a tie. At 10 pixels a letter "Sklad a prodej" is 140 wide, split at the
  // first blank 80, at the second 70, which wins.
  QStringList best{text};
  int bestWidth = metrics.horizontalAdvance(text);
  for (int at = text.indexOf(QLatin1Char(' ')); at > 0; at = text.indexOf(QLatin1Char(' '), at + 1)) {
    const QString first = text.left(at), second = text.mid(at + 1);
    const int width = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
    if (width < bestWidth) best = {first, second}, bestWidth = width;
  }
  return best;
}

int WidestLine(const QStringList& lines, const QFontMetrics& metrics) {
  int width = 0;
  for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
  return width;
}

}  // namespace

int TStripButton::CaptionWidth() const {
  const QString caption = text();
  const QFont shown = font();
  const int dpi = logicalDpiX();
  // Whatever changes the measured width must be compared here, or the button keeps an outdated
  // size; -1 forces the first measuring.
  if (measuredWidth_ < 0 || caption != measuredText_ || dpi != measuredDpi_ || shown != measuredFont_) {
    measuredWidth_ = WidestLine(TwoLines(caption, fontMetrics()), fontMetrics()) + 2 * kTextMargin;
    measuredText_ = caption;
    measuredFont_ = shown;
    measuredDpi_ = dpi;
  }
  return measuredWidth_;
}

QSize TStripButton::sizeHint() const {
  const QSize base = TTolvaGlowButton::sizeHint();
  return {std::max(minimumWidth(), CaptionWidth()), base.height()};
}

QStringList TStripButton::CaptionLines() const {
  const QFontMetrics metrics = fontMetrics();
  // A 140 pixel caption stays on one line from a width of 156; at 155 it is split.
  if (metrics.horizontalAdvance(text()) + 2 * kTextMargin <= width()) return {text()};
  return TwoLines(text(), metrics);
}

void TStripButton::paintEvent(QPaintEvent*) {
  QStyleOptionButton option;
  initStyleOption(&option);
  // The style draws only the button itself; the caption follows below, in lines chosen here.
  option.text.clear();
  QStylePainter painter(this);
  painter.drawControl(QStyle::CE_PushButton, option);
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  painter.drawText(rect().adjusted(kTextMargin / 2, 0, -kTextMargin / 2, 0), Qt::AlignCenter,
                   CaptionLines().join(QLatin1Char('\n')));
}
