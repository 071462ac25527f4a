// TGridFixedView: the view of a grid's fixed columns, laid over the grid's
// left part. What the user does there acts on the grid itself, at the same
// row: a drag starts as the grid's row drag, drops, the wheel and the context
// menu go to the grid. Main thread.
#pragma once

#include <QTreeView>

class TGridView;

class TGridFixedView : public QTreeView {
  Q_OBJECT
 public:
  explicit TGridFixedView(TGridView* grid);

  // A point of this view's viewport in the grid's viewport.
  QPoint ToGrid(const QPointF& point) const;

 protected:
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  TGridView* grid_;
};
