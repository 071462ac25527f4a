// THTMLCheckList: a list of check items whose captions are rich text (bold
// and coloured runs, links). A click on the box or on the caption outside a
// link toggles the item, a click on a link reports the link, Space toggles
// the current item. Items without the enabled flag cannot be toggled by the
// user. Main thread only.
#pragma once

#include <QListView>
#include <QString>
#include <QVariant>

class QStandardItemModel;

class THTMLCheckList : public QListView {
  Q_OBJECT
 public:
  explicit THTMLCheckList(QWidget* parent = nullptr);

  // Appends an item and answers its row.
  int AddItem(const QString& html, bool checked = false, const QVariant& data = {});
  void Clear();
  int Count() const;

  QString ItemHtml(int row) const;
  void SetItemHtml(int row, const QString& html);
  QVariant ItemData(int row) const;
  bool IsChecked(int row) const;
  // Programmatic changes report nothing (no CheckClicked).
  void SetChecked(int row, bool checked);
  void SetAllChecked(bool checked);
  void SetItemEnabled(int row, bool enabled);
  int CheckedCount() const;
  // The row under a point of the viewport, -1 over no item.
  int ItemAt(const QPoint& viewportPos) const;
  // The link under a point of the viewport; empty over no link.
  QString AnchorAt(const QPoint& viewportPos) const;

 signals:
  // The user toggled an item (mouse or keyboard); its new state is set.
  void CheckClicked(int row);
  // The user clicked a link of an item's caption.
  void AnchorClicked(int row, const QString& href);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ToggleByUser(int row);
  QRect CheckRect(const QRect& itemRect) const;
  QRect TextRect(const QRect& itemRect) const;

  QStandardItemModel* model_;
};
