// TGridView: the tree view of a list grid over a TGridModel. Its header
// carries the tri-state check box of the check column; fixed (frozen)
// columns are a second view over the same model and selection, laid over
// the left part and scrolled with it. Main thread.
#pragma once

#include <QHeaderView>
#include <QPointer>
#include <QTreeView>
#include <functional>

class TGridModel;
class TGridDelegate;
class TVTDragObject;

// Header whose check column shows a tri-state check box.
class TGridHeader : public QHeaderView {
  Q_OBJECT
 public:
  explicit TGridHeader(QWidget* parent = nullptr);
  void SetCheckBox(bool shown);
  bool CheckBoxShown() const { return checkBox_; }
  void SetCheckState(Qt::CheckState state);
  Qt::CheckState HeaderCheckState() const { return state_; }
  // The logical column whose section carries the box.
  void SetCheckColumn(int logical);
  int CheckColumn() const { return checkColumn_; }
  // The box's rectangle in the header (in the check column's section).
  QRect CheckBoxRect() const;

 signals:
  void checkBoxClicked();
  void sortRemoved();
  // The box was shown, hidden or changed its state.
  void stateChanged();

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  bool checkBox_ = false;
  Qt::CheckState state_ = Qt::Unchecked;
  int checkColumn_ = 0;
};

class TGridView : public QTreeView {
  Q_OBJECT
 public:
  explicit TGridView(QWidget* parent = nullptr);
  ~TGridView() override;

  void SetGridModel(TGridModel* model);
  TGridModel* GridModel() const { return model_; }
  TGridHeader* GridHeader() const { return header_; }
  TGridDelegate* Delegate() const { return delegate_; }
  // The first count columns (in display order) stay fixed; 0 for none.
  void SetFixedCount(int count);
  int FixedCount() const { return fixedCount_; }
  QTreeView* FixedView() const { return fixed_; }
  // Default row height (23 in the list window).
  int DefaultHeight() const { return defaultHeight_; }
  void SetDefaultHeight(int height) { defaultHeight_ = height; }
  // Re-lays rows after heights changed.
  void RelayoutRows();
  // The message shown when rows exist but none is visible.
  void SetEmptyText(const QString& text) { emptyText_ = text; }

  // Row drags (copy only). DragAllowed decides per row whether a drag starts
  // (unset: none does); DragPicture gives its pictures (nullptr: Qt's own);
  // EndDrag runs when the drag ended, dropped or not. Drops onto the view:
  // DropAllowed(target row, copy) accepts one, Dropped takes it.
  std::function<bool(int tableRow)> DragAllowed;
  std::function<const TVTDragObject*()> DragPicture;
  std::function<void()> EndDrag;
  std::function<bool(int tableRow, bool copy)> DropAllowed;
  std::function<void(int tableRow)> Dropped;
  // Starts the drag of the current row as a press and move on it would
  // (the fixed columns' view starts its drags here).
  void StartRowDrag();

 signals:
  void rowDoubleClicked(int tableRow);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void updateGeometries() override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void PlaceFixedView();
  int FixedWidth() const;
  // With fixed columns the other columns scroll by whole columns, so none
  // shows as a sliver beside the fixed ones.
  void SnapScroll(int value);
  void SyncFixedColumns();
  void SyncFixedHeader(TGridHeader* fixedHeader);
  bool AcceptDrop(QDropEvent* event);

  TGridModel* model_ = nullptr;
  TGridHeader* header_;
  TGridDelegate* delegate_;
  QPointer<QTreeView> fixed_;
  int fixedCount_ = 0;
  int defaultHeight_ = 23;
  int lastScroll_ = 0;
  bool snapping_ = false;
  QString emptyText_;
};
