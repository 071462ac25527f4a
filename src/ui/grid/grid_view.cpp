// The list grid's view. Rows scroll per item (offsets in whole rows), row
// heights come from the model's cache, so 100 000 rows lay out without
// measuring each of them.
#include "ui/grid/grid_view.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "ui/controls/drag_images.h"
#include "ui/dialogs/modal_run.h"
#include "ui/grid/grid_fixed_view.h"
#include "ui/grid/grid_delegate.h"
#include "ui/grid/grid_model.h"

namespace {
// The box starts 4 pixels in and is 13 wide, so it ends at 17 and leaves 3 pixels before the
// caption.
constexpr int kCheckRoom = 20;
}  // namespace

TGridHeader::TGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(true);
  setSectionsMovable(true);
  setHighlightSections(false);
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setStretchLastSection(false);
}

void TGridHeader::SetCheckBox(bool shown) {
  if (checkBox_ == shown) return;
  checkBox_ = shown;
  viewport()->update();
  emit stateChanged();
}

void TGridHeader::SetCheckState(Qt::CheckState state) {
  if (state_ == state) return;
  state_ = state;
  viewport()->update();
  emit stateChanged();
}

void TGridHeader::SetCheckColumn(int logical) {
  if (checkColumn_ == logical) return;
  checkColumn_ = logical;
  viewport()->update();
  // The fixed columns' header copies its state from this one on stateChanged, so a change of
  // column is signalled too.
  emit stateChanged();
}

// Hit area for mousePressEvent. paintSection computes the same place from its own rect, so the
// offset 4 and the size 13 have to change in both. In a header 23 high the box starts at y = (23 -
// 13) / 2 = 5.
QRect TGridHeader::CheckBoxRect() const {
  const int pos = sectionViewportPosition(checkColumn_);
  return QRect(pos + 4, (height() - 13) / 2, 13, 13);
}

void TGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  if (!checkBox_ || logicalIndex != checkColumn_) {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    return;
  }
  // The caption moves right to make room for the box.
  painter->save();
  // The empty section is drawn over the full width first: the base class then paints only the part
  // right of kCheckRoom, which would leave the strip under the box without a background.
  QStyleOptionHeader back;
  initStyleOption(&back);
  back.rect = rect;
  back.section = logicalIndex;
  style()->drawControl(QStyle::CE_HeaderSection, &back, painter, this);
  painter->restore();
  painter->save();
  QHeaderView::paintSection(painter, rect.adjusted(kCheckRoom, 0, 0, 0), logicalIndex);
  painter->restore();
  QStyleOptionButton box;
  box.rect = QRect(rect.left() + 4, rect.top() + (rect.height() - 13) / 2, 13, 13);
  box.state = QStyle::State_Enabled;
  box.state |= state_ == Qt::Checked ? QStyle::State_On : (state_ == Qt::PartiallyChecked ? QStyle::State_NoChange : QStyle::State_Off);
  style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);
}

// A press on the box, with 2 pixels of tolerance on each side, does not reach the base class, so
// it neither counts as a click on the section nor starts moving or resizing it. A right press asks
// for the sorting to be removed, whichever section it hits.
void TGridHeader::mousePressEvent(QMouseEvent* event) {
  if (checkBox_ && event->button() == Qt::LeftButton && CheckBoxRect().adjusted(-2, -2, 2, 2).contains(event->position().toPoint())) {
    emit checkBoxClicked();
    return;
  }
  if (event->button() == Qt::RightButton) {
    emit sortRemoved();
    return;
  }
  QHeaderView::mousePressEvent(event);
}

TGridView::TGridView(QWidget* parent)
    : QTreeView(parent), header_(new TGridHeader(this)), delegate_(new TGridDelegate(this)) {
  setHeader(header_);
  setItemDelegate(delegate_);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(false);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The binder sorts on header clicks itself; turning the view's own sorting
  // off also makes the header unclickable, so it is made clickable again.
  setSortingEnabled(false);
  header_->setSectionsClickable(true);
  setWordWrap(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragDropMode(QAbstractItemView::DragOnly);
  setDefaultDropAction(Qt::CopyAction);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &TGridView::SnapScroll);
  // A column dragged to the front takes the check boxes with it.
  connect(header_, &QHeaderView::sectionMoved, this, [this](int logical, int, int newVisual) {
    if (newVisual != 0 || !model_) return;
    model_->SetCheckColumn(logical);
    header_->SetCheckColumn(logical);
  });
}

TGridView::~TGridView() = default;

// Setting a model gives a view a new selection model. The main view therefore takes the model
// first, and the fixed view gets the shared selection model back after its own setModel; otherwise
// the two parts of a row would be selected separately.
void TGridView::SetGridModel(TGridModel* model) {
  model_ = model;
  setModel(model);
  if (fixed_) {
    fixed_->setModel(model);
    if (model) fixed_->setSelectionModel(selectionModel());
  }
}

// The fixed view is created at the first count above 0 and later only hidden, so its connections
// are made once. Negative counts are taken as 0.
void TGridView::SetFixedCount(int count) {
  fixedCount_ = std::max(0, count);
  delegate_->State().fixedCount = fixedCount_;
  if (fixedCount_ == 0) {
    if (fixed_) fixed_->hide();
    viewport()->update();
    return;
  }
  if (!fixed_) {
    fixed_ = new TGridFixedView(this);
    fixed_->setObjectName(QStringLiteral("vt_fixed"));
    // Both views paint through the one delegate, which belongs to the main view.
    fixed_->setItemDelegate(delegate_);
    fixed_->setRootIsDecorated(false);
    fixed_->setItemsExpandable(false);
    fixed_->setUniformRowHeights(false);
    fixed_->setAllColumnsShowFocus(true);
    fixed_->setSelectionBehavior(QAbstractItemView::SelectRows);
    fixed_->setSelectionMode(selectionMode());
    fixed_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    fixed_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fixed_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fixed_->setFrameShape(QFrame::NoFrame);
    fixed_->setFocusPolicy(Qt::NoFocus);
    fixed_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* fixedHeader = new TGridHeader(fixed_);
    fixed_->setHeader(fixedHeader);
    fixedHeader->setSectionsMovable(false);
    fixedHeader->setStretchLastSection(false);
    // Clicks in the fixed header are passed on as signals of the main header, so whoever listens
    // to GridHeader() need not know about the second one.
    connect(fixedHeader, &TGridHeader::checkBoxClicked, header_, &TGridHeader::checkBoxClicked);
    connect(fixedHeader, &TGridHeader::sortRemoved, header_, &TGridHeader::sortRemoved);
    connect(fixedHeader, &QHeaderView::sectionClicked, header_, &QHeaderView::sectionClicked);
    connect(header_, &QHeaderView::sortIndicatorChanged, fixedHeader, [this, fixedHeader] { SyncFixedHeader(fixedHeader); });
    connect(header_, &TGridHeader::stateChanged, fixedHeader, [this, fixedHeader] { SyncFixedHeader(fixedHeader); });
    fixed_->setModel(model());
    fixed_->setSelectionModel(selectionModel());
    // Each scroll bar drives the other. This comes to rest because a bar emits valueChanged only
    // when its value really changes.
    connect(fixed_->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, fixed_->verticalScrollBar(), &QScrollBar::setValue);
    connect(header(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
      if (fixed_) fixed_->setColumnWidth(logical, size);
      PlaceFixedView();
    });
    connect(header(), &QHeaderView::sectionMoved, this, [this] { SyncFixedColumns(); });
    // The base signal gives a view row; it is turned into the table row that rowDoubleClicked
    // carries, as mouseDoubleClickEvent does for the main view.
    connect(fixed_, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
      if (model_ && i.isValid()) emit rowDoubleClicked(model_->TableRowOf(i.row()));
    });
  }
  SyncFixedColumns();
  fixed_->show();
  // Puts the fixed view above the viewport, whose left part it has to cover.
  viewport()->stackUnder(fixed_);
}

// State goes one way, from the main header to the fixed one. Nothing here listens to the fixed
// header's stateChanged, so the copy cannot start a loop.
void TGridView::SyncFixedHeader(TGridHeader* fixedHeader) {
  fixedHeader->SetCheckBox(header_->CheckBoxShown());
  fixedHeader->SetCheckColumn(header_->CheckColumn());
  fixedHeader->SetCheckState(header_->HeaderCheckState());
  fixedHeader->setSortIndicatorShown(header_->isSortIndicatorShown());
  fixedHeader->setSortIndicator(header_->sortIndicatorSection(), header_->sortIndicatorOrder());
}

// The fixed view holds all columns of the model and hides those at or beyond fixedCount_ in
// display order. With a count of 2 it shows the visual columns 0 and 1, less any that the main
// header hides.
void TGridView::SyncFixedColumns() {
  if (!fixed_ || !model()) return;
  const int n = model()->columnCount();
  for (int logical = 0; logical < n; ++logical) {
    const int visual = header()->visualIndex(logical);
    fixed_->setColumnHidden(logical, visual >= fixedCount_ || header()->isSectionHidden(logical));
    fixed_->setColumnWidth(logical, header()->sectionSize(logical));
    const int fixedVisual = fixed_->header()->visualIndex(logical);
    if (fixedVisual != visual) fixed_->header()->moveSection(fixedVisual, visual);
  }
  fixed_->header()->setFixedHeight(header()->height());
  SyncFixedHeader(static_cast<TGridHeader*>(fixed_->header()));
  PlaceFixedView();
}

// A hidden column uses up one of the fixed places but adds no width: a count of 3 over columns of
// 100, hidden and 60 pixels gives 160.
int TGridView::FixedWidth() const {
  int width = 0;
  for (int visual = 0; visual < fixedCount_ && visual < header()->count(); ++visual) {
    const int logical = header()->logicalIndex(visual);
    if (!header()->isSectionHidden(logical)) width += header()->sectionSize(logical);
  }
  return width;
}

void TGridView::PlaceFixedView() {
  if (!fixed_ || fixedCount_ == 0) return;
  fixed_->header()->setFixedHeight(header()->height());
  // The rectangle is in the grid's own coordinates, inside the frame, and spans header and rows,
  // as the fixed view brings its own header.
  fixed_->setGeometry(frameWidth(), frameWidth(), FixedWidth(), viewport()->height() + header()->height());
}

// Moves a scroll value on to the next column edge in the direction of the scroll. Take a fixed
// column of 100 and then columns of 80, 120 and 90 pixels: they start at 100, 180 and 300, which
// gives the edges 0, 80 and 200. Scrolling right from 0 to 30 lands on 80; scrolling left from 200
// to 150 lands on 80 as well, and from 80 to 50 on 0.
void TGridView::SnapScroll(int value) {
  QScrollBar* bar = horizontalScrollBar();
  const int previous = lastScroll_;
  // Stored before any early return, so the next call knows its direction even if this one did not
  // snap.
  lastScroll_ = value;
  // Both ends of the range are valid resting places. snapping_ stops the nested call that the
  // setValue below causes through valueChanged.
  if (snapping_ || !fixed_ || fixedCount_ == 0 || value <= 0 || value >= bar->maximum()) return;
  // The column edges the scrolled part may start at, in the scroll direction.
  const int fixedWidth = FixedWidth();
  // Starts at the end of the range in the scroll direction, which is the target when no column
  // edge lies on the way.
  int target = value > previous ? bar->maximum() : 0;
  for (int visual = fixedCount_; visual < header()->count(); ++visual) {
    const int logical = header()->logicalIndex(visual);
    if (header()->isSectionHidden(logical)) continue;
    const int edge = header()->sectionPosition(logical) - fixedWidth;
    if (edge <= 0) continue;
    if (value > previous && edge >= value) target = std::min(target, edge);
    if (value < previous && edge <= value) target = std::max(target, edge);
  }
  target = std::min(target, bar->maximum());
  if (target == value) return;
  snapping_ = true;
  bar->setValue(target);
  snapping_ = false;
  lastScroll_ = bar->value();
}

void TGridView::RelayoutRows() {
  // Only posts the layout, so several height changes in a row cost one pass.
  scheduleDelayedItemsLayout();
  if (fixed_) {
    // The fixed view keeps its own item layout.
    fixed_->reset();
    fixed_->setSelectionModel(selectionModel());
  }
}

void TGridView::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  PlaceFixedView();
}

// The base class sets the scroll range anew on each call, so the extension has to follow it. With
// the edges 80 and 200 and a maximum of 150, the smallest edge not below 150 is 200 and the range
// grows to 0..200. If no edge reaches the maximum, or one equals it, the range stays.
void TGridView::updateGeometries() {
  QTreeView::updateGeometries();
  PlaceFixedView();
  // Beside fixed columns the scroll range ends at a column edge, so the
  // last scroll step does not leave a part of a column under them.
  QScrollBar* bar = horizontalScrollBar();
  if (!fixed_ || fixedCount_ == 0 || bar->maximum() <= 0) return;
  const int fixedWidth = FixedWidth();
  int end = bar->maximum();
  int best = -1;
  for (int visual = fixedCount_; visual < header()->count(); ++visual) {
    const int logical = header()->logicalIndex(visual);
    if (header()->isSectionHidden(logical)) continue;
    const int edge = header()->sectionPosition(logical) - fixedWidth;
    if (edge >= end && (best < 0 || edge < best)) best = edge;
  }
  if (best > end) bar->setRange(0, best);
}

void TGridView::scrollContentsBy(int dx, int dy) {
  QTreeView::scrollContentsBy(dx, dy);
  // Only vertical movement is passed on; the fixed columns do not take part in horizontal
  // scrolling.
  if (fixed_ && dy != 0) fixed_->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void TGridView::paintEvent(QPaintEvent* event) {
  // Applies when the model has live rows but shows none of them. A list without any live row takes
  // the normal painting, so the message does not appear there.
  if (model_ && model_->rowCount() == 0 && model_->LiveRowCount() > 0 && !emptyText_.isEmpty()) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(QPoint(2, 2 + fontMetrics().ascent()), emptyText_);
    return;
  }
  QTreeView::paintEvent(event);
}

void TGridView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex i = indexAt(event->position().toPoint());
  QTreeView::mouseDoubleClickEvent(event);
  if (model_ && i.isValid()) emit rowDoubleClicked(model_->TableRowOf(i.row()));
}

void TGridView::focusInEvent(QFocusEvent* event) {
  QTreeView::focusInEvent(event);
  // Keys act on the chosen row: a grid tabbed into without one chooses the row Qt made
  // current, so it shows and Return opens it.
  const bool tabbed = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  // A selection that already exists is kept, and focus gained by other means, such as a mouse
  // click, changes nothing here.
  if (!tabbed || !selectionModel() || selectionModel()->hasSelection()) return;
  const QModelIndex current = currentIndex();
  if (current.isValid())
    selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TGridView::StartRowDrag() {
  if (model_ && dragEnabled()) startDrag(model_->supportedDragActions());
}

// Asks DragAllowed about the current row only, although all selected rows are dragged. When it
// refuses, or is unset, EndDrag does not run, as no drag began.
void TGridView::startDrag(Qt::DropActions supportedActions) {
  const QModelIndex current = currentIndex();
  if (!model_ || !current.isValid() || !DragAllowed || !DragAllowed(model_->TableRowOf(current.row()))) return;
  const TVTDragObject* picture = DragPicture ? DragPicture() : nullptr;
  QModelIndexList rows = selectionModel()->selectedRows();
  // With nothing selected the current row is dragged alone, given by its column 0 cell, the same
  // form in which selectedRows lists rows.
  if (rows.isEmpty()) rows.push_back(current.siblingAtColumn(0));
  QMimeData* data = model_->mimeData(rows);
  // A model that gives no data starts no drag, but EndDrag still runs below, so the owner can tidy
  // up in both cases.
  if (data) {
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (picture) {
      // Both versions: Qt shows the one of the action that Shift or Ctrl chooses.
      TVTDragObject move(viewport(), picture->HotSpot(), picture->Text());
      move.SetDropAllowed(false);
      drag->setPixmap(picture->DragImage());
      drag->setHotSpot(picture->HotSpot());
      drag->setDragCursor(picture->CopyMode() ? picture->DragImage() : move.DragImage(), Qt::CopyAction);
      drag->setDragCursor(move.DragImage(), Qt::MoveAction);
    }
    // Copy wins as soon as it is among the supported actions: Copy | Move is offered as Copy
    // alone. Other actions are passed on only when copy is missing.
    const Qt::DropActions actions = supportedActions & Qt::CopyAction ? Qt::CopyAction : supportedActions;
    // The list may close while the drag runs: then nothing of it is touched.
    QPointer<TGridView> self(this);
    RunModal(*drag, actions, Qt::CopyAction, this);
    if (!self) return;
  }
  if (EndDrag) EndDrag();
}

// Takes only drags that this view started; those of the fixed columns count too, since
// StartRowDrag starts them here. It also sets the event's drop action, so it has to run for each
// event and not just once per drag. A position below the last row is passed as row -1.
bool TGridView::AcceptDrop(QDropEvent* event) {
  if (!model_ || !DropAllowed || event->source() != this) return false;
  // Without Shift the drop copies.
  const bool copy = !(event->modifiers() & Qt::ShiftModifier);
  if (copy) event->setDropAction(Qt::CopyAction);
  const QModelIndex target = indexAt(event->position().toPoint());
  return DropAllowed(target.isValid() ? model_->TableRowOf(target.row()) : -1, copy && event->dropAction() == Qt::CopyAction);
}

void TGridView::dragEnterEvent(QDragEnterEvent* event) {
  if (AcceptDrop(event)) event->accept();
  else event->ignore();
}

void TGridView::dragMoveEvent(QDragMoveEvent* event) {
  if (AcceptDrop(event)) event->accept();
  else event->ignore();
}

void TGridView::dropEvent(QDropEvent* event) {
  // Tested again at the release, because the target row or the Shift key may have changed since
  // the last move.
  if (!AcceptDrop(event)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  const QModelIndex target = indexAt(event->position().toPoint());
  if (Dropped) Dropped(target.isValid() ? model_->TableRowOf(target.row()) : -1);
}
