// Pictures that go with a drag: a snapshot of a dragged control, and for
// grid rows a folder picture with the drag text in one of two versions, one
// for a drop that copies and one for a drop that moves. The grid switches
// between them while the user holds or releases Shift or Ctrl. Main thread.
#pragma once

#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>

class QWidget;

// The control painted as it looks (its own background made transparent).
QPixmap ControlDragImage(QWidget* control);

class TVTDragObject {
 public:
  // Hot spot of the grids' drag pictures.
  static constexpr QPoint kHotSpot{10, 70};

  TVTDragObject(QWidget* control, QPoint hotSpot, QString text);
  // The picture of the current version (0 copy, 1 move).
  QPixmap DragImage() const;
  QPoint HotSpot() const { return hotSpot_; }
  const QString& Text() const { return text_; }
  bool CopyMode() const { return copyMode_; }
  int ImageIndex() const { return copyMode_ ? 0 : 1; }
  // Switches the version; true when it changed (the drag picture restarts).
  bool SetDropAllowed(bool copy);
  // Point size of the drag text: 8 below 19 characters, else 7.
  static int TextPointSize(const QString& text) { return text.size() < 19 ? 8 : 7; }

 private:
  QPixmap Picture(bool copy) const;

  QPointer<QWidget> control_;
  QPoint hotSpot_;
  QString text_;
  bool copyMode_ = true;
};
