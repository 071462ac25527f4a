/*
 * A timer moves the text left by one pixel per tick, and painting just draws it at the current
 * offset. The offset is the text's left edge, counted from the widget's left. Stop keeps it, while
 * Start sets it anew.
 */
#include "ui/controls/status_marquee.h"

#include <QPainter>

namespace {
constexpr int kStepMs = 26;
}

TStatusMarquee::TStatusMarquee(QWidget* parent) : QWidget(parent) {
  timer_.setInterval(kStepMs);
  connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TStatusMarquee::setText(const QString& text) {
  text_ = text;
  update();
}

void TStatusMarquee::Start(int startOffset) {
  // A width of 200 and a startOffset of 50 put the text's left edge at 150.
  offset_ = width() - startOffset;
  timer_.start();
  update();
}

void TStatusMarquee::Stop() { timer_.stop(); }

void TStatusMarquee::Step() {
  const int textWidth = fontMetrics().horizontalAdvance(text_);
  // With a text 80 wide, -80 is still kept and -81 jumps back to the widget's width.
  if (--offset_ < -textWidth) offset_ = width();  // loop spacing of one pixel
  update();
  emit stepped(offset_);
}

void TStatusMarquee::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(backgroundRole()));
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(rect().adjusted(offset_, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   text_);
}
