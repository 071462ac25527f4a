#include "ui/controls/metro_tile.h"

#include <QTextDocumentFragment>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {

// The line a focused tile shows inside its edge, over its caption.
class TFocusLine : public QWidget {
 public:
  explicit TFocusLine(QWidget* tile) : QWidget(tile) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect().adjusted(2, 2, -3, -3);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
  }
};

// The tile's keyboard: Space and Return press a tile that has the focus, as a
// click does, and the focused tile shows its focus line.
class TTileKeyboard : public QObject {
 public:
  explicit TTileKeyboard(TMetroTile* tile) : QObject(tile), tile_(tile) { tile->installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != tile_) return false;
    switch (event->type()) {
      case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        if ((k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter) && !key->isAutoRepeat() &&
            key->modifiers() == Qt::NoModifier) {
          emit tile_->clicked();
          return true;
        }
        break;
      }
      case QEvent::FocusIn:
        // Made at the first focus: most tiles of a start never get it.
        if (!line_) line_ = new TFocusLine(tile_);
        line_->setGeometry(tile_->rect());
        line_->raise();
        line_->show();
        break;
      case QEvent::FocusOut:
        if (line_) line_->hide();
        break;
      case QEvent::Resize:
        if (line_) line_->setGeometry(tile_->rect());
        break;
      default:
        break;
    }
    return false;
  }

 private:
  TMetroTile* tile_;
  TFocusLine* line_ = nullptr;
};

}  // namespace

TMetroTile::TMetroTile(QWidget* parent) : QFrame(parent) {
  setAttribute(Qt::WA_StyledBackground);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 6, 8, 6);
  picture_ = new QLabel(this);
  picture_->hide();
  text_ = new QLabel(this);
  text_->setTextFormat(Qt::RichText);
  text_->setWordWrap(true);
  // The whole tile is one button: a press on its caption or picture is the tile's
  // (a rich-text label would take the press for its links and keep it).
  for (QLabel* part : {picture_, text_}) {
    part->setAttribute(Qt::WA_TransparentForMouseEvents);
    part->setTextInteractionFlags(Qt::NoTextInteraction);
  }
  row->addWidget(picture_);
  row->addWidget(text_, 1);
  new TTileKeyboard(this);
}

QString TMetroTile::caption() const { return text_->text(); }
void TMetroTile::setCaption(const QString& html) {
  // The translation usually hands the caption the tile already has.
  if (html == text_->text() && !html.isEmpty()) return;
  text_->setText(html);
  // The tile is read out by its caption's words, not its markup.
  setAccessibleName(QTextDocumentFragment::fromHtml(html).toPlainText().simplified());
}

void TMetroTile::setPicture(const QPixmap& picture) {
  picture_->setPixmap(picture);
  picture_->setVisible(!picture.isNull());
}

bool TMetroTile::hasPicture() const { return !picture_->pixmap().isNull(); }

void TMetroTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
  QFrame::mouseReleaseEvent(event);
}

void SetMetroTileCaption(TMetroTile* tile, const QString& text) {
  if (!tile) return;
  if (text.isEmpty() || text.startsWith(QLatin1Char('<'))) return tile->setCaption(text);
  if (tile->groupIndex() == 10) return tile->setCaption(QStringLiteral("<P align=\"center\">%1</P>").arg(text));
  const bool plain = tile->tileStyle() == TMetroTile::TileStyle::PlainButton;
  const int indent = plain ? 10 : (tile->hasPicture() ? 0 : 35);
  const int size = plain ? 8 : 10;
  // The tile's markup: an indent, then the text at a size in points.
  tile->setCaption(QStringLiteral("<div style=\"margin-left:%1px\"><p style=\"font-size:%2pt\">%3</p></div>")
                       .arg(indent)
                       .arg(size)
                       .arg(text));
}
