/*
 * A push button that can open a menu instead of clicking and that paints an arrow and a check
 * picture over its face. With the arrow on and a menu set, mouse presses and the opening keys end
 * in OpenDropDown, which waits until the menu closes. ArrowAnchor places the arrow and ArrowLines
 * shapes it; paintEvent draws it on the face, and eventFilter draws an outside one on the parent
 * that WatchParent has chosen. The button is also its own event filter, so it sees keys before
 * QPushButton does.
 */
#include "ui/controls/glow_button.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

#include "ui/dialogs/modal_run.h"

namespace {

// Opens the button's drop-down menu below or beside it and waits for it.
void OpenDropDown(TTolvaGlowButton& button) {
  // The menu is dereferenced below without a test, so callers check OpensDropDown first.
  button.setDown(true);
  const bool below = button.dropDownPosition() == TTolvaGlowButton::DropDownPosition::Bottom ||
                     button.dropDownDirection() == TTolvaGlowButton::DropDownDirection::Down;
  const QPoint at = button.mapToGlobal(below ? button.rect().bottomLeft() : button.rect().topRight());
  // The button may go with its window while the menu is open.
  if (RunModal(*button.dropDownMenu(), at, &button).end != TModalEnd::CallerGone) button.setDown(false);
}

// Space, Return, Down, Alt+Down and F4 open the drop-down menu as a click does.
bool OpensByKey(const QKeyEvent& key) {
  const int k = key.key();
  // Modifiers are not looked at, which lets Alt+Down through as Down. Repeats of a held key are
  // refused, so they cannot open the menu.
  return !key.isAutoRepeat() && (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter ||
                                 k == Qt::Key_Down || k == Qt::Key_F4);
}

}  // namespace

TTolvaGlowButton::TTolvaGlowButton(QWidget* parent) : QPushButton(parent) { installEventFilter(this); }
TTolvaGlowButton::TTolvaGlowButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  installEventFilter(this);
}

void TTolvaGlowButton::setDropDownButton(bool on) {
  dropDownButton_ = on;
  WatchParent();
  update();
}

void TTolvaGlowButton::setDropDownColor(TColor color) {
  dropDownColor_ = color;
  update();
}

void TTolvaGlowButton::setDropDownSize(int pixels) {
  dropDownSize_ = pixels;
  update();
}

void TTolvaGlowButton::setDropDownOutSide(bool on) {
  dropDownOutSide_ = on;
  WatchParent();
  // An outside arrow lies beyond the button's own rectangle, so the parent has to repaint to show
  // or remove it.
  if (parentWidget()) parentWidget()->update();
}

void TTolvaGlowButton::setUseCheckGlyph(bool on) {
  useCheckGlyph_ = on;
  update();
}

QPixmap& TTolvaGlowButton::checkGlyph() {
  // Painting on the returned reference schedules no repaint; setCheckGlyph does.
  if (checkGlyph_.isNull()) {
    checkGlyph_ = QPixmap(1, 1);
    checkGlyph_.fill(Qt::transparent);
  }
  return checkGlyph_;
}

void TTolvaGlowButton::setCheckGlyph(const QPixmap& picture) {
  checkGlyph_ = picture;
  update();
}

void TTolvaGlowButton::setGlyphAbove(bool on) {
  glyphAbove_ = on;
  // sizeHint depends on the flag, so the layout has to ask for it again.
  updateGeometry();
  update();
}

void TTolvaGlowButton::setCheckGlyphPosition(CheckPosition position) {
  checkPosition_ = position;
  update();
}

// An outside arrow lies on the parent: the button paints it after the parent
// has painted itself.
void TTolvaGlowButton::WatchParent() {
  QWidget* parent = parentWidget();
  if (watchedParent_ && watchedParent_ != parent) watchedParent_->removeEventFilter(this);
  watchedParent_ = nullptr;
  if (parent && dropDownButton_ && dropDownOutSide_) {
    parent->installEventFilter(this);
    watchedParent_ = parent;
  }
}

void TTolvaGlowButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  if (event->type() == QEvent::ParentChange) WatchParent();
}

// An outside point is in the parent's coordinates, as geometry() is; an inside one is in the
// button's own. A 100 by 24 button with size 6 and a Down arrow at the right gives x = 100 - 6 - 6
// - 2 = 86 and y = (24 - 6) / 2 + 2 = 11.
QPoint TTolvaGlowButton::ArrowAnchor() const {
  const int s = dropDownSize_;
  if (dropDownOutSide_) {
    const QRect g = geometry();
    if (position_ == DropDownPosition::Bottom)
      return {g.left() + g.width() / 2 - s / 2 - 2, g.top() + g.height() + dropDownOutSideOffset_ + 2};
    return {g.left() + g.width() + dropDownOutSideOffset_, g.top() + g.height() / 2 - s / 2 + 2};
  }
  const QRect r = rect();
  const int right = r.left() + r.width(), bottom = r.top() + r.height();
  if (position_ == DropDownPosition::Bottom) {
    if (direction_ == DropDownDirection::Down) return {(r.width() - r.left() - s) / 2 + r.left(), bottom - s - 2};
    return {right - s - 4, 0};
  }
  const int x = right - s - 6 - (direction_ == DropDownDirection::Down ? 2 : 0);
  return {x, r.top() + (r.height() - s) / 2 + 2};
}

QSize TTolvaGlowButton::sizeHint() const {
  QSize size = QPushButton::sizeHint();
  if (glyphAbove_) {
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, this->text());
    // These are the margins of PaintGlyphAbove: 4 on either side, then 6 above the picture, 4
    // between it and the caption and 4 below.
    size = {std::max(iconSize().width(), text.width()) + 8, iconSize().height() + text.height() + 14};
  }
  // With size 6 the arrow takes 8 pixels more height at the bottom or 18 more width at the right.
  if (dropDownButton_ && !dropDownOutSide_) {
    if (position_ == DropDownPosition::Bottom)
      size.rheight() += dropDownSize_ + 2;
    else
      size.rwidth() += 2 * dropDownSize_ + 6;
  }
  return size;
}

// A stack of lines, each two pixels longer or shorter than the one before, makes a solid triangle.
// With size 6 and Down their end points lie 10, 8, 6, 4, 2 and 0 apart, so the last is a single
// point; Up begins with the point.
QList<QLine> TTolvaGlowButton::ArrowLines() const {
  QList<QLine> lines;
  const int s = dropDownSize_;
  const QPoint anchor = ArrowAnchor() - QPoint((s - 3) / 2, (s - 3) / 2);
  const int x = anchor.x(), y = anchor.y();
  // Each line stops before its end point, as the line primitive it stands for.
  for (int i = 0; i < s; ++i) {
    switch (direction_) {
      case DropDownDirection::Down: lines.append(QLine(x + i, y + i, x + 2 * s - i - 2, y + i)); break;
      case DropDownDirection::Right: lines.append(QLine(x + i, y + i, x + i, y + 2 * s - i - 2)); break;
      case DropDownDirection::Up: lines.append(QLine(x + s - 1 - i, y + i, x + s + i - 1, y + i)); break;
    }
  }
  return lines;
}

// The plain positions centre the picture along their edge, while the adjusted ones take corners:
// LeftAdjusted top left, RightAdjusted bottom right, TopAdjusted top right, BottomAdjusted bottom
// left. A 16 by 16 picture on an 80 by 30 button goes to (62, 7) for Right and (62, 14) for
// RightAdjusted.
QPoint TTolvaGlowButton::CheckGlyphPoint() const {
  const int W = width(), H = height(), w = checkGlyph_.width(), h = checkGlyph_.height();
  switch (checkPosition_) {
    case CheckPosition::Left: return {2, H / 2 - h / 2};
    case CheckPosition::Top: return {W / 2 - w / 2 + 2, 2};
    case CheckPosition::Right: return {W - w - 2, H / 2 - h / 2};
    case CheckPosition::Bottom: return {W / 2 - w / 2 + 2, H - h - 2};
    case CheckPosition::LeftAdjusted: return {2, 2};
    case CheckPosition::RightAdjusted: return {W - w - 2, H - h};
    case CheckPosition::TopAdjusted: return {W - w - 2, 2};
    case CheckPosition::BottomAdjusted: return {2, H - h};
  }
  return {2, 2};
}

// The style only knows the picture before the caption: it draws the face, the
// button the picture centred at the top and the caption wrapped below it.
void TTolvaGlowButton::PaintGlyphAbove(QPainter& painter) {
  QStyleOptionButton option;
  initStyleOption(&option);
  // Both are kept before the option is emptied, so that the style draws the bare face and they can
  // be placed by hand below.
  const QString caption = option.text;
  const QIcon picture = option.icon;
  option.text.clear();
  option.icon = QIcon();
  style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
  const QRect inner = rect().adjusted(4, 6, -4, -4);
  int top = inner.top();
  if (!picture.isNull()) {
    const QSize size = iconSize();
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    picture.paint(&painter, QRect(inner.left() + (inner.width() - size.width()) / 2, top, size.width(), size.height()),
                  Qt::AlignCenter, mode);
    top += size.height() + 4;
  }
  style()->drawItemText(&painter, QRect(inner.left(), top, inner.width(), inner.bottom() - top),
                        Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, option.palette, isEnabled(), caption,
                        QPalette::ButtonText);
}

void TTolvaGlowButton::paintEvent(QPaintEvent* event) {
  if (glyphAbove_) {
    QPainter face(this);
    PaintGlyphAbove(face);
  } else if (dropDownButton_ && !dropDownOutSide_ && position_ != DropDownPosition::Bottom) {
    // The caption is centred beside the arrow, not under it.
    QPainter face(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &face, this);
    // This is the width sizeHint adds for the arrow; the two must stay equal or the caption loses
    // room or runs under it.
    option.rect.setRight(option.rect.right() - (2 * dropDownSize_ + 6));
    style()->drawControl(QStyle::CE_PushButtonLabel, &option, &face, this);
  } else {
    QPushButton::paintEvent(event);
  }
  // A widget takes one painter at a time, so the face painters above must have ended with their
  // blocks.
  QPainter painter(this);
  if (dropDownButton_ && !dropDownOutSide_) {
    painter.setPen(ToQColor(dropDownColor_));
    for (const QLine& line : ArrowLines())
      if (line.p1() != line.p2()) painter.drawLine(line);
      else painter.drawPoint(line.p1());
  }
  const bool down = isDown() || isChecked();
  if (useCheckGlyph_ && down && !checkGlyph_.isNull()) painter.drawPixmap(CheckGlyphPoint(), checkGlyph_);
}

bool TTolvaGlowButton::eventFilter(QObject* watched, QEvent* event) {
  // The keyboard reaches the menu too: its own keys, seen before the button's.
  if (watched == this && event->type() == QEvent::KeyPress && OpensDropDown() &&
      OpensByKey(*static_cast<QKeyEvent*>(event))) {
    // The button may be gone when this comes back, so none of its members may be used before
    // returning.
    OpenDropDown(*this);
    return true;
  }
  // Outside a dialog a push button ignores Return; a focused command is pressed by it as by Space.
  if (watched == this && event->type() == QEvent::KeyPress && !OpensDropDown() && !autoDefault()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat() &&
        key->modifiers() == Qt::NoModifier && isEnabled()) {
      click();
      return true;
    }
  }
  if (watched != watchedParent_ || event->type() != QEvent::Paint || !dropDownButton_ || !dropDownOutSide_ ||
      !isVisible())
    return QPushButton::eventFilter(watched, event);
  // Let the parent paint first, then draw the arrow over it.
  watched->event(event);
  // The direct call to event() bypasses the event filters, so this one is not entered again.
  // Returning true below keeps the parent from painting a second time over the arrow.
  QPainter painter(watchedParent_);
  painter.setPen(ToQColor(dropDownColor_));
  for (const QLine& line : ArrowLines()) painter.drawLine(line);
  return true;
}

void TTolvaGlowButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && OpensDropDown()) {
    // The press is not handed to QPushButton, so it starts no click.
    OpenDropDown(*this);
    return;
  }
  QPushButton::mousePressEvent(event);
}

