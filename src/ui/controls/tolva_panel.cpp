/*
 * Stacks a top margin panel, a row of label panels and a bottom margin panel into one strip.
 * Panels can enter the row through AddPanel or by being created as children of it, so the methods
 * that act on the whole list call SyncPanelList first; otherwise such children would miss a colour
 * or visibility change. A stretch at the row's end takes the spare width until SetClientAligned
 * gives that width to one panel.
 */
#include "ui/controls/tolva_panel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/measure_helpers.h"

namespace {
TLabelPanel* MakeMarginPanel(QWidget* parent, TColor color, int height) {
  auto* panel = new TLabelPanel(parent);
  panel->setColor(color);
  panel->setFixedHeight(height);
  return panel;
}
}  // namespace

TTolvaPanel::TTolvaPanel(QWidget* parent) : TLabelPanel(parent) {
  setColor(12632256);  // silver shows only where no panel covers the strip
  setFixedHeight(fontMetrics().height() * 7);  // until the window gives the strip its own height
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The margin panels are children of the strip and not of row_, which keeps them out of
  // SyncPanelList and so out of tab hiding and panel colours.
  top_ = MakeMarginPanel(this, colorMargin_, margin_);
  top_->setObjectName(QStringLiteral("TopPanel"));
  row_ = new QWidget(this);
  rowLayout_ = new QHBoxLayout(row_);
  rowLayout_->setContentsMargins(0, 0, 0, 0);
  rowLayout_->setSpacing(0);
  rowLayout_->addStretch(1);
  bottom_ = MakeMarginPanel(this, colorMargin_, margin_);
  bottom_->setObjectName(QStringLiteral("BottomPanel"));
  column->addWidget(top_);
  column->addWidget(row_, 1);
  column->addWidget(bottom_);
}

int TTolvaPanel::AddPanel() {
  auto* panel = new TLabelPanel(row_);
  // The number is the list size before appending, so the first panel is "Panel0" and its name
  // matches the index returned.
  panel->setObjectName(QStringLiteral("Panel%1").arg(panels_.size()));
  panel->setColor(colorPanel_);
  panel->setFixedWidth(FontUnits(*panel, 6));  // until the window gives the panel its own width
  // Before the stretch that keeps the panels at the left.
  rowLayout_->insertWidget(rowLayout_->count() - 1, panel);
  panels_.append(panel);
  ApplyMargins();
  return panels_.size() - 1;
}

TLabelPanel* TTolvaPanel::GetPanel(int index) const {
  // A negative index gives null too.
  return index >= 0 && index < panels_.size() ? panels_[index] : nullptr;
}

void TTolvaPanel::SetClientAligned(TLabelPanel* panel) {
  if (!panel) return;
  // AddPanel fixed the width, which set minimum and maximum alike; both must be lifted before the
  // panel can expand.
  panel->setMinimumWidth(0);
  panel->setMaximumWidth(QWIDGETSIZE_MAX);
  panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  rowLayout_->setStretchFactor(panel, 1);
  // The stretch is no longer needed: the panel takes the rest.
  if (auto* item = rowLayout_->itemAt(rowLayout_->count() - 1); item && item->spacerItem())
    delete rowLayout_->takeAt(rowLayout_->count() - 1);
  panel->setContentsMargins(0, 0, 0, 0);
}

void TTolvaPanel::SyncPanelList() {
  for (QObject* child : row_->children()) {
    // The row's layout is among its children as well; the cast skips it and other kinds of widget.
    // New entries follow child order, which need not be the order on screen.
    auto* panel = qobject_cast<TLabelPanel*>(child);
    if (panel && !panels_.contains(panel)) panels_.append(panel);
  }
}

void TTolvaPanel::setStripTabIndex(int index) {
  stripTabIndex_ = index;
  SyncPanelList();
  // With auto-hide on and strip tab 2, just the panels whose tabIndex is 2 stay visible; with it
  // off, all are shown.
  for (TLabelPanel* panel : panels_) panel->setVisible(!autoHideTabs_ || panel->tabIndex() == stripTabIndex_);
}

void TTolvaPanel::setAutoHideTabs(bool on) {
  autoHideTabs_ = on;
  // Setting the same index again applies the new mode to the panels.
  setStripTabIndex(stripTabIndex_);
}

void TTolvaPanel::setUseRightMargin(bool on) {
  useRightMargin_ = on;
  ApplyMargins();
}

void TTolvaPanel::setRightMargin(int pixels) {
  rightMargin_ = pixels;
  ApplyMargins();
}

void TTolvaPanel::ApplyMargins() {
  SyncPanelList();
  // The right margin shows as a gap in the strip's own colour between the panels.
  rowLayout_->setSpacing(useRightMargin_ ? rightMargin_ : 0);
}

void TTolvaPanel::setColorPanel(TColor color) {
  colorPanel_ = color;
  // Panels not listed yet must be picked up first, or they would keep their old colour.
  SyncPanelList();
  for (TLabelPanel* panel : panels_) panel->setColor(color);
}

void TTolvaPanel::setColorMargin(TColor color) {
  colorMargin_ = color;
  top_->setColor(color);
  bottom_->setColor(color);
}

void TTolvaPanel::setMargin(int pixels) {
  margin_ = pixels;
  top_->setFixedHeight(pixels);
  bottom_->setFixedHeight(pixels);
}
