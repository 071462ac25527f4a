// TTolvaPanel on an office pager: placing, tab hiding and folding.
#include <QResizeEvent>
#include <QVBoxLayout>

#include "ui/controls/office_pager.h"
#include "ui/controls/tolva_panel.h"

void TTolvaPanel::PlaceOn(QWidget* parent) {
  TOfficePager* pager = qobject_cast<TOfficePager*>(parent);
  QWidget* page = nullptr;
  if (pager) {
    // A pager stands for its active page; otherwise parent may itself be a page, known by the
    // property AddPage left on it.
    page = pager->ActivePage();
  } else if ((pager = TOfficePager::PagerOfPage(parent))) {
    page = parent;
  }
  pager_ = pager;
  if (!pager_ || !page) {
    // setParent hides a widget, so on this path the caller has to show the strip.
    setParent(parent);
    tabVisible_ = false;
    return;
  }
  tabVisible_ = pager_->TabRowHeight() > 0;
  auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
  if (!layout) {
    layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }
  layout->addWidget(this);
  lastHeight_ = std::max(height(), sizeHint().height());
  show();
}

void TTolvaPanel::setTabVisible(bool on) {
  if (!pager_) {
    tabVisible_ = false;
    return;
  }
  if (on == tabVisible_) return;
  tabVisible_ = on;
  if (!on) {
    // Read before the row goes to 0, as showing the tabs needs it. A pager 124 high with a row of
    // 24 shrinks to 100 and later grows back to 124.
    hiddenTabRow_ = pager_->TabRowHeight();
    pager_->SetTabRowHeight(0);
    pager_->setFixedHeight(std::max(0, pager_->height() - hiddenTabRow_));
  } else {
    pager_->setFixedHeight(pager_->height() + hiddenTabRow_);
    pager_->SetTabRowHeight(hiddenTabRow_);
  }
}

void TTolvaPanel::setPanelVisible(bool on) {
  panelVisible_ = on;
  if (pager_) {
    folding_ = true;
    const int tabRow = pager_->TabRowHeight();
    // With a remembered height of 100 and a tab row of 24, the pager folds to 24 and unfolds to
    // 124.
    pager_->setFixedHeight(on ? lastHeight_ + tabRow : tabRow);
    folding_ = false;
  }
  setVisible(on);
}

void TTolvaPanel::resizeEvent(QResizeEvent* event) {
  // A height taken while folded would replace the one that unfolding has to restore.
  if (!folding_ && panelVisible_ && event->size().height() > 0) lastHeight_ = event->size().height();
  TLabelPanel::resizeEvent(event);
}
