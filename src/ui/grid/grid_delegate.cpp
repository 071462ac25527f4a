// Cell painting of the list grids. Texts are laid out once per paint with
// QTextLayout, so a search hit keeps its place when the text wraps.
#include "ui/grid/grid_delegate.h"

#include "ui/grid/grid_row_heights.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTreeView>
#include <algorithm>

#include "foundation/search_folding.h"
#include "foundation/text_conversion.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/grid_search.h"
#include "ui/theme/picture_store.h"

namespace {

// Paints the cells of a list grid and handles clicks on their check boxes. For each cell, paint
// reads the row's marks, texts and pictures from the model by role and takes colours, search text
// and field names from state_, which must be set before painting. The text goes through
// QTextLayout, with HitRange supplying the part to show in bold. CheckRect serves both painting
// and mouse handling, so the box reacts where it is drawn. Row heights are not worked out here:
// sizeHint passes on the height the model keeps.
QRect CheckRect(const QRect& cell) { return QRect(cell.left() + 4, cell.top() + (cell.height() - 13) / 2, 13, 13); }

// Folds a shown text keeping, for each folded character, the position of
// the character it came from.
QString FoldWithOrigins(const QString& text, std::vector<int>& origins) {
  // With text "aXb" where X folds to "yz", the result is "ayzb" and origins holds 0, 1, 1, 2, 3.
  // Folding may lengthen or shorten the text, so positions in it mean nothing in the shown text
  // without this table.
  QString folded;
  origins.clear();
  for (int i = 0; i < text.size(); ++i) {
    // A surrogate pair is folded as one character; its halves on their own are no character that
    // could be folded.
    const int len = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
    const QString part = FoldSearchText(text.mid(i, len));
    folded += part;
    for (int k = 0; k < part.size(); ++k) origins.push_back(i);
    i += len - 1;
  }
  // The extra last entry gives a hit that reaches the end of the text an end position, so origins
  // has one more entry than folded.
  origins.push_back(static_cast<int>(text.size()));
  return folded;
}
}  // namespace

TGridDelegate::TGridDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

std::pair<int, int> TGridDelegate::HitRange(const QString& text, int column) const {
  // A start and length of 0 tells paint to add no format.
  if (state_.searchText.empty()) return {0, 0};
  if (std::find(state_.searchColumns.begin(), state_.searchColumns.end(), column) == state_.searchColumns.end())
    return {0, 0};
  if (column < static_cast<int>(state_.fields.size()) && state_.fields[static_cast<std::size_t>(column)] == "bl")
    return {0, 0};
  std::vector<int> origins;
  const QString folded = FoldWithOrigins(text, origins);
  const QString needle = UTF8ToStr(state_.searchText);
  const int p = static_cast<int>(folded.indexOf(needle));
  if (p < 0) return {0, 0};
  if (state_.wordSearch) {
    // Blanks at both ends give the first and last word of the text the same borders as the words
    // between them.
    const std::string spaced = " " + StrToUTF8(folded) + " ";
    if (!WordMatches(spaced, state_.searchText, TWordSpace::BlankOnly)) return {0, 0};
  }
  const int start = origins[static_cast<std::size_t>(p)];
  // The end is the origin of the first folded character after the hit. For "ayzb" from "aXb", the
  // hit "y" starts and ends at origin 1, which would be length 0, so at least one character is
  // highlighted.
  const int end = origins[static_cast<std::size_t>(p + needle.size())];
  return {start, std::max(end - start, 1)};
}

int TGridDelegate::SheetLabelRoom(const QFontMetrics& metrics, int column, int marks) const {
  // All three labels must be there, since paint reads them by index 0 to 2.
  if (state_.sheetLabels.size() < 3 || !(marks & rmDoubleHeight)) return 0;
  if (column < 0 || column >= static_cast<int>(state_.fields.size()) ||
      state_.fields[static_cast<std::size_t>(column)] != "bl")
    return 0;
  // The second label sets the room for all three: at 40 pixels wide, the text starts 44 pixels
  // further right.
  return metrics.horizontalAdvance(state_.sheetLabels[1]) + TextMargin();
}

// Draws from back to front: background, grid lines, check box, pictures, labels, text, and last
// the line of the fixed columns. area starts as the cell less its text margins and loses space on
// the left to the check box and the labels.
void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const TGridColors& c = state_.colors;
  const int marks = index.data(TGridModel::MarksRole).toInt();
  const bool marked = (marks & rmMarked) != 0;
  const bool selected = option.state & QStyle::State_Selected;
  // The stripe follows the row shown, not the table row, so the two colours still alternate after
  // filtering or sorting.
  QColor back = (index.row() % 2 == 0) ? c.firstLine : c.secondLine;
  QColor fore = c.font;
  if (marked) {
    back = c.marked;
    fore = c.markedFont;
  }
  // Tested after the mark, so a row both marked and selected shows the selection colours.
  if (selected) {
    back = c.selected;
    fore = c.selectedFont;
  }
  painter->save();
  painter->fillRect(option.rect, back);
  painter->setPen(c.line);
  painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
  painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());

  QFont font = option.font;
  // Must run before the check state is read below, because the callback may change it as well as
  // font and colour.
  if (PaintText) PaintText(index, font, fore);
  QRect area = option.rect.adjusted(TextMargin(), 0, -TextMargin(), 0);
  const QVariant check = index.data(Qt::CheckStateRole);
  if (check.isValid()) {
    QStyleOptionViewItem box = option;
    box.rect = CheckRect(option.rect);
    box.state = QStyle::State_Enabled;
    box.state |= check.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    if (!(index.flags() & Qt::ItemIsUserCheckable)) box.state &= ~QStyle::State_Enabled;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
    // The box covers pixels 4 to 16 of the cell, and the text begins at 20 + 4 = 24.
    area.setLeft(option.rect.left() + CheckRoom() + TextMargin());
  }

  const QStringList pictures = index.data(TGridModel::PicturesRole).toStringList();
  if (!pictures.isEmpty() && state_.cellPictures && (marks & (rmPicture53 | rmPicture94 | rmPicture139))) {
    // Rows and columns inside the cell less its margins, as the row's height was measured.
    const QRect cell = option.rect.adjusted(kCellPictureMargin, kCellPictureMargin, -kCellPictureMargin,
                                            -kCellPictureMargin);
    const std::size_t column = static_cast<std::size_t>(index.column());
    const bool overlap = column < state_.fields.size() && state_.fields[column] == "ghs";
    const int size = std::min(kCellPictureSize, cell.height());
    // In a "ghs" column neighbouring pictures overlap by 4 pixels.
    const int step = size + (overlap ? -4 : 0);
    // The rows close up as far as needed for the row's height: three rows of
    // pictures fit the tallest row.
    const int rows =
        std::min(3, PictureRowsInCell(static_cast<int>(pictures.size()), option.rect.width(), size, step - size));
    // With three rows of 40 pixel pictures in a cell 100 high, (100 - 40) / 2 = 30, so each row
    // starts 30 below the last and covers 10 pixels of it. The lower bound of 1 keeps y moving
    // when the height leaves no room.
    const int down = rows > 1 ? std::max(1, std::min(step, (cell.height() - size) / (rows - 1))) : step;
    int x = cell.left(), y = cell.top();
    for (const QString& name : pictures) {
      // QRect::right() is the last pixel inside, hence the + 1. The test on x keeps a picture
      // wider than the cell from skipping a row at the start of a line.
      if (x + size > cell.right() + 1 && x > cell.left()) x = cell.left(), y += down;
      if (y + size > cell.bottom() + 1) break;
      painter->drawPixmap(QRect(x, y, size, size), PictureByName(name, size));
      x += step;
    }
  } else if (!pictures.isEmpty()) {
    // Rows without picture marks show one line of pictures, centred in height; those that do not
    // fit the width are left out.
    const int size = std::min(state_.pictureSize, option.rect.height() - 4);
    int x = area.left();
    for (const QString& name : pictures) {
      if (x + size > option.rect.right()) break;
      painter->drawPixmap(QRect(x, option.rect.top() + (option.rect.height() - size) / 2, size, size),
                          PictureByName(name, size));
      x += size + 2;
    }
  }

  const QString text = index.data(Qt::DisplayRole).toString();
  if (!text.isEmpty()) {
    // A sheet's three lines get their labels in the cell's left part.
    const QFontMetrics labelMetrics(font);
    if (const int room = SheetLabelRoom(labelMetrics, index.column(), marks); room > 0) {
      const int lineHeight = labelMetrics.lineSpacing();
      const int top = area.top() + std::max(0, (area.height() - 3 * lineHeight) / 2);
      painter->setPen(selected ? c.selectedFont : marked ? c.markedFont : c.font2);
      painter->setFont(font);
      painter->setClipRect(option.rect);
      for (int i = 0; i < 3; ++i)
        painter->drawText(QRect(area.left(), top + i * lineHeight, room, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          state_.sheetLabels[i]);
      area.setLeft(area.left() + room);
    }
    // Set after the labels are drawn, so strike-out and underline apply to the cell's text alone.
    if (index.data(TGridModel::StrikeRole).toBool()) font.setStrikeOut(true);
    const bool link = index.data(TGridModel::LinkRole).toBool();
    if (link) {
      font.setUnderline(true);
      // Of the link columns, the sheet and its address take the link colour.
      const std::size_t column = static_cast<std::size_t>(index.column());
      const bool coloured = column >= state_.fields.size() || state_.fields[column] == "bl" ||
                            state_.fields[column] == "url";
      // On a selected or marked background the link keeps that row's font colour.
      if (coloured && !selected && !marked) fore = option.palette.color(QPalette::Link);
    }
    // Texts of several lines (label lines, sheet data) break where they say;
    // the separator keeps the length, so the hit range stays in place.
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(lines, font, painter->device());
    QTextOption textOption(static_cast<Qt::Alignment>(index.data(Qt::TextAlignmentRole).toInt()));
    textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(textOption);
    // Searched in the original text; its positions hold for lines too, as one character replaced
    // one.
    const auto [hitStart, hitLength] = HitRange(text, index.column());
    if (hitLength > 0) {
      QTextLayout::FormatRange hit;
      hit.start = hitStart;
      hit.length = hitLength;
      hit.format.setFontWeight(QFont::Bold);
      hit.format.setBackground(marked ? c.marked : c.search);
      hit.format.setForeground(marked ? c.searchFont.lighter(120) : c.searchFont);
      layout.setFormats({hit});
    }
    layout.beginLayout();
    qreal height = 0;
    for (;;) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      // The width must be set before the height is read, as it decides where the line breaks.
      line.setLineWidth(area.width());
      line.setPosition(QPointF(0, height));
      height += line.height();
    }
    layout.endLayout();
    // A text 30 high in a cell 50 high starts 10 below the top. One taller than the cell starts 4
    // below it, and the clip cuts off the rest.
    const qreal top = height > area.height() ? area.top() + 4 : area.top() + (area.height() - height) / 2;
    painter->setPen(fore);
    painter->setClipRect(option.rect);
    layout.draw(painter, QPointF(area.left(), top));
  }

  // The line after the last fixed column.
  const auto* view = qobject_cast<const QTreeView*>(option.widget);
  if (view && state_.fixedCount > 0) {
    // fixedCount counts columns as displayed, so the model's column number is first turned into
    // its place in the header.
    const int visual = view->header()->visualIndex(index.column());
    if (visual == state_.fixedCount - 1) {
      painter->fillRect(QRect(option.rect.right() - 5, option.rect.top(), 4, option.rect.height()), c.fixed);
    }
  }
  // Undoes the clip, pen and font set above, which would otherwise carry over to the next cell
  // painted.
  painter->restore();
}

QSize TGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  Q_UNUSED(option);
  return index.data(Qt::SizeHintRole).toSize();
}

bool TGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
  if (!(index.flags() & Qt::ItemIsUserCheckable) || !index.data(Qt::CheckStateRole).isValid()) return false;
  if (event->type() != QEvent::MouseButtonRelease) {
    // A double click on the box counts as handled but toggles nothing here; the toggle comes with
    // the button's release.
    return event->type() == QEvent::MouseButtonDblClick &&
           CheckRect(option.rect).contains(static_cast<QMouseEvent*>(event)->position().toPoint());
  }
  const auto* mouse = static_cast<QMouseEvent*>(event);
  // The release may miss the box by 2 pixels on each side, a target of 17 by 17 pixels.
  if (mouse->button() != Qt::LeftButton || !CheckRect(option.rect).adjusted(-2, -2, 2, 2).contains(mouse->position().toPoint()))
    return false;
  const auto state = index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
  // The model may pass the wish on to its owner instead of setting the state itself.
  return model->setData(index, static_cast<int>(state), Qt::CheckStateRole);
}
