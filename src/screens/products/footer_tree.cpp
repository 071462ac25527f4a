/*
 * Draws a row of column texts below a tree's rows by reserving a bottom viewport margin and laying
 * a child widget over it. updateGeometries makes the margin as high as the header, then
 * PlaceFooter puts the row there; a resize places it again. The row stores no column positions:
 * each paint asks the header for them, so the section and scroll signals need only request a
 * repaint.
 */
#include "screens/products/footer_tree.h"

#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleOptionHeader>

// Draws the footer cells where the header draws its sections.
class TFooterTree::TFooterRow : public QWidget {
 public:
  explicit TFooterRow(TFooterTree* tree) : QWidget(tree), tree_(tree) {
    setObjectName(QStringLiteral("footer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QHeaderView* header = tree_->header();
    constexpr int kInset = 4;
    // Columns are walked in visual order, so after a column is dragged the cells still run left to
    // right and the loop can stop at the first one past the right edge.
    for (int visual = 0; visual < header->count(); ++visual) {
      const int logical = header->logicalIndex(visual);
      if (header->isSectionHidden(logical)) continue;
      const QRect cell(header->sectionViewportPosition(logical), 0, header->sectionSize(logical), height());
      if (cell.right() < 0) continue;
      if (cell.left() > width()) break;
      QStyleOptionHeader option;
      option.initFrom(this);
      option.rect = cell;
      option.section = logical;
      style()->drawControl(QStyle::CE_HeaderSection, &option, &painter, this);
      const QString text = tree_->FooterText(logical);
      if (text.isEmpty()) continue;
      const Qt::Alignment align =
          Qt::Alignment(tree_->headerItem()->textAlignment(logical)) & Qt::AlignHorizontal_Mask;
      // The clip set below must not outlast its cell, or the next cell would be cut by it.
      painter.save();
      // A text wider than its cell is cut at the cell's margin.
      const QRect inner = cell.adjusted(kInset, 0, -kInset, 0);
      painter.setClipRect(inner);
      painter.drawText(inner, (align ? align : Qt::AlignLeft) | Qt::AlignVCenter, text);
      painter.restore();
    }
  }

 private:
  TFooterTree* tree_;
};

TFooterTree::TFooterTree(QWidget* parent) : QTreeWidget(parent), row_(new TFooterRow(this)) {
  row_->hide();
  const auto repaint = [this] { row_->update(); };
  connect(header(), &QHeaderView::sectionResized, this, repaint);
  connect(header(), &QHeaderView::sectionMoved, this, repaint);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
}

void TFooterTree::SetShowFooter(bool on) {
  if (showFooter_ == on) return;
  showFooter_ = on;
  updateGeometries();
}

QString TFooterTree::FooterText(int column) const {
  return column >= 0 && column < static_cast<int>(texts_.size()) ? texts_[static_cast<std::size_t>(column)]
                                                                   : QString();
}

void TFooterTree::SetFooterText(int column, const QString& text) {
  if (column < 0) return;
  // Setting column 4 on an empty list grows it to five texts, the first four empty.
  if (static_cast<int>(texts_.size()) <= column) texts_.resize(static_cast<std::size_t>(column) + 1);
  if (texts_[static_cast<std::size_t>(column)] == text) return;
  texts_[static_cast<std::size_t>(column)] = text;
  row_->update();
}

QRect TFooterTree::FooterRect() const { return row_->isVisible() ? row_->geometry() : QRect(); }

void TFooterTree::updateGeometries() {
  QTreeWidget::updateGeometries();
  const bool shown = showFooter_ && !isHeaderHidden();
  const QMargins margins = viewportMargins();
  const int bottom = shown ? header()->height() : 0;
  // The margin is set only when it differs, because setting it resizes the viewport and can lead
  // back into this method.
  if (margins.bottom() != bottom) setViewportMargins(margins.left(), margins.top(), margins.right(), bottom);
  PlaceFooter();
}

void TFooterTree::resizeEvent(QResizeEvent* event) {
  QTreeWidget::resizeEvent(event);
  PlaceFooter();
}

void TFooterTree::PlaceFooter() {
  const bool shown = showFooter_ && !isHeaderHidden();
  row_->setVisible(shown);
  if (!shown) return;
  const QRect view = viewport()->geometry();
  // QRect::bottom() is the last row inside: a viewport at 20 with height 100 ends at 119, so the
  // footer starts at 120.
  row_->setGeometry(view.left(), view.bottom() + 1, view.width(), header()->height());
  row_->raise();
  row_->update();
}
