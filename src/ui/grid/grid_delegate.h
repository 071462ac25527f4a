// TGridDelegate: paints the cells of a list grid: striped and marked rows,
// grid lines, pictures (pictograms, labels), links, struck-through texts,
// the search hits in bold on the highlight colour, and the line after the
// last fixed column. Row heights come from the model's height cache.
// Main thread.
#pragma once

#include <QColor>
#include <QFontMetrics>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>
#include <string>
#include <vector>

// The fifteen list colours of the theme, in their order.
struct TGridColors {
  QColor fixed, firstLine, secondLine, selected, search, header, marked, line, markedFont, font, font2, font3,
      selectedFont, searchFont, headerFont;
};

// What the delegate needs to know of its binder while painting.
struct TGridPaintState {
  TGridColors colors;
  std::string searchText;            // folded
  bool wordSearch = false;
  std::vector<int> searchColumns;
  std::vector<std::string> fields;   // field name per column
  int fixedCount = 0;                // fixed columns (display order)
  int pictureSize = 22;              // edge of a picture in a cell
  bool cellPictures = false;         // rows with picture marks lay them out in rows of kCellPictureSize
  // The labels before the three lines of a "bl" cell of a row with a sheet
  // (date, revision, type, each with its colon); empty: none.
  QStringList sheetLabels;
};

class TGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TGridDelegate(QObject* parent = nullptr);
  TGridPaintState& State() { return state_; }
  const TGridPaintState& State() const { return state_; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  // The part of a shown text that the search hit, as [start, length) in the
  // text; length 0 when nothing is to be highlighted in that column.
  std::pair<int, int> HitRange(const QString& text, int column) const;
  // The room the sheet labels take before the text of a "bl" cell of row
  // marks; 0 when that cell shows none.
  int SheetLabelRoom(const QFontMetrics& metrics, int column, int marks) const;
  // Left margin of the text in a cell (room for the check box in column 0).
  static int TextMargin() { return 4; }
  // Room the check box takes before the text of its column.
  static int CheckRoom() { return 20; }
  // Called before a cell's check box and text are painted: the window may
  // change the font and the text colour (and the row's check state).
  std::function<void(const QModelIndex& index, QFont& font, QColor& color)> PaintText;

 private:
  TGridPaintState state_;
};
