// Drag pictures. The folder is drawn here (a plus for copying, an arrow for
// moving) so the two versions always match the theme's font colour.
#include "ui/controls/drag_images.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "ui/theme/color_utils.h"
#include "ui/theme/theme_sheet.h"
#include "ui/theme/tolva_colors.h"

namespace {
constexpr int kWidth = 120;
constexpr int kHeight = 96;
}  // namespace

// DrawChildren alone leaves out the control's own background, so the transparent fill shows there.
// A null control gives a null pixmap.
QPixmap ControlDragImage(QWidget* control) {
  if (!control) return {};
  QPixmap picture(control->size());
  picture.fill(Qt::transparent);
  control->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  return picture;
}

TVTDragObject::TVTDragObject(QWidget* control, QPoint hotSpot, QString text)
    : control_(control), hotSpot_(hotSpot), text_(std::move(text)) {}

// Draws the whole picture anew on each call, from the back forward: tab, folder body, badge, text.
QPixmap TVTDragObject::Picture(bool copy) const {
  QPixmap picture(kWidth, kHeight);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor folder(240, 196, 92);
  QPainterPath tab;
  tab.addRoundedRect(QRectF(4, 4, 44, 16), 4, 4);
  p.fillPath(tab, folder.darker(110));
  p.setBrush(folder);
  p.setPen(folder.darker(140));
  // The body starts at y 12 and covers the lower part of the tab, which reaches down to 20.
  p.drawRoundedRect(QRectF(2, 12, kWidth - 4, kHeight - 16), 6, 6);
  // The sign of the version in the lower right corner.
  const QRectF badge(kWidth - 30, kHeight - 28, 22, 22);
  p.setBrush(copy ? QColor(60, 150, 70) : QColor(50, 110, 190));
  p.setPen(Qt::NoPen);
  p.drawEllipse(badge);
  p.setPen(QPen(Qt::white, 3));
  const QPointF c = badge.center();
  // A plus: two strokes crossing at the badge centre, (101, 79).
  if (copy) {
    p.drawLine(QPointF(c.x() - 6, c.y()), QPointF(c.x() + 6, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - 6), QPointF(c.x(), c.y() + 6));
  } else {
    // An arrow: a shaft and two strokes that meet at its right tip.
    p.drawLine(QPointF(c.x() - 6, c.y()), QPointF(c.x() + 6, c.y()));
    p.drawLine(QPointF(c.x() + 1, c.y() - 5), QPointF(c.x() + 6, c.y()));
    p.drawLine(QPointF(c.x() + 1, c.y() + 5), QPointF(c.x() + 6, c.y()));
  }
  // The control is held weakly; once it is gone the default font serves.
  QFont font = control_ ? control_->font() : QFont();
  font.setPointSize(TextPointSize(text_));
  font.setBold(true);
  p.setFont(font);
  p.setPen(ToQColor(CurrentTheme().Font).darker(110));
  const QRect room(6, 10, kWidth - 8 - 6, kHeight - 25 - 10);
  // The room is 106 pixels wide, so the text is cut at 318 pixels, about three lines' worth,
  // before it is wrapped.
  const QString shown = p.fontMetrics().elidedText(text_, Qt::ElideRight, room.width() * 3);
  p.drawText(room, Qt::AlignCenter | Qt::TextWordWrap, shown);
  return picture;
}

QPixmap TVTDragObject::DragImage() const { return Picture(copyMode_); }

// DragImage follows copyMode_, so after true the caller has to fetch the picture again.
bool TVTDragObject::SetDropAllowed(bool copy) {
  if (copy == copyMode_) return false;
  copyMode_ = copy;
  return true;
}
