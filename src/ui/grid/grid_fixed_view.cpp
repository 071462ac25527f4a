// The grid's own handlers decide (drag rights, drop targets, menus); this
// view only hands its events over with the points moved into the grid.
#include "ui/grid/grid_fixed_view.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QWheelEvent>

#include "ui/grid/grid_view.h"

namespace {
// Passes the answer of the grid to a drag event back to the drag.
void TakeAnswer(QDropEvent* event, const QDropEvent& answered) {
  // The drag reads action and acceptance from its own event, not from the mapped copy, so without
  // this the grid's decision would be lost.
  event->setDropAction(answered.dropAction());
  event->setAccepted(answered.isAccepted());
}
}  // namespace

TGridFixedView::TGridFixedView(TGridView* grid) : QTreeView(grid), grid_(grid) {
  // Dragging must be on for the base class to call startDrag, and drops must be accepted for the
  // drag events below to arrive. The drop indicator stays off because the grid decides on the
  // target.
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(false);
}

QPoint TGridFixedView::ToGrid(const QPointF& point) const {
  // Goes through screen coordinates since the two viewports have different origins. A point shown
  // at (105, 210) on the screen becomes (5, 20) if the grid's viewport starts at (100, 190).
  return grid_->viewport()->mapFromGlobal(viewport()->mapToGlobal(point.toPoint()));
}

void TGridFixedView::startDrag(Qt::DropActions) { grid_->StartRowDrag(); }

void TGridFixedView::dragEnterEvent(QDragEnterEvent* event) {
  QDragEnterEvent mapped(ToGrid(event->position()), event->possibleActions(), event->mimeData(), event->buttons(),
                         event->modifiers());
  // sendEvent returns after the grid has handled the event, so a copy on the stack is enough and
  // its answer can be read at once.
  QCoreApplication::sendEvent(grid_->viewport(), &mapped);
  TakeAnswer(event, mapped);
}

void TGridFixedView::dragMoveEvent(QDragMoveEvent* event) {
  QDragMoveEvent mapped(ToGrid(event->position()), event->possibleActions(), event->mimeData(), event->buttons(),
                        event->modifiers());
  QCoreApplication::sendEvent(grid_->viewport(), &mapped);
  TakeAnswer(event, mapped);
}

void TGridFixedView::dragLeaveEvent(QDragLeaveEvent* event) {
  QDragLeaveEvent mapped;
  QCoreApplication::sendEvent(grid_->viewport(), &mapped);
  event->accept();
}

void TGridFixedView::dropEvent(QDropEvent* event) {
  QDropEvent mapped(ToGrid(event->position()), event->possibleActions(), event->mimeData(), event->buttons(),
                    event->modifiers());
  QCoreApplication::sendEvent(grid_->viewport(), &mapped);
  TakeAnswer(event, mapped);
}

void TGridFixedView::wheelEvent(QWheelEvent* event) {
  // Only the local position is moved; the global one is the same for both views.
  QWheelEvent mapped(ToGrid(event->position()), event->globalPosition(), event->pixelDelta(), event->angleDelta(),
                     event->buttons(), event->modifiers(), event->phase(), event->inverted(), event->source());
  QCoreApplication::sendEvent(grid_->viewport(), &mapped);
  event->setAccepted(mapped.isAccepted());
}

void TGridFixedView::contextMenuEvent(QContextMenuEvent* event) {
  QContextMenuEvent mapped(event->reason(), ToGrid(event->pos()), event->globalPos(), event->modifiers());
  QCoreApplication::sendEvent(grid_->viewport(), &mapped);
  // An event left unaccepted would go on to the parent widget, which is the grid, so the grid's
  // answer has to be copied back.
  event->setAccepted(mapped.isAccepted());
}
