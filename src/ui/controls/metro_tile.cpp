#include "ui/controls/metro_tile.h"

#include <QTextDocumentFragment>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

TMetroTile::TMetroTile(QWidget* parent) : QFrame(parent) {
  setAttribute(Qt::WA_StyledBackground);
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 6, 8, 6);
  picture_ = new QLabel(this);
  picture_->hide();
  text_ = new QLabel(this);
  text_->setTextFormat(Qt::RichText);
  text_->setWordWrap(true);
  row->addWidget(picture_);
  row->addWidget(text_, 1);
}

QString TMetroTile::caption() const { return text_->text(); }
void TMetroTile::setCaption(const QString& html) {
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
