/*
 * Builds a status bar out of label panels and draws a panel's progress behind its text. AddPanel
 * makes a panel and returns its index, which Panel and PanelLeft take. The panels are child
 * widgets of the bar, and panels_ lists them in the order they were added.
 */
#include "ui/controls/form_status_bar.h"

#include <QPainter>
#include <algorithm>

#include "ui/theme/theme_sheet.h"

TStatusPanel::TStatusPanel(QWidget* parent) : QLabel(parent) {}

void TStatusPanel::SetPanelStyle(Style style) {
  if (style_ == style) return;
  style_ = style;
  update();
}

void TStatusPanel::SetPosition(int percent) {
  percent = std::clamp(percent, 0, 100);
  if (position_ == percent) return;
  position_ = percent;
  if (style_ == Style::Progress) update();
}

void TStatusPanel::paintEvent(QPaintEvent* event) {
  if (style_ == Style::Progress && position_ > 0) {
    // This painter has to end with its block: QLabel opens its own afterwards, and its text must
    // land on top of the bar.
    QPainter painter(this);
    QRect bar = contentsRect().adjusted(0, 2, 0, -2);
    // Whole pixels, rounded down: 250 pixels at 33 percent give 82.
    bar.setWidth(bar.width() * position_ / 100);
    painter.fillRect(bar, ToQColor(CurrentTheme().vtHeader));
  }
  QLabel::paintEvent(event);
}

TFormStatusBar::TFormStatusBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(false); }

int TFormStatusBar::AddPanel(int width) {
  auto* panel = new TStatusPanel(this);
  panel->setObjectName(QStringLiteral("StatusPanel%1").arg(panels_.size()));
  panel->setContentsMargins(4, 0, 4, 0);
  if (width > 0) {
    panel->setFixedWidth(width);
    addWidget(panel, 0);
  } else {
    addWidget(panel, 1);
  }
  panels_.append(panel);
  return panels_.size() - 1;
}

TStatusPanel* TFormStatusBar::Panel(int index) const {
  return index >= 0 && index < panels_.size() ? panels_[index] : nullptr;
}

int TFormStatusBar::PanelLeft(int index) const {
  int left = 0;
  for (int i = 0; i < index && i < panels_.size(); ++i) left += panels_[i]->width();
  return left;
}

void TFormStatusBar::ClearPanels() {
  for (QLabel* panel : panels_) panel->clear();
}
