/*
 * Lays out the rows of the filter dialog in a scroll area and keeps them consistent while the user
 * adds, removes, drags and edits them. A row is a plain frame whose controls carry a tag property;
 * RowControl finds them by it, here and in the dialog. rows_ holds the order from top to bottom
 * and has to match the layout, and usedColumns_ keeps a column from being offered in two rows.
 * Choosing a column runs ColumnChanged, which updates the other rows' lists, refills the operation
 * list and, in filter mode, replaces the value control, after which OperationChanged adapts it.
 */
#include "ui/dialogs/filter_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <boost/json.hpp>

#include "foundation/json_arrays.h"
#include "foundation/text_conversion.h"
#include "records/item_info.h"
#include "records/lookup_texts.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/columns_loader.h"
#include "store/result_table.h"
#include "ui/controls/control_range.h"
#include "ui/control_registry.h"
#include "ui/controls/date_edit.h"
#include "ui/controls/edit_btn.h"
#include "ui/editor/edit_setup.h"
#include "ui/dialogs/filter_rule_logic.h"
#include "ui/lists/edit_list_window.h"
#include "ui/lists/lookup_list.h"
#include "ui/measure_helpers.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

namespace {

constexpr const char* kTag = "tag";
// A row's grid: captions above their controls; the value takes the free width.
constexpr int kCaptionRow = 0;
constexpr int kControlRow = 1;
constexpr int kColumnCol = 0, kOperationCol = 1, kThirdCol = 2, kFourthCol = 3, kStretchCol = 4, kAddCol = 5,
              kRemoveCol = 6;
// Widths of the row's lists, in characters.
constexpr int kColumnChars = 11, kWideColumnChars = 14, kOperationChars = 12, kNarrowChars = 8;

// LoadTexts fetches just these keys, and Text returns an empty string for any other, so a new
// caption needs its key added here.
std::vector<std::string> KeysOf(int mode) {
  switch (mode) {
    case 0: return {"btn_cancel", "columns", "btn_sort", "direction", "btn_rf", "sorttype", "asc"};
    case 1: return {"chck_sum", "btn_cancel", "btn_sort", "edt_width", "columns", "btn_view",
                    "direction", "btn_rf", "sorttype", "asc", "align"};
    case 2: return {"btn_cancel", "columns", "btn_filter", "direction", "flttype", "fltcols", "btn_rf", "value"};
    default: return {"btn_cancel", "btn_sortresult"};
  }
}

void Tag(QWidget* w, int tag) { w->setProperty(kTag, tag); }
// A widget without the property reads as 0.
int TagOf(const QObject* w) { return w->property(kTag).toInt(); }

QGridLayout* RowGrid(QWidget* row) { return static_cast<QGridLayout*>(row->layout()); }

// A control of the row in its column, with its caption above it.
void PlaceWithCaption(QWidget* row, QWidget* control, int column, const QString& text) {
  auto* label = new QLabel(text, row);
  // Clicks on a caption fall through to the row, where they can start a drag.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Lets SetValueControl find the caption that belongs to the control it removes.
  label->setProperty("labelOf", QVariant::fromValue<QObject*>(control));
  label->setBuddy(control);
  RowGrid(row)->addWidget(label, kCaptionRow, column);
  RowGrid(row)->addWidget(control, kControlRow, column);
}

// A list as wide as characters of text.
void SizeList(QComboBox* combo, int characters) {
  // The width follows the given count and not the longest item, so it stays the same when the
  // items are replaced.
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo->setMinimumContentsLength(characters);
}

QToolButton* RowButton(QWidget* row, const QString& text, int tag) {
  auto* b = new QToolButton(row);
  b->setText(text);
  b->setCursor(Qt::PointingHandCursor);
  b->setFocusPolicy(Qt::NoFocus);
  b->setAutoRaise(true);
  // A hidden button keeps its place: the add buttons stay in one column.
  QSizePolicy policy = b->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  b->setSizePolicy(policy);
  Tag(b, tag);
  b->setObjectName(tag == ftAdd ? QStringLiteral("row_add") : QStringLiteral("row_remove"));
  return b;
}

}  // namespace


// The order of the steps matters: the footer exists before LoadTexts sets its captions, the
// columns are loaded before BuildColumnList reads them, and AddRow comes last because it needs the
// labels and the column list.
TFilterPanel::TFilterPanel(QWidget* dialog, int mode, TBasicData* data)
    : QWidget(dialog), mode_(mode), data_(data), kind_(data ? data->GetLoadData() : ldNone) {
  setObjectName(QStringLiteral("FilterPanel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  titleBar_ = new QWidget(this);
  titleBar_->setObjectName(QStringLiteral("FilterTitle"));
  auto* titleLine = new QHBoxLayout(titleBar_);
  titleLine->setContentsMargins(4, 2, 4, 2);
  title_ = new QLabel(titleBar_);
  QFont f = title_->font();
  f.setPointSize(12);
  title_->setFont(f);
  titleLine->addWidget(title_, 1);
  layout->addWidget(titleBar_);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  container_ = new QWidget();
  container_->setObjectName(QStringLiteral("FilterRows"));
  container_->installEventFilter(this);
  rowsLayout_ = new QVBoxLayout(container_);
  rowsLayout_->setContentsMargins(12, kRowTop, 12, kRowTop);
  // The gap between rows takes a dragged row's drop.
  rowsLayout_->setSpacing(9);
  // This stretch has to stay the last layout item; it takes the spare height so that rows keep to
  // the top.
  rowsLayout_->addStretch(1);
  scroll_->setWidget(container_);
  // Rows follow the width the dialog finally gets.
  scroll_->viewport()->installEventFilter(this);
  layout->addWidget(scroll_, 1);
  layout->addWidget(BuildFooter());

  LoadTexts();
  if (mode_ == 1 && UiTables()) {
    TAllData& tables = *UiTables();
    const std::string language = tables.State().GetLanguage();
    // View mode joins two column lists; on a shared field name the entry from the first wins.
    columns_ = LoadColumnsInfo(tables, "table", language);
    for (auto& c : LoadColumnsInfo(tables, "aoui", language))
      if (IndexOfColumn(columns_, c.FieldName) < 0) columns_.push_back(c);
  }
  if (data_) tableColumns_ = data_->ColumnsInfo();
  if (mode_ == 2) {
    extraWidth_ = FontUnits(*this, 13);
    // Filter mode also knows columns the table itself lacks; ColumnByCaption searches them after
    // the table's own.
    if (UiTables()) computedColumns_ = LoadColumnsInfo(*UiTables(), "aoui", UiTables()->State().GetLanguage());
  }
  BuildColumnList();
  // Does nothing in order mode, where AddRow refuses index 0; the dialog adds those rows itself.
  AddRow(0);
}

TFilterPanel::~TFilterPanel() = default;

QWidget* TFilterPanel::BuildFooter() {
  auto* footer = new QWidget(this);
  footer->setObjectName(QStringLiteral("FilterFooter"));
  auto* line = new QHBoxLayout(footer);
  line->setContentsMargins(12, 8, 12, 8);
  restore_ = new QPushButton(footer);
  restore_->setObjectName(QStringLiteral("btn_rf"));
  apply_ = new QPushButton(footer);
  apply_->setObjectName(QStringLiteral("btn_apply"));
  apply_->setDefault(true);
  clear_ = new QPushButton(footer);
  clear_->setObjectName(QStringLiteral("edt_cancel"));
  line->addWidget(restore_);
  line->addStretch(1);
  line->addWidget(apply_);
  line->addWidget(clear_);
  return footer;
}

std::string TFilterPanel::Text(const std::string& key, const char* field) const {
  // A field of "h" picks the second text of the pair, any other name the first.
  for (const auto& [k, th] : texts_)
    if (k == key) return std::string(field) == "h" ? th.second : th.first;
  return {};
}

void TFilterPanel::LoadTexts() {
  for (const auto& key : KeysOf(mode_)) {
    texts_.push_back({key, {TranslatorFieldText(UiTables(), key, "t"), TranslatorFieldText(UiTables(), key, "h")}});
  }
  const auto t = [this](const char* key, const char* field = "t") { return UTF8ToStr(Text(key, field)); };
  QString title;
  switch (mode_) {
    case 0:
      title = t("btn_sort");
      columnLabel_ = t("columns");
      operationLabel_ = t("btn_sort");
      valueLabel_ = t("direction");
      apply_->setText(t("btn_sort"));
      break;
    case 1:
      title = t("btn_view");
      columnLabel_ = t("columns");
      operationLabel_ = t("btn_sort");
      valueLabel_ = QStringLiteral("Font");
      apply_->setText(QStringLiteral("Ok"));
      break;
    case 2:
      title = t("btn_filter");
      columnLabel_ = t("columns");
      operationLabel_ = t("btn_filter", "h");
      valueLabel_ = t("value");
      apply_->setText(t("btn_filter"));
      break;
    default:
      title = t("btn_sortresult");
      apply_->setText(QStringLiteral("Ok"));
      break;
  }
  title_->setText(QStringLiteral("   ") + title);
  clear_->setText(t("btn_cancel"));
  restore_->setText(t("btn_rf"));
}

void TFilterPanel::BuildColumnList() {
  std::vector<std::string> captions;
  const TColumnsInfo& source = mode_ == 1 ? columns_ : tableColumns_;
  for (const auto& c : source) {
    if (mode_ == 1 && c.FieldName == "items") continue;
    // Hidden columns are skipped before numbering, so in these modes a number counts visible
    // columns only: with b hidden, a and c of a, b, c become 0 and 1. Filter mode counts hidden
    // ones too, and c is 2 there.
    if ((mode_ == 0 || mode_ == 3) && !c.Visible) continue;
    // Blanked and not skipped, so the column stays off the list while the ones behind it keep
    // their numbers.
    captions.push_back(kind_ == ldAddon && c.FieldName == "fname" ? std::string() : c.Caption);
  }
  for (std::size_t i = 0; i < captions.size(); ++i)
    if (!captions[i].empty()) columnList_.push_back({UTF8ToStr(captions[i]), static_cast<int>(i)});
  const bool dataFile = kind_ >= 83 && kind_ <= 132;
  if (mode_ == 2 && (kind_ == ldMSDS || dataFile)) {
    // The position in the text decides the number: the fourth entry becomes kPseudoColumn + 3, and
    // an empty entry leaves its number unused. For ldMSDS only that fourth entry is offered.
    const TTextArray pseudo = SplitUTF8(TranslatorFieldText(UiTables(), "fltcols", "t"), ";");
    for (std::size_t n = 0; n < pseudo.size() && n < 4; ++n) {
      if (kind_ == ldMSDS && n != 3) continue;
      if (!pseudo[n].empty()) columnList_.push_back({UTF8ToStr(pseudo[n]), kPseudoColumn + static_cast<int>(n)});
    }
  }
  // Sorting moves caption and number together, so a list position no longer equals the column
  // number; look columns up by their item data.
  if (mode_ == 1 || mode_ == 2)
    std::stable_sort(columnList_.begin(), columnList_.end(), [](const auto& a, const auto& b) {
      return QString::localeAwareCompare(a.first, b.first) < 0;
    });
}

QStringList TFilterPanel::OperationList() const {
  if (mode_ == 3) return {};
  // ColumnChanged indexes this list by an operation's position, so the order of the translated
  // names matters.
  return JSONToStringList(TranslatorFieldText(UiTables(), mode_ == 2 ? "flttype" : "sorttype", "t"));
}

QWidget* TFilterPanel::RowControl(QWidget* row, int tag) {
  if (!row) return nullptr;
  // Looks at direct children only and returns the first match, so a row may hold just one control
  // per tag.
  for (QObject* o : row->children())
    if (o->isWidgetType() && TagOf(o) == tag) return static_cast<QWidget*>(o);
  return nullptr;
}

QComboBox* TFilterPanel::RowCombo(QWidget* row, int tag) const { return qobject_cast<QComboBox*>(RowControl(row, tag)); }

QFrame* TFilterPanel::RowOf(QWidget* control) const {
  // Labels are frames too, so a frame counts only when rows_ holds it. A row already taken out
  // therefore gives null.
  for (QWidget* w = control; w; w = w->parentWidget())
    if (auto* f = qobject_cast<QFrame*>(w); f && std::find(rows_.begin(), rows_.end(), f) != rows_.end()) return f;
  return nullptr;
}

// In order mode index is the table's row, counted from 1, and anything outside gives null. In the
// other modes it tags the row, and 0 starts it with the remove button hidden; UpdateRowButtons
// then goes by position.
QFrame* TFilterPanel::AddRow(int index, const std::string& fieldName) {
  if (mode_ == 3 && (index <= 0 || !orderTable_ || index > orderTable_->RowCount())) return nullptr;
  auto* row = new QFrame(container_);
  row->setObjectName(QStringLiteral("FilterRow"));
  row->setFrameShape(QFrame::StyledPanel);
  row->setAutoFillBackground(true);
  Tag(row, index);
  row->hide();
  auto* grid = new QGridLayout(row);
  grid->setContentsMargins(8, 4, 8, 4);
  grid->setVerticalSpacing(2);
  if (mode_ == 3) AddOrderText(row, index);
  else AddRowLists(row, index, fieldName);
  rows_.push_back(row);
  // RowCount() already includes the new row: as the third it goes in at 2, ahead of the stretch.
  rowsLayout_->insertWidget(RowCount() - 1, row);
  row->installEventFilter(this);
  // A press on these can start a drag; the add and remove buttons are left out so that they keep
  // plain clicks.
  for (QObject* o : row->children())
    if (o->isWidgetType() && TagOf(o) != ftAdd && TagOf(o) != ftRemove) o->installEventFilter(this);
  row->show();
  if (isVisible()) {
    if (QWidget* c = RowControl(row, ftColumn)) c->setFocus();
  }
  UpdateRowButtons();
  AdjustHeight();
  return row;
}

// Order mode: the row shows its record's cells as one line.
void TFilterPanel::AddOrderText(QFrame* row, int index) {
  auto* grid = RowGrid(row);
  std::string line;
  for (int c = 0; c < orderTable_->FieldCount(); ++c) {
    const std::string_view cell = orderTable_->GetU(index, c);
    // Empty cells are skipped before the space is added: A, empty, B reads as A B.
    if (cell.empty()) continue;
    if (!line.empty()) line += " ";
    line += cell;
  }
  auto* label = new QLabel(UTF8ToStr(line), row);
  label->setObjectName(QStringLiteral("row_text"));
  grid->addWidget(label, kControlRow, kColumnCol, 1, kRemoveCol + 1);
  // The dialog's ReadRows takes this property as the row's id when it builds the order.
  row->setProperty("rowId", QVariant::fromValue<qlonglong>(orderTable_->IDColumnHiddenValue(index)));
}

// The row's lists by mode, and its add and remove buttons.
void TFilterPanel::AddRowLists(QFrame* row, int index, const std::string& fieldName) {
  auto* grid = RowGrid(row);
  auto* column = new QComboBox(row);
  Tag(column, ftColumn);
  column->setObjectName(QStringLiteral("row_column"));
  SizeList(column, mode_ == 0 ? kColumnChars : kWideColumnChars);
  for (const auto& [caption, value] : columnList_) column->addItem(caption, value);
  // Adding the first item selects it, but a new row has to start without a column. The loop below
  // runs backwards so that a removal does not shift items still to be checked.
  column->setCurrentIndex(-1);
  // Columns other rows use are not offered.
  for (int k = column->count() - 1; k >= 0; --k)
    if (std::find(usedColumns_.begin(), usedColumns_.end(), column->itemData(k).toInt()) != usedColumns_.end())
      column->removeItem(k);
  PlaceWithCaption(row, column, kColumnCol, columnLabel_);
  auto* second = new QComboBox(row);
  Tag(second, ftOperation);
  second->setObjectName(QStringLiteral("row_operation"));
  SizeList(second, mode_ == 0 ? kOperationChars : kNarrowChars);
  PlaceWithCaption(row, second, kOperationCol, operationLabel_);
  // Connected after the list is filled, so the setup above does not run ColumnChanged.
  connect(column, &QComboBox::currentIndexChanged, this, [this, column] { ColumnChanged(column); });
  connect(second, &QComboBox::currentIndexChanged, this, [this, second] { OperationChanged(second); });
  if (mode_ == 1) {
    auto* align = new QComboBox(row);
    Tag(align, ftAlign);
    align->setObjectName(QStringLiteral("row_align"));
    SizeList(align, kNarrowChars);
    QStringList items = JSONToStringList(TranslatorFieldText(UiTables(), "align", "h"));
    if (IsFileColumn(fieldName) && !items.isEmpty()) items = items.mid(0, 1);
    align->addItems(items);
    align->setCurrentIndex(items.isEmpty() ? -1 : 0);
    PlaceWithCaption(row, align, kThirdCol, UTF8ToStr(Text("align")));
    auto* sum = new QCheckBox(UTF8ToStr(Text("chck_sum")), row);
    Tag(sum, ftSum);
    sum->setObjectName(QStringLiteral("row_sum"));
    grid->addWidget(sum, kControlRow, kFourthCol);
  }
  if (mode_ == 0) {
    auto* direction = new QComboBox(row);
    // The direction list takes the value's tag; in sort mode the dialog reads it under ftValue.
    Tag(direction, ftValue);
    direction->setObjectName(QStringLiteral("row_direction"));
    SizeList(direction, kColumnChars);
    // The position in this split text is what the dialog stores as the direction.
    direction->addItems(UTF8ToStr(Text("asc")).split(QLatin1Char(';')));
    direction->setCurrentIndex(0);
    PlaceWithCaption(row, direction, kThirdCol, valueLabel_);
  }
  auto* add = RowButton(row, QStringLiteral("+"), ftAdd);
  grid->setColumnStretch(kStretchCol, 1);
  grid->addWidget(add, kControlRow, kAddCol);
  connect(add, &QToolButton::clicked, this, [this, add] { AddRowClick(add); });
  auto* remove = RowButton(row, QStringLiteral("\u2212"), ftRemove);
  grid->addWidget(remove, kControlRow, kRemoveCol);
  remove->setVisible(index > 0);
  connect(remove, &QToolButton::clicked, this, [this, remove] { RemoveRowClick(remove); });
}

std::vector<QFrame*> TFilterPanel::RowsByTop(QFrame* row, int y) const {
  // Without a dragged row the stored order is the answer; positions on screen are not consulted.
  if (!row) return rows_;
  // Where the others stand now: the layout places them.
  container_->layout()->activate();
  std::vector<std::pair<int, QFrame*>> byTop;
  // The dragged row is placed by the drop height y. With rows at 0, 60 and 120, dropping the first
  // at 115 gives second, first, third.
  for (QFrame* r : rows_) byTop.push_back({r == row ? y : r->y(), r});
  std::stable_sort(byTop.begin(), byTop.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<QFrame*> out;
  for (const auto& p : byTop) out.push_back(p.second);
  return out;
}

void TFilterPanel::LayOutRows(const std::vector<QFrame*>& rows) {
  // The rows leave the layout before they return from position 0 up, so the stretch ends up behind
  // them. Setting rows_ as well keeps both orders equal. RemoveRowClick passes rows_ itself, so
  // the loops must not change rows_.
  for (QFrame* r : rows) rowsLayout_->removeWidget(r);
  for (std::size_t i = 0; i < rows.size(); ++i) rowsLayout_->insertWidget(static_cast<int>(i), rows[i]);
  rows_ = rows;
  AdjustHeight();
}

void TFilterPanel::RemoveAllRows() {
  for (QFrame* r : rows_) {
    rowsLayout_->removeWidget(r);
    // deleteLater waits for the event loop, so the row is hidden at once.
    r->hide();
    r->deleteLater();
  }
  rows_.clear();
  // An old entry here would keep its column off the lists of the rows added next.
  usedColumns_.clear();
  dragRow_ = nullptr;
}

void TFilterPanel::UpdateRowButtons() {
  const std::vector<QFrame*> rows = RowsByTop();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    QWidget* add = RowControl(rows[i], ftAdd);
    // Order rows have no add button, so there is nothing to show or hide.
    if (!add) break;
    // A column can be used once, so adding stops when there are as many rows as columns.
    add->setVisible(RowCount() < static_cast<int>(columnList_.size()));
    if (QWidget* remove = RowControl(rows[i], ftRemove)) remove->setVisible(i > 0);
  }
}

void TFilterPanel::AdjustHeight() {
  container_->layout()->activate();
  // On screen the resizable scroll area sizes the container itself.
  if (scroll_->isVisible()) return;
  // Out of sight nothing lays out on its own: the rows' column takes its size, then each row places its controls.
  container_->adjustSize();
  for (QFrame* r : rows_) r->layout()->activate();
}

void TFilterPanel::ScrollToRow(QFrame* row) {
  AdjustHeight();
  scroll_->ensureWidgetVisible(row);
}

void TFilterPanel::CollectUsedColumns() {
  // Rebuilt from the rows each time; a row without a chosen column adds nothing.
  usedColumns_.clear();
  for (QFrame* r : rows_)
    if (QComboBox* c = RowCombo(r, ftColumn); c && c->currentIndex() >= 0) usedColumns_.push_back(SelectedValue(c));
}

// Brings each list to the free columns plus the row's own choice. It relies on usedColumns_, so
// CollectUsedColumns has to run first. skip is the row whose choice just changed, or null to
// update them all.
void TFilterPanel::SyncColumnLists(QWidget* skip) {
  for (QFrame* r : rows_) {
    if (r == skip) continue;
    QComboBox* combo = RowCombo(r, ftColumn);
    if (!combo) continue;
    // Inserting or removing items can shift the current index, and the signal would run
    // ColumnChanged for rows the user did not touch.
    const QSignalBlocker block(combo);
    const int own = SelectedValue(combo);
    for (std::size_t i = 0; i < columnList_.size(); ++i) {
      const auto& [caption, value] = columnList_[i];
      const bool used = std::find(usedColumns_.begin(), usedColumns_.end(), value) != usedColumns_.end();
      const int at = combo->findText(caption, Qt::MatchExactly);
      if (!used && at < 0) {
        // Keep the list's order: insert before the first item that follows it there.
        int pos = combo->count();
        for (int k = 0; k < combo->count(); ++k) {
          const int v = combo->itemData(k).toInt();
          const auto it = std::find_if(columnList_.begin(), columnList_.end(), [v](const auto& e) { return e.second == v; });
          // Example: the full order is a, b, c, d and the list holds a, d. For b, at 1, the first
          // item placed later is d, at 3, so b goes in before it.
          if (it - columnList_.begin() > static_cast<long>(i)) {
            pos = k;
            break;
          }
        }
        combo->insertItem(pos, caption, value);
      } else if (used && at >= 0 && value != own) {
        combo->removeItem(at);
      }
    }
  }
}

void TFilterPanel::AddRowClick(QWidget* addButton) {
  QFrame* source = RowOf(addButton);
  // AddRow appends at the bottom; the row is then lifted out of a copy of the order and set in
  // behind source. A click on the first of 1, 2, 3 gives 1, new, 2, 3.
  QFrame* row = AddRow(0);
  if (!row) return;
  // The new row goes right below the row whose add button was clicked.
  std::vector<QFrame*> rows = rows_;
  rows.erase(std::find(rows.begin(), rows.end(), row));
  const auto after = std::find(rows.begin(), rows.end(), source);
  rows.insert(after == rows.end() ? rows.end() : after + 1, row);
  LayOutRows(rows);
  UpdateRowButtons();
  ScrollToRow(row);
}

void TFilterPanel::RemoveRowClick(QWidget* removeButton) {
  QFrame* row = RowOf(removeButton);
  if (!row) return;
  // The row leaves rows_ first because the later steps read rows_: CollectUsedColumns then finds
  // its column free, and SyncColumnLists offers it to the remaining rows.
  rows_.erase(std::find(rows_.begin(), rows_.end(), row));
  if (dragRow_ == row) dragRow_ = nullptr;
  rowsLayout_->removeWidget(row);
  row->hide();
  // The click is still being delivered to the row's button.
  row->deleteLater();
  LayOutRows(rows_);
  CollectUsedColumns();
  SyncColumnLists(nullptr);
  AdjustHeight();
  UpdateRowButtons();
}

// The first match wins, and in filter mode the table's columns come before the computed ones. The
// pointer leads into the panel's own lists. Callers have to expect null, since the captions of
// pseudo columns come from a text and not from these lists.
const TColumnInfo* TFilterPanel::ColumnByCaption(const QString& caption) const {
  const std::string c = StrToUTF8(caption);
  const TColumnsInfo& source = mode_ == 1 ? columns_ : tableColumns_;
  for (const auto& def : source)
    if (def.Caption == c) return &def;
  if (mode_ == 2)
    for (const auto& def : computedColumns_)
      if (def.Caption == c) return &def;
  return nullptr;
}

bool TFilterPanel::SelectByValue(QComboBox* combo, int value) {
  const int at = combo ? combo->findData(value) : -1;
  if (at < 0) return false;
  combo->setCurrentIndex(at);
  return true;
}

int TFilterPanel::SelectedValue(QComboBox* combo) {
  // -1 stands for no list or no selection.
  return combo && combo->currentIndex() >= 0 ? combo->currentData().toInt() : -1;
}

// Called by the list's signal and by the dialog when it fills rows. Either way the operation list
// is rebuilt, so an operation chosen earlier is lost.
void TFilterPanel::ColumnChanged(QComboBox* combo) {
  if (!combo || combo->currentIndex() < 0) return;
  QFrame* row = RowOf(combo);
  const QString caption = combo->currentText();
  const int value = SelectedValue(combo);
  // The used columns are gathered with the new choice in place before the other lists are brought
  // into line with them.
  CollectUsedColumns();
  SyncColumnLists(row);
  TColumnInfo computed;
  const TColumnInfo* def = ColumnByCaption(caption);
  if (mode_ == 2 && def && IndexOfColumn(tableColumns_, def->FieldName) < 0) {
    // The type code is changed on a copy so that the column list keeps its own.
    computed = *def;
    computed.TypeCode = kComputedTypeCode;
    def = &computed;
  }
  QComboBox* second = RowCombo(row, ftOperation);
  if (!second) return;
  const QStringList names = OperationList();
  // A position without a translated name shows its number, so the entry can still be chosen.
  const auto name = [&names](int position) { return position < names.size() ? names[position] : QString::number(position); };
  // Refilling would fire OperationChanged with a half-built list; filter mode calls it by hand
  // below, once the value control exists.
  const QSignalBlocker block(second);
  second->clear();
  if (mode_ == 2) {
    const int kind = FilterKind(def, value, kind_);
    for (const auto& item : OperationsFor(static_cast<std::uint8_t>(kind))) second->addItem(name(item.position), item.value);
    SetValueControl(row, def ? def->FieldName : std::string(), kind);
    // Capped to the last entry: a first index of 2 in a list of two gives 1, and an empty list
    // gives -1.
    second->setCurrentIndex(std::min(FirstOperationIndex(def), second->count() - 1));
    OperationChanged(second);
  } else {
    for (const auto& item : SortTypesFor(def)) second->addItem(name(item.position), item.value);
    second->setCurrentIndex(0);
    if (mode_ == 1) {
      const std::string field = def ? def->FieldName : std::string();
      if (QWidget* sum = RowControl(row, ftSum)) sum->setVisible(IsAmountColumn(field));
      if (QComboBox* align = RowCombo(row, ftAlign)) {
        QStringList items = JSONToStringList(TranslatorFieldText(UiTables(), "align", "h"));
        if (IsFileColumn(field) && !items.isEmpty()) items = items.mid(0, 1);
        align->clear();
        align->addItems(items);
        align->setCurrentIndex(items.isEmpty() ? -1 : 0);
      }
    }
  }
  row->update();
}

void TFilterPanel::SetValueControl(QFrame* row, const std::string& fieldName, int kind) {
  if (QWidget* old = RowControl(row, ftValue)) {
    for (QObject* o : row->children())
      if (o->property("labelOf").value<QObject*>() == old) delete o;
    // Taken out of the registry before it is deleted, so that no entry for a dead control remains.
    AllControls().Unregister({old});
    delete old;
  }
  // These kinds need no operand: the row stays without a value control, and BuildFilterRule then
  // asks for no value.
  if (kind == fkYesNo || kind == fkMarked || kind == fkSecondMark) return;
  if (kind == fkDate) {
    auto* date = new TDateEdit(row);
    Tag(date, ftValue);
    date->setObjectName(QStringLiteral("row_date"));
    date->SetLabelText(valueLabel_);
    SetupDateEdit(date);
    // Starts empty, so a row the user does not fill in is skipped on apply unless its operator
    // needs no value.
    date->Edit()->clear();
    // The control draws its own label, so it spans the caption row and the control row.
    RowGrid(row)->addWidget(date, kCaptionRow, kThirdCol, 2, 1);
    date->show();
    if (isVisible()) date->Edit()->setFocus();
    return;
  }
  auto* edit = new TEditBtn(row);
  Tag(edit, ftValue);
  edit->setObjectName(QStringLiteral("row_value"));
  edit->SetLabelText(valueLabel_);
  // Picked values are long: they take the row's free width too.
  bool wide = false;
  TControlData* meta = AllControls().GetObject(edit);
  meta->ListOptionsRemove |= eoHistory;
  // Runs just before the lookup list opens, so the GHS rows are prepared only when they are
  // wanted.
  meta->OnBeforeLookup = [this, edit](QObject*) { PrepareGHSLookup(edit); };
  const TAllData* tables = UiTables();
  switch (kind) {
    case fkText: SetupEditBtn(edit, ekText, 0); break;
    case fkLookup:
      wide = true;
      // The field name doubles as the name of the table to pick from.
      if (tables) meta->SetLookupTable(TableIdByName(*tables, fieldName));
      meta->SetFieldName(fieldName);
      meta->ListOptionsAdd |= eoMultiCheck;
      SetupEditBtn(edit, ekPick, 0);
      break;
    case fkNumber: SetupEditBtn(edit, ekDecimal, 0); meta->Numeric.DecimalsSingle = 3; break;
    case fkSVHC:
      wide = true;
      meta->SetLookupTable(ldSVHC);
      SetupEditBtn(edit, ekPick, 0);
      break;
    case fkSubstance:
      wide = true;
      meta->SetLookupTable(ldEccs);
      meta->ListOptionsAdd |= eoMultiCheck;
      // Picking many substances makes a long text; the callback shortens it while the picked
      // values stay in meta->Value.
      meta->OnValueChanged = [this, edit](QObject*) { ShortenSubstanceText(edit); };
      SetupEditBtn(edit, ekPick, 0);
      break;
    default: break;
  }
  // A wide control spans 4 - 2 + 1 = 3 grid columns, up to and including the stretch column; the
  // buttons behind it keep their place.
  RowGrid(row)->addWidget(edit, kCaptionRow, kThirdCol, 2, wide ? kStretchCol - kThirdCol + 1 : 1);
  // The value's lookup list opens like every lookup edit's (it runs the before-open callback itself).
  connect(edit, &TEditBtn::ButtonClicked, this, [edit] { OpenLookupList(edit); });
  edit->show();
  if (isVisible()) edit->Edit()->setFocus();
}

void TFilterPanel::OperationChanged(QComboBox* combo) {
  if (mode_ != 2 || !combo) return;
  QFrame* row = RowOf(combo);
  // A date edit fails this cast and is left alone, as is a row without a value control.
  auto* edit = qobject_cast<TEditBtn*>(RowControl(row, ftValue));
  if (!edit) return;
  // An operator without a value may have hidden the control before.
  edit->show();
  if (combo->currentIndex() < 0 && combo->count() > 0) {
    // Blocked, because selecting the first entry would call this method again.
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(0);
  }
  switch (SelectedValue(combo)) {
    case foEmpty: case foNotEmpty: edit->hide(); break;
    // ReadRuleOperand parses the text as one number for these operators, so the control switches
    // to numeric entry.
    case foEqual: case foLess: case foGreater: SetupEditBtn(edit, ekDecimal, 0); break;
    case foInRange: {
      TControlData* meta = AllControls().GetObject(edit);
      SetControlRange(meta->Numeric, 4, 4, false, 100000, -100000);
      SetupEditBtn(edit, ekSignedRange, 0);
      break;
    }
    default: break;
  }
}

void TFilterPanel::PrepareGHSLookup(TEditBtn* edit) {
  TControlData* meta = AllControls().GetObject(edit);
  TAllData* tables = UiTables();
  // Once this has run the lookup table is ldTemp, so later calls for the same control stop here.
  if (!tables || meta->FieldName != "ghs" || meta->LookupTable != ldGHSHP) return;
  TBasicData* temp = tables->GetObject(ldTemp);
  if (!temp) {
    tables->AddTable(ldTemp);
    // Looked up again to see whether AddTable worked; when the table is still missing the control
    // keeps its first lookup table.
    temp = tables->GetObject(ldTemp);
  }
  if (!temp) return;
  meta->SetLookupTable(ldTemp);
  boost::json::array rows;
  // Gives nine rows, from key GHS01 shown as GHS 01 to key GHS09 shown as GHS 09.
  for (int n = 1; n <= 9; ++n) {
    const std::string key = "GHS0" + std::to_string(n);
    rows.push_back(boost::json::object{{"key", key}, {"value", "GHS 0" + std::to_string(n)}});
  }
  temp->FillRows(rows, TFillStart::Empty, "A");
  TColumnsInfo cols = LoadColumnsInfo(*tables, "keyvalue", tables->State().GetLanguage());
  SetColumnsTitle(cols, "GHS");
  temp->SetColumnsInfo(cols);
}

void TFilterPanel::ShortenSubstanceText(TEditBtn* edit) {
  TAllData* tables = UiTables();
  if (!tables || edit->text().size() <= 100) return;
  TControlData* meta = AllControls().GetObject(edit);
  TItemInfoRecords list;
  // The captions are rebuilt from the picked values, without concentrations; a text of up to 100
  // characters never gets this far.
  LoadItemInfoRecords(*tables, list, meta->Value, 2, TDuplicates::Keep, tables->State().GetLanguage());
  QStringList captions;
  for (int i = 0; i < static_cast<int>(list.size()); ++i) captions << ItemCaption(list, i, TConcentration::Without, TItemName::Shown);
  edit->setText(captions.join(QStringLiteral(", ")));
}

// OpenView calls this before it uses NameEdit(). The edit joins the title in the title bar, both
// with stretch 1.
void TFilterPanel::CreateNameEdit(const QString& name) {
  nameEdit_ = new TEditBtn(titleBar_);
  nameEdit_->setObjectName(QStringLiteral("edt_name"));
  SetupEditBtn(nameEdit_, ekText, 50);
  nameEdit_->SetLabelPosition(TLabeledField::LabelPosition::Left);
  static_cast<QHBoxLayout*>(titleBar_->layout())->addWidget(nameEdit_, 1);
  nameEdit_->setText(name);
  nameEdit_->show();
}

bool TFilterPanel::RowDragDrop(int y) {
  // A drop is judged by height alone. It counts in the gaps between rows, above the first, below
  // the last or over the dragged row's own place; a release level with another row is refused.
  if (!dragRow_ || RowCount() < 2) return false;
  // Only the free space of the container takes a drop, never another row.
  for (QFrame* r : rows_)
    if (r != dragRow_ && r->geometry().contains(r->x() + 1, y)) return false;
  LayOutRows(RowsByTop(dragRow_, y));
  UpdateRowButtons();
  return true;
}

bool TFilterPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize) AdjustHeight();
  if (event->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(event);
    auto* w = qobject_cast<QWidget*>(watched);
    // Combo boxes need the press to open their list, and a single row has nothing to change places
    // with.
    if (w && w != container_ && me->button() == Qt::LeftButton && RowCount() >= 2 && !qobject_cast<QComboBox*>(w)) {
      dragRow_ = RowOf(w);
      if (dragRow_) {
        // From here on moves and the release go to the row, whose events this filter sees.
        // Returning false lets the press reach its control as well.
        dragRow_->grabMouse(Qt::ClosedHandCursor);
        return false;
      }
    }
  } else if (event->type() == QEvent::MouseButtonRelease && dragRow_ && QWidget::mouseGrabber() == dragRow_) {
    // dragRow_ stays set after a drop, so a running drag is recognised by the row holding the
    // mouse grab.
    dragRow_->releaseMouse();
    // The event's own position is relative to the row, while RowDragDrop compares heights inside
    // the container.
    const QPoint at = container_->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    RowDragDrop(at.y());
  } else if (event->type() == QEvent::MouseMove && dragRow_ && QWidget::mouseGrabber() == dragRow_) {
    const QPoint at = scroll_->viewport()->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Near an edge each move scrolls 3 pixels: in a viewport 400 high, a y under 55 scrolls up and
    // a y over 325 scrolls down.
    if (at.y() < 55) bar->setValue(bar->value() - 3);
    else if (scroll_->viewport()->height() - at.y() < 75) bar->setValue(bar->value() + 3);
  }
  return QWidget::eventFilter(watched, event);
}
