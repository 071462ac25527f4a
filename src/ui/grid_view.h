// TGridView: the tree view of a list grid over a TGridModel. Its header
// carries the tri-state check box of the check column; fixed (frozen)
// columns are a second view over the same model and selection, laid over
// the left part and scrolled with it. Main thread.
#pragma once

#include <QHeaderView>
#include <QPointer>
#include <QTreeView>

class TGridModel;
class TGridDelegate;

// Header whose check column shows a tri-state check box.
class TGridHeader : public QHeaderView {
  Q_OBJECT
 public:
  explicit TGridHeader(QWidget* parent = nullptr);
  void SetCheckBox(bool shown);
  bool CheckBoxShown() const { return checkBox_; }
  void SetCheckState(Qt::CheckState state);
  Qt::CheckState HeaderCheckState() const { return state_; }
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

 signals:
  void rowDoubleClicked(int tableRow);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void updateGeometries() override;

 private:
  void PlaceFixedView();
  void SyncFixedColumns();
  void SyncFixedHeader(TGridHeader* fixedHeader);

  TGridModel* model_ = nullptr;
  TGridHeader* header_;
  TGridDelegate* delegate_;
  QPointer<QTreeView> fixed_;
  int fixedCount_ = 0;
  int defaultHeight_ = 23;
  QString emptyText_;
};
