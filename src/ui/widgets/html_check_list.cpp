// The rich-text check list: a standard item model under a delegate that
// lays the caption out as a text document beside the check box.
#include "ui/widgets/html_check_list.h"

#include <QAbstractTextDocumentLayout>
#include <algorithm>
#include <cmath>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTextDocument>

namespace {

// Pixels left of the box, between box and caption, and right of the caption, hence the factors 2
// and 3 below. With a box of 16 the caption starts at 16 + 2 * 3 = 22.
constexpr int kHtmlCheckMargin = 3;

int HtmlCheckBoxSide(const QWidget* widget) {
  return widget->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
}

// The caption laid out for a width, links in the palette's link colour.
void LayOutHtmlCaption(QTextDocument& doc, const QString& html, const QPalette& palette, const QFont& font,
                       int width) {
  doc.setDefaultFont(font);
  // Without a margin the document's origin is the corner of the text rectangle, which painting and
  // link hit tests both count on.
  doc.setDocumentMargin(0);
  // Must come before setHtml: Qt applies the default style sheet only to HTML set after it.
  doc.setDefaultStyleSheet(QStringLiteral("a { color: %1; }").arg(palette.link().color().name()));
  doc.setHtml(html);
  // -1 turns wrapping off, for a list still too narrow to leave the caption any width.
  doc.setTextWidth(width > 0 ? width : -1);
}

// Draws and measures the items of the list. Its geometry has to agree with the list's TextRect,
// since clicks on links are tested against that rectangle and not against what was painted.
class THTMLCheckDelegate : public QStyledItemDelegate {
 public:
  explicit THTMLCheckDelegate(THTMLCheckList* list) : QStyledItemDelegate(list), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Background and focus frame only: the caption is drawn as a document.
    opt.text.clear();
    // Otherwise the style would paint a check box of its own besides the one drawn below.
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const int side = HtmlCheckBoxSide(list_);
    QStyleOptionButton box;
    box.rect = QRect(option.rect.left() + kHtmlCheckMargin, option.rect.top() + kHtmlCheckMargin, side, side);
    box.state = option.state & QStyle::State_Enabled;
    // Any state other than Checked is drawn as an empty box, in line with IsChecked.
    box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);

    QTextDocument doc;
    QPalette palette = option.palette;
    // The same arithmetic as TextRect; change both together, or links react beside the place where
    // they are drawn.
    const QRect text = option.rect.adjusted(side + 2 * kHtmlCheckMargin, kHtmlCheckMargin, -kHtmlCheckMargin, 0);
    LayOutHtmlCaption(doc, index.data(Qt::DisplayRole).toString(), palette, option.font, text.width());
    QAbstractTextDocumentLayout::PaintContext context;
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    context.palette = palette;
    // The document layout takes the colour of plain text from the palette's Text role, so the
    // selected or disabled colour is put there. Runs with a colour of their own in the HTML keep
    // it.
    context.palette.setColor(QPalette::Text, palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->save();
    painter->translate(text.topLeft());
    // The clip is set after the translation, so it is in caption coordinates and starts at 0, 0.
    // It keeps an overlong caption out of the neighbouring items.
    painter->setClipRect(QRect(QPoint(0, 0), text.size()));
    doc.documentLayout()->draw(painter, context);
    painter->restore();
  }

  // The list toggles items itself: the base delegate would toggle once more.
  bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override {
    return false;
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int side = HtmlCheckBoxSide(list_);
    // What the box and the three margins leave of the viewport: 300 wide with a box of 16 gives
    // 300 - 16 - 9 = 275 for wrapping the caption.
    const int width = list_->viewport()->width() - side - 3 * kHtmlCheckMargin;
    QTextDocument doc;
    LayOutHtmlCaption(doc, index.data(Qt::DisplayRole).toString(), option.palette, option.font, width);
    // A one-line caption lower than the box still gets the box's height. Fractions round up so
    // that the last line is not cut: 33.2 becomes 34, and the item 34 + 6 = 40 high.
    const int height = std::max(side, static_cast<int>(std::ceil(doc.size().height())));
    return {static_cast<int>(std::ceil(doc.idealWidth())) + side + 3 * kHtmlCheckMargin,
            height + 2 * kHtmlCheckMargin};
  }

 private:
  // Not owned; the list is the delegate's parent and deletes it.
  THTMLCheckList* list_;
};

}  // namespace

THTMLCheckList::THTMLCheckList(QWidget* parent) : QListView(parent), model_(new QStandardItemModel(this)) {
  setModel(model_);
  // The view does not take ownership of a delegate; the parent given here is what frees it.
  setItemDelegate(new THTMLCheckDelegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setResizeMode(QListView::Adjust);
  setUniformItemSizes(false);
  setWordWrap(true);
  // Without tracking, moves arrive only while a button is pressed, and the cursor would not change
  // over links.
  setMouseTracking(true);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

int THTMLCheckList::AddItem(const QString& html, bool checked, const QVariant& data) {
  auto* item = new QStandardItem;
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setData(html, Qt::DisplayRole);
  item->setData(checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  item->setData(data, Qt::UserRole);
  // Assistive tools read the caption without its markup: "<b>Open</b> file" becomes "Open file".
  QTextDocument plain;
  plain.setHtml(html);
  item->setData(plain.toPlainText(), Qt::AccessibleTextRole);
  // The model owns the item from here on.
  model_->appendRow(item);
  return model_->rowCount() - 1;
}

void THTMLCheckList::Clear() { model_->clear(); }

int THTMLCheckList::Count() const { return model_->rowCount(); }

QString THTMLCheckList::ItemHtml(int row) const {
  // The model answers null for a row it does not have, so a wrong row gives empty text; the other
  // accessors by row rely on the same.
  const QStandardItem* item = model_->item(row);
  return item ? item->data(Qt::DisplayRole).toString() : QString();
}

void THTMLCheckList::SetItemHtml(int row, const QString& html) {
  QStandardItem* item = model_->item(row);
  if (!item) return;
  item->setData(html, Qt::DisplayRole);
  // The accessible text is a separate role and would keep the old caption if it were not set
  // again.
  QTextDocument plain;
  plain.setHtml(html);
  item->setData(plain.toPlainText(), Qt::AccessibleTextRole);
}

QVariant THTMLCheckList::ItemData(int row) const {
  const QStandardItem* item = model_->item(row);
  return item ? item->data(Qt::UserRole) : QVariant();
}

bool THTMLCheckList::IsChecked(int row) const {
  const QStandardItem* item = model_->item(row);
  return item && item->checkState() == Qt::Checked;
}

void THTMLCheckList::SetChecked(int row, bool checked) {
  if (QStandardItem* item = model_->item(row)) item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void THTMLCheckList::SetAllChecked(bool checked) {
  for (int row = 0; row < Count(); ++row) SetChecked(row, checked);
}

// Changes only the enabled bit. The check state stays, and SetChecked still works on a disabled
// item.
void THTMLCheckList::SetItemEnabled(int row, bool enabled) {
  QStandardItem* item = model_->item(row);
  if (!item) return;
  item->setFlags(enabled ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
}

// Disabled items count too when they are checked.
int THTMLCheckList::CheckedCount() const {
  int count = 0;
  for (int row = 0; row < Count(); ++row) count += IsChecked(row) ? 1 : 0;
  return count;
}

int THTMLCheckList::ItemAt(const QPoint& viewportPos) const {
  const QModelIndex index = indexAt(viewportPos);
  return index.isValid() ? index.row() : -1;
}

QRect THTMLCheckList::CheckRect(const QRect& itemRect) const {
  const int side = HtmlCheckBoxSide(this);
  return {itemRect.left() + kHtmlCheckMargin, itemRect.top() + kHtmlCheckMargin, side, side};
}

// Where the delegate paints the caption. For an item at 0, 0 that is 200 wide, with a box of 16,
// the text runs from x = 22 and is 200 - 22 - 3 = 175 wide.
QRect THTMLCheckList::TextRect(const QRect& itemRect) const {
  return itemRect.adjusted(HtmlCheckBoxSide(this) + 2 * kHtmlCheckMargin, kHtmlCheckMargin, -kHtmlCheckMargin, 0);
}

QString THTMLCheckList::AnchorAt(const QPoint& viewportPos) const {
  const QModelIndex index = indexAt(viewportPos);
  if (!index.isValid()) return {};
  const QRect text = TextRect(visualRect(index));
  if (!text.contains(viewportPos)) return {};
  QTextDocument doc;
  // Nothing is kept from painting, so the caption is laid out again at the same width; another
  // width would wrap differently and move the links.
  LayOutHtmlCaption(doc, index.data(Qt::DisplayRole).toString(), palette(), font(), text.width());
  return doc.documentLayout()->anchorAt(QPointF(viewportPos - text.topLeft()));
}

// Mouse and keyboard both toggle through here, so the enabled check sits in one place. The state
// is set before the signal, and a slot that calls IsChecked sees the new one.
void THTMLCheckList::ToggleByUser(int row) {
  QStandardItem* item = model_->item(row);
  if (!item || !(item->flags() & Qt::ItemIsEnabled) || !isEnabled()) return;
  item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  emit CheckClicked(row);
}

void THTMLCheckList::keyPressEvent(QKeyEvent* event) {
  // Space with a modifier, or without a current item, is left to the base view.
  if (event->key() == Qt::Key_Space && currentIndex().isValid() && event->modifiers() == Qt::NoModifier) {
    ToggleByUser(currentIndex().row());
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

void THTMLCheckList::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const int row = ItemAt(pos);
  if (event->button() != Qt::LeftButton || row < 0) {
    QListView::mouseReleaseEvent(event);
    return;
  }
  // The base view finishes the click first, so selection and current item are up to date when a
  // slot of the signals below runs.
  QListView::mouseReleaseEvent(event);
  const QString href = AnchorAt(pos);
  if (!href.isEmpty()) {
    // A link is reported on a disabled item as well, because only ToggleByUser looks at the flag.
    emit AnchorClicked(row, href);
    return;
  }
  ToggleByUser(row);
}

void THTMLCheckList::mouseMoveEvent(QMouseEvent* event) {
  const bool overLink = !AnchorAt(event->position().toPoint()).isEmpty();
  // Set on the viewport, the widget that actually lies under the mouse.
  viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
  QListView::mouseMoveEvent(event);
}

void THTMLCheckList::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // Captions wrap to the new width: the item heights change with it.
  scheduleDelayedItemsLayout();
}
