// The link cells of the data-file grid: the hand cursor over their text and
// what a click on it opens (members of TFileGrid).
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>
#include <array>

#include "core/data_module.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "shell/file_grid.h"
#include "store/app_state.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_delegate.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/grid_view.h"
#include "ui/grid/register_cell_texts.h"
#include "ui/lists/attached_file.h"
#include "ui/open_external.h"

namespace {

// The add-on column kind of the file opener.
constexpr std::uint8_t kGridAddonColumn = 73;

}  // namespace

bool IsLinkField(std::string_view field) { return IsDataFileLinkField(field); }

// Tells whether pos lies on the text and not merely in its cell. Left-aligned text in a cell that
// starts at x 100, with margin 3, begins at 104, so a width of 50 is hit from 104 to 156.
bool LinkTextHit(const QRect& cell, int textWidth, int textHeight, Qt::Alignment alignment, int margin,
                 const QPoint& pos) {
  if (textWidth <= 0 || !cell.contains(pos)) return false;
  int left = 0, right = 0;
  if (alignment & Qt::AlignRight) {
    right = cell.right() - margin;
    left = right - textWidth;
  } else if (alignment & Qt::AlignHCenter) {
    left = cell.left() + (cell.width() - textWidth) / 2;
    right = left + textWidth;
  } else {
    left = cell.left() + 2 * margin - 2;
    right = left + textWidth + 2;
  }
  // The text stands in the vertical middle: in a cell with top 20 and height 24, text 15 high is
  // hit from y 25 to 39.
  const int middle = cell.top() + cell.height() / 2;
  return pos.x() >= left && pos.x() <= right && std::abs(pos.y() - middle) <= textHeight / 2;
}

// Gives the trimmed address when it begins with http or https in upper or lower case, and an empty
// string for anything else. Only the test ignores case; the address keeps its letters.
std::string LinkCellAddress(std::string_view text) {
  const std::string address = TrimUTF8(text);
  const auto startsWith = [&](std::string_view scheme) {
    // A scheme with nothing behind it is no address.
    if (address.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i]) return false;
    return true;
  };
  if (!startsWith("https://") && !startsWith("http://")) return {};
  // A blank or control character inside the address refuses it whole; blanks at the ends are
  // already trimmed.
  for (unsigned char c : address)
    if (c <= 32 || c == 0x7F) return {};
  return address;
}

// Used for the hand cursor and for the click, so both share one hit area. pos is in viewport
// coordinates, as indexAt and visualRect expect.
QModelIndex TFileGrid::LinkHitTest(const QPoint& pos) const {
  if (!wrap_ || !vt_ || closing_) return {};
  const QModelIndex index = vt_->indexAt(pos);
  if (!index.isValid() || static_cast<std::size_t>(index.column()) >= wrap_->FieldNames().size()) return {};
  if (!IsLinkField(wrap_->FieldNames()[static_cast<std::size_t>(index.column())])) return {};
  // Only the first line of a cell with several lines sets the width.
  const QString text = index.data(Qt::DisplayRole).toString().section(QLatin1Char('\n'), 0, 0);
  if (text.trimmed().isEmpty()) return {};
  const QFontMetrics metrics(index.data(Qt::FontRole).isValid() ? index.data(Qt::FontRole).value<QFont>()
                                                                  : vt_->font());
  const QVariant aligned = index.data(Qt::TextAlignmentRole);
  const Qt::Alignment alignment = aligned.isValid() ? Qt::Alignment(aligned.toInt()) : Qt::AlignLeft;
  const int margin = vt_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, vt_) + 1;
  QRect cell = vt_->visualRect(index);
  int width = metrics.horizontalAdvance(text), height = metrics.height();
  // A sheet's three lines stand after their labels; a date is as wide as the widest line.
  const int marks = index.data(TGridModel::MarksRole).toInt();
  if (const int room = vt_->Delegate()->SheetLabelRoom(metrics, index.column(), marks); room > 0) {
    // With 60 pixels of labels, a cell starting at 100 is taken to start at 160; three lines of 16
    // pixels reach 24 above and below the middle.
    cell.setLeft(cell.left() + room);
    width = metrics.horizontalAdvance(QStringLiteral("31.12.2000"));
    height = 3 * metrics.lineSpacing();
  }
  return LinkTextHit(cell, width, height, alignment, margin, pos) ? index : QModelIndex();
}

// Acts only on events of the grid's viewport. A move or click handled here still goes on to the
// base class afterwards.
bool TFileGrid::eventFilter(QObject* watched, QEvent* event) {
  if (!vt_ || watched != vt_->viewport()) return TAdvToolBarFormPatched::eventFilter(watched, event);
  if (event->type() == QEvent::MouseMove) {
    const bool over = LinkHitTest(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid();
    // The cursor is touched only when the state changes, not at every mouse move.
    if (over != linkCursor_) {
      linkCursor_ = over;
      if (over) vt_->viewport()->setCursor(Qt::PointingHandCursor);
      else vt_->viewport()->unsetCursor();
    }
  } else if (event->type() == QEvent::Leave && linkCursor_) {
    linkCursor_ = false;
    vt_->viewport()->unsetCursor();
  } else if (event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Clicks with Shift or Ctrl are left to the selection and open nothing.
    if (mouse->button() == Qt::LeftButton && !(mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
      const QModelIndex index = LinkHitTest(mouse->position().toPoint());
      if (index.isValid()) OpenLinkCell(index);
    }
  }
  return TAdvToolBarFormPatched::eventFilter(watched, event);
}

// Resolves the clicked view row to its table row and that to the row's id, by which the files are
// opened. An id of 0 or less opens nothing.
void TFileGrid::OpenLinkCell(const QModelIndex& index) {
  TDataModul* dm = DataModul();
  if (!dm || !wrap_ || !wrap_->Model() || !index.isValid()) return;
  const std::string field = wrap_->FieldNames()[static_cast<std::size_t>(index.column())];
  const int tableRow = wrap_->Model()->TableRowOf(index.row());
  const std::int64_t rowId = wrap_->RowID(tableRow);
  if (rowId <= 0) return;
  if (field == "url") {
    const std::string shown = StrToUTF8(index.data(Qt::DisplayRole).toString());
    // A cell opens only a web address, never a program or a local file.
    const std::string address = LinkCellAddress(shown);
    if (address.empty()) {
      ShowTaskDialog(NotOpenedMessage(TOpenKind::Link, shown), {}, {mrOk}, this, {}, qiInformation);
      return;
    }
    OpenExternal(address, TOpenKind::Link, this);
    return;
  }
  if (field == "customfile" && !dm->State().HasRight({TUserRight::urAddons}, TReport::Show, this)) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct TCursorBack {
    ~TCursorBack() { QApplication::restoreOverrideCursor(); }
  } cursorBack;
  // The add-on fields pass their own name and the add-on kind; the others leave the field empty
  // and pass 0.
  if (field == "customfile" || field == "addonpublic")
    ShowVtFile(this, slots_.items, field, {}, kGridAddonColumn, rowId, rowId);
  else  // "bl", "blname", "datum_bl": the row's safety data sheet, its current file
    ShowVtFile(this, slots_.items, {}, {}, 0, rowId, rowId);
}
