/*
 * Builds a status bar out of label panels, which callers address by the index AddPanel returns,
 * counted from 0 in the order of adding.
 */
#include "ui/form_status_bar.h"

TFormStatusBar::TFormStatusBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(false); }

int TFormStatusBar::AddPanel(int width) {
  auto* panel = new QLabel(this);
  panel->setObjectName(QStringLiteral("StatusPanel%1").arg(panels_.size()));
  panel->setContentsMargins(4, 0, 4, 0);
  // Zero or a negative width makes a panel that stretches over the free space.
  if (width > 0) {
    panel->setFixedWidth(width);
    addWidget(panel, 0);
  } else {
    addWidget(panel, 1);
  }
  panels_.append(panel);
  return panels_.size() - 1;
}

QLabel* TFormStatusBar::Panel(int index) const {
  return index >= 0 && index < panels_.size() ? panels_[index] : nullptr;
}

int TFormStatusBar::PanelLeft(int index) const {
  int left = 0;
  // An index past the end gives the width of all panels: with widths 100 and 60, index 1 gives 100
  // and index 5 gives 160.
  for (int i = 0; i < index && i < panels_.size(); ++i) left += panels_[i]->width();
  return left;
}

void TFormStatusBar::ClearPanels() {
  for (QLabel* panel : panels_) panel->clear();
}
