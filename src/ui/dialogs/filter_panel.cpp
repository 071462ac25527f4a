#include "ui/dialogs/filter_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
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
#include "ui/lists/lookup_list.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

namespace {

constexpr int kComboTop = 25;
constexpr int kLabelTop = 6;
constexpr const char* kTag = "tag";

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
int TagOf(const QObject* w) { return w->property(kTag).toInt(); }

QLabel* CaptionAbove(QWidget* row, QWidget* control, const QString& text) {
  auto* label = new QLabel(text, row);
  label->setGeometry(control->x(), kLabelTop, control->width(), 17);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->setProperty("labelOf", QVariant::fromValue<QObject*>(control));
  return label;
}

QToolButton* RowButton(QWidget* row, const QString& text, int tag) {
  auto* b = new QToolButton(row);
  b->setText(text);
  b->setFixedSize(24, 24);
  b->setCursor(Qt::PointingHandCursor);
  b->setFocusPolicy(Qt::NoFocus);
  b->setAutoRaise(true);
  Tag(b, tag);
  b->setObjectName(tag == ftAdd ? QStringLiteral("row_add") : QStringLiteral("row_remove"));
  return b;
}

}  // namespace


TFilterPanel::TFilterPanel(QWidget* dialog, int mode, TBasicData* data)
    : QWidget(dialog), mode_(mode), data_(data), kind_(data ? data->GetLoadData() : ldNone) {
  setObjectName(QStringLiteral("FilterPanel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  titleBar_ = new QWidget(this);
  titleBar_->setFixedHeight(28);
  titleBar_->setObjectName(QStringLiteral("FilterTitle"));
  title_ = new QLabel(titleBar_);
  QFont f = title_->font();
  f.setPointSize(12);
  title_->setFont(f);
  title_->setGeometry(4, 2, 400, 24);
  layout->addWidget(titleBar_);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  container_ = new QWidget();
  container_->setObjectName(QStringLiteral("FilterRows"));
  container_->installEventFilter(this);
  scroll_->setWidget(container_);
  // Rows follow the width the dialog finally gets.
  scroll_->viewport()->installEventFilter(this);
  layout->addWidget(scroll_, 1);
  auto* footer = new QWidget(this);
  footer->setObjectName(QStringLiteral("FilterFooter"));
  footer->setFixedHeight(46);
  auto* fl = new QHBoxLayout(footer);
  fl->setContentsMargins(12, 8, 12, 8);
  restore_ = new QPushButton(footer);
  restore_->setObjectName(QStringLiteral("btn_rf"));
  apply_ = new QPushButton(footer);
  apply_->setObjectName(QStringLiteral("btn_apply"));
  apply_->setDefault(true);
  clear_ = new QPushButton(footer);
  clear_->setObjectName(QStringLiteral("edt_cancel"));
  fl->addWidget(restore_);
  fl->addStretch(1);
  fl->addWidget(apply_);
  fl->addWidget(clear_);
  layout->addWidget(footer);

  LoadTexts();
  if (mode_ == 1 && UiTables()) {
    TAllData& tables = *UiTables();
    const std::string language = tables.State().GetLanguage();
    columns_ = LoadColumnsInfo(tables, "table", language);
    for (auto& c : LoadColumnsInfo(tables, "aoui", language))
      if (IndexOfColumn(columns_, c.FieldName) < 0) columns_.push_back(c);
  }
  if (data_) tableColumns_ = data_->ColumnsInfo();
  if (mode_ == 2) {
    extraWidth_ = 200;
    if (UiTables()) computedColumns_ = LoadColumnsInfo(*UiTables(), "aoui", UiTables()->State().GetLanguage());
  }
  BuildColumnList();
  AddRow(0);
}

TFilterPanel::~TFilterPanel() = default;

std::string TFilterPanel::Text(const std::string& key, const char* field) const {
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
    if ((mode_ == 0 || mode_ == 3) && !c.Visible) continue;
    captions.push_back(kind_ == ldAddon && c.FieldName == "fname" ? std::string() : c.Caption);
  }
  for (std::size_t i = 0; i < captions.size(); ++i)
    if (!captions[i].empty()) columnList_.push_back({UTF8ToStr(captions[i]), static_cast<int>(i)});
  const bool dataFile = kind_ >= 83 && kind_ <= 132;
  if (mode_ == 2 && (kind_ == ldMSDS || dataFile)) {
    const TTextArray pseudo = SplitUTF8(TranslatorFieldText(UiTables(), "fltcols", "t"), ";");
    for (std::size_t n = 0; n < pseudo.size() && n < 4; ++n) {
      if (kind_ == ldMSDS && n != 3) continue;
      if (!pseudo[n].empty()) columnList_.push_back({UTF8ToStr(pseudo[n]), kPseudoColumn + static_cast<int>(n)});
    }
  }
  if (mode_ == 1 || mode_ == 2)
    std::stable_sort(columnList_.begin(), columnList_.end(), [](const auto& a, const auto& b) {
      return QString::localeAwareCompare(a.first, b.first) < 0;
    });
}

QStringList TFilterPanel::OperationList() const {
  if (mode_ == 3) return {};
  return JSONToStringList(TranslatorFieldText(UiTables(), mode_ == 2 ? "flttype" : "sorttype", "t"));
}

QWidget* TFilterPanel::RowControl(QWidget* row, int tag) {
  if (!row) return nullptr;
  for (QObject* o : row->children())
    if (o->isWidgetType() && TagOf(o) == tag) return static_cast<QWidget*>(o);
  return nullptr;
}

QComboBox* TFilterPanel::RowCombo(QWidget* row, int tag) const { return qobject_cast<QComboBox*>(RowControl(row, tag)); }

QFrame* TFilterPanel::RowOf(QWidget* control) const {
  for (QWidget* w = control; w; w = w->parentWidget())
    if (auto* f = qobject_cast<QFrame*>(w); f && std::find(rows_.begin(), rows_.end(), f) != rows_.end()) return f;
  return nullptr;
}

QFrame* TFilterPanel::AddRow(int index, const std::string& fieldName) {
  if (mode_ == 3 && (index <= 0 || !orderTable_ || index > orderTable_->RowCount())) return nullptr;
  auto* row = new QFrame(container_);
  row->setObjectName(QStringLiteral("FilterRow"));
  row->setFrameShape(QFrame::StyledPanel);
  row->setAutoFillBackground(true);
  Tag(row, index);
  row->hide();
  const int width = std::max(container_->width(), scroll_->viewport()->width()) - 24;
  int comboHeight = 22;
  if (mode_ == 3) {
    std::string line;
    for (int c = 0; c < orderTable_->FieldCount(); ++c) {
      const std::string_view cell = orderTable_->GetU(index, c);
      if (cell.empty()) continue;
      if (!line.empty()) line += " ";
      line += cell;
    }
    auto* label = new QLabel(UTF8ToStr(line), row);
    label->setObjectName(QStringLiteral("row_text"));
    label->setGeometry(8, kComboTop - 5, width - 16, comboHeight);
    row->setProperty("rowId", QVariant::fromValue<qlonglong>(orderTable_->IDColumnHiddenValue(index)));
  } else {
    auto* column = new QComboBox(row);
    Tag(column, ftColumn);
    column->setObjectName(QStringLiteral("row_column"));
    column->setGeometry(8, kComboTop, mode_ == 0 ? 145 : 175, comboHeight);
    for (const auto& [caption, value] : columnList_) column->addItem(caption, value);
    column->setCurrentIndex(-1);
    // Columns other rows use are not offered.
    for (int k = column->count() - 1; k >= 0; --k)
      if (std::find(usedColumns_.begin(), usedColumns_.end(), column->itemData(k).toInt()) != usedColumns_.end())
        column->removeItem(k);
    CaptionAbove(row, column, columnLabel_);
    auto* second = new QComboBox(row);
    Tag(second, ftOperation);
    second->setObjectName(QStringLiteral("row_operation"));
    second->setGeometry(189, kComboTop, mode_ == 0 ? 159 : 115, comboHeight);
    CaptionAbove(row, second, operationLabel_);
    connect(column, &QComboBox::currentIndexChanged, this, [this, column] { ColumnChanged(column); });
    connect(second, &QComboBox::currentIndexChanged, this, [this, second] { OperationChanged(second); });
    if (mode_ == 1) {
      auto* align = new QComboBox(row);
      Tag(align, ftAlign);
      align->setObjectName(QStringLiteral("row_align"));
      align->setGeometry(second->geometry().right() + 7, kComboTop, 115, comboHeight);
      QStringList items = JSONToStringList(TranslatorFieldText(UiTables(), "align", "h"));
      if (IsFileColumn(fieldName) && !items.isEmpty()) items = items.mid(0, 1);
      align->addItems(items);
      align->setCurrentIndex(items.isEmpty() ? -1 : 0);
      CaptionAbove(row, align, UTF8ToStr(Text("align")));
      auto* sum = new QCheckBox(UTF8ToStr(Text("chck_sum")), row);
      Tag(sum, ftSum);
      sum->setObjectName(QStringLiteral("row_sum"));
      sum->setGeometry(align->geometry().right() + 7, kComboTop, 115, comboHeight);
    }
    if (mode_ == 0) {
      auto* direction = new QComboBox(row);
      Tag(direction, ftValue);
      direction->setObjectName(QStringLiteral("row_direction"));
      direction->setGeometry(310 + 44, kComboTop, 145, comboHeight);
      direction->addItems(UTF8ToStr(Text("asc")).split(QLatin1Char(';')));
      direction->setCurrentIndex(0);
      CaptionAbove(row, direction, valueLabel_);
    }
    auto* add = RowButton(row, QStringLiteral("+"), ftAdd);
    add->move(width - 55, kComboTop - 2);
    connect(add, &QToolButton::clicked, this, [this, add] { AddRowClick(add); });
    auto* remove = RowButton(row, QStringLiteral("\u2212"), ftRemove);
    remove->move(width - 30, kComboTop - 2);
    remove->setVisible(index > 0);
    connect(remove, &QToolButton::clicked, this, [this, remove] { RemoveRowClick(remove); });
  }
  row->setGeometry(12, kRowTop + kRowStep * RowCount(), width, kComboTop + comboHeight + 5);
  rows_.push_back(row);
  row->installEventFilter(this);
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

std::vector<QFrame*> TFilterPanel::RowsByTop(QFrame* row, int y) const {
  std::vector<std::pair<int, QFrame*>> byTop;
  for (QFrame* r : rows_) byTop.push_back({r == row ? y : r->y(), r});
  std::stable_sort(byTop.begin(), byTop.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<QFrame*> out;
  for (const auto& p : byTop) out.push_back(p.second);
  return out;
}

void TFilterPanel::LayOutRows(const std::vector<QFrame*>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i]->move(12, kRowTop + kRowStep * static_cast<int>(i));
  rows_ = rows;
}

void TFilterPanel::RemoveAllRows() {
  for (QFrame* r : rows_) {
    r->hide();
    r->deleteLater();
  }
  rows_.clear();
  usedColumns_.clear();
  dragRow_ = nullptr;
}

void TFilterPanel::UpdateRowButtons() {
  const std::vector<QFrame*> rows = RowsByTop();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    QWidget* add = RowControl(rows[i], ftAdd);
    if (!add) break;
    add->setVisible(RowCount() < static_cast<int>(columnList_.size()));
    if (QWidget* remove = RowControl(rows[i], ftRemove)) remove->setVisible(i > 0);
  }
}

void TFilterPanel::AdjustHeight() {
  const int wanted = 67 * RowCount() + 36;
  container_->setMinimumHeight(wanted);
  const int width = scroll_->viewport()->width();
  for (QFrame* r : rows_) {
    if (width - 24 <= 0 || r->width() == width - 24) continue;
    const int dx = width - 24 - r->width();
    r->resize(width - 24, r->height());
    if (auto* text = r->findChild<QLabel*>(QStringLiteral("row_text"))) text->resize(r->width() - 16, text->height());
    for (int tag : {int(ftAdd), int(ftRemove)})
      if (QWidget* b = RowControl(r, tag)) b->move(b->x() + dx, b->y());
    if (QWidget* v = RowControl(r, ftValue); v && mode_ == 2 && v->property("rightGap").isValid())
      v->resize(std::max(80, r->width() - 310 - v->property("rightGap").toInt()), v->height());
  }
}

void TFilterPanel::ScrollToRow(int top, bool toEnd) {
  QScrollBar* bar = scroll_->verticalScrollBar();
  if (toEnd) {
    bar->setValue(bar->maximum());
  } else if (top + 200 >= scroll_->viewport()->height()) {
    bar->setValue(top);
  }
}

void TFilterPanel::CollectUsedColumns() {
  usedColumns_.clear();
  for (QFrame* r : rows_)
    if (QComboBox* c = RowCombo(r, ftColumn); c && c->currentIndex() >= 0) usedColumns_.push_back(SelectedValue(c));
}

void TFilterPanel::SyncColumnLists(QWidget* skip) {
  for (QFrame* r : rows_) {
    if (r == skip) continue;
    QComboBox* combo = RowCombo(r, ftColumn);
    if (!combo) continue;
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
  QFrame* row = AddRow(0);
  if (!row) return;
  const std::vector<QFrame*> rows = RowsByTop(row, (source ? source->y() : 0) + 55);
  LayOutRows(rows);
  UpdateRowButtons();
  AdjustHeight();
  ScrollToRow(row->y(), rows.back() == row);
}

void TFilterPanel::RemoveRowClick(QWidget* removeButton) {
  QFrame* row = RowOf(removeButton);
  if (!row) return;
  rows_.erase(std::find(rows_.begin(), rows_.end(), row));
  if (dragRow_ == row) dragRow_ = nullptr;
  row->hide();
  // The click is still being delivered to the row's button.
  row->deleteLater();
  LayOutRows(RowsByTop());
  CollectUsedColumns();
  SyncColumnLists(nullptr);
  AdjustHeight();
  UpdateRowButtons();
}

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
  return combo && combo->currentIndex() >= 0 ? combo->currentData().toInt() : -1;
}

void TFilterPanel::ColumnChanged(QComboBox* combo) {
  if (!combo || combo->currentIndex() < 0) return;
  QFrame* row = RowOf(combo);
  const QString caption = combo->currentText();
  const int value = SelectedValue(combo);
  CollectUsedColumns();
  SyncColumnLists(row);
  TColumnInfo computed;
  const TColumnInfo* def = ColumnByCaption(caption);
  if (mode_ == 2 && def && IndexOfColumn(tableColumns_, def->FieldName) < 0) {
    computed = *def;
    computed.TypeCode = kComputedTypeCode;
    def = &computed;
  }
  QComboBox* second = RowCombo(row, ftOperation);
  if (!second) return;
  const QStringList names = OperationList();
  const auto name = [&names](int position) { return position < names.size() ? names[position] : QString::number(position); };
  const QSignalBlocker block(second);
  second->clear();
  if (mode_ == 2) {
    const int kind = FilterKind(def, value, kind_);
    for (const auto& item : OperationsFor(static_cast<std::uint8_t>(kind))) second->addItem(name(item.position), item.value);
    SetValueControl(row, def ? def->FieldName : std::string(), kind);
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
    AllControls().Unregister({old});
    delete old;
  }
  if (kind == fkYesNo || kind == fkMarked || kind == fkSecondMark) return;
  const int top = kLabelTop;
  const int height = row->height() - top - 2;
  if (kind == fkDate) {
    auto* date = new TDateEdit(row);
    Tag(date, ftValue);
    date->setObjectName(QStringLiteral("row_date"));
    date->SetLabelText(valueLabel_);
    SetupDateEdit(date);
    date->Edit()->clear();
    date->setGeometry(310, top, 145, height);
    date->show();
    if (isVisible()) date->Edit()->setFocus();
    return;
  }
  auto* edit = new TEditBtn(row);
  Tag(edit, ftValue);
  edit->setObjectName(QStringLiteral("row_value"));
  edit->SetLabelText(valueLabel_);
  int gap = 160;
  TControlData* meta = AllControls().GetObject(edit);
  meta->ListOptionsRemove |= 0x0004;
  meta->OnBeforeLookup = [this, edit](QObject*) { PrepareGHSLookup(edit); };
  const TAllData* tables = UiTables();
  switch (kind) {
    case fkText: SetupEditBtn(edit, ekText, 0); break;
    case fkLookup:
      gap = 80;
      if (tables) meta->SetLookupTable(TableIdByName(*tables, fieldName));
      meta->SetFieldName(fieldName);
      meta->ListOptionsAdd |= 0x0040;
      SetupEditBtn(edit, ekPick, 0);
      break;
    case fkNumber: SetupEditBtn(edit, ekDecimal, 0); meta->Numeric.DecimalsSingle = 3; break;
    case fkSVHC:
      gap = 80;
      meta->SetLookupTable(ldSVHC);
      SetupEditBtn(edit, ekPick, 0);
      break;
    case fkSubstance:
      gap = 80;
      meta->SetLookupTable(ldEccs);
      meta->ListOptionsAdd |= 0x0040;
      meta->OnValueChanged = [this, edit](QObject*) { ShortenSubstanceText(edit); };
      SetupEditBtn(edit, ekPick, 0);
      break;
    default: break;
  }
  edit->setProperty("rightGap", gap);
  edit->setGeometry(310, top, std::max(row->width() - 310 - gap, 80), height);
  // The value's lookup list opens like every lookup edit's (it runs the before-open callback itself).
  connect(edit, &TEditBtn::ButtonClicked, this, [edit] { OpenLookupList(edit); });
  edit->show();
  if (isVisible()) edit->Edit()->setFocus();
}

void TFilterPanel::OperationChanged(QComboBox* combo) {
  if (mode_ != 2 || !combo) return;
  QFrame* row = RowOf(combo);
  auto* edit = qobject_cast<TEditBtn*>(RowControl(row, ftValue));
  if (!edit) return;
  edit->show();
  if (combo->currentIndex() < 0 && combo->count() > 0) {
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(0);
  }
  switch (SelectedValue(combo)) {
    case foEmpty: case foNotEmpty: edit->hide(); break;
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
  if (!tables || meta->FieldName != "ghs" || meta->LookupTable != ldGHSHP) return;
  TBasicData* temp = tables->GetObject(ldTemp);
  if (!temp) {
    tables->AddTable(ldTemp);
    temp = tables->GetObject(ldTemp);
  }
  if (!temp) return;
  meta->SetLookupTable(ldTemp);
  boost::json::array rows;
  for (int n = 1; n <= 9; ++n) {
    const std::string key = "GHS0" + std::to_string(n);
    rows.push_back(boost::json::object{{"key", key}, {"value", "GHS 0" + std::to_string(n)}});
  }
  temp->FillRows(rows, true, "A");
  TColumnsInfo cols = LoadColumnsInfo(*tables, "keyvalue", tables->State().GetLanguage());
  SetColumnsTitle(cols, "GHS");
  temp->SetColumnsInfo(cols);
}

void TFilterPanel::ShortenSubstanceText(TEditBtn* edit) {
  TAllData* tables = UiTables();
  if (!tables || edit->text().size() <= 100) return;
  TControlData* meta = AllControls().GetObject(edit);
  TItemInfoRecords list;
  LoadItemInfoRecords(*tables, list, meta->Value, 2, false, tables->State().GetLanguage());
  QStringList captions;
  for (int i = 0; i < static_cast<int>(list.size()); ++i) captions << ItemCaption(list, i, false, false);
  edit->setText(captions.join(QStringLiteral(", ")));
}

void TFilterPanel::CreateNameEdit(const QString& name) {
  nameEdit_ = new TEditBtn(titleBar_);
  nameEdit_->setObjectName(QStringLiteral("edt_name"));
  SetupEditBtn(nameEdit_, ekText, 50);
  nameEdit_->SetLabelPosition(TLabeledField::LabelPosition::Left);
  nameEdit_->setGeometry(202, 2, 235, 24);
  nameEdit_->setText(name);
  nameEdit_->show();
}

bool TFilterPanel::RowDragDrop(int y) {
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
    if (w && w != container_ && me->button() == Qt::LeftButton && RowCount() >= 2 && !qobject_cast<QComboBox*>(w)) {
      dragRow_ = RowOf(w);
      if (dragRow_) {
        dragRow_->grabMouse(Qt::ClosedHandCursor);
        return false;
      }
    }
  } else if (event->type() == QEvent::MouseButtonRelease && dragRow_ && QWidget::mouseGrabber() == dragRow_) {
    dragRow_->releaseMouse();
    const QPoint at = container_->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    RowDragDrop(at.y());
  } else if (event->type() == QEvent::MouseMove && dragRow_ && QWidget::mouseGrabber() == dragRow_) {
    const QPoint at = scroll_->viewport()->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    QScrollBar* bar = scroll_->verticalScrollBar();
    if (at.y() < 55) bar->setValue(bar->value() - 3);
    else if (scroll_->viewport()->height() - at.y() < 75) bar->setValue(bar->value() + 3);
  }
  return QWidget::eventFilter(watched, event);
}
