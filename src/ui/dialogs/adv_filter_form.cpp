/*
 * Runs one dialog in four modes whose rows, held by a TFilterPanel, become sort rules, a saved
 * view, filter rules or a row order. The constructor copies the starting rules, builds the panel
 * and connects its buttons; preset text makes it fill the first row and apply at once, before the
 * window is shown. OkClick collects the usable rows from top to bottom, ReadRows converts them for
 * the mode, and a refusal or an exception keeps the dialog open. Finish records the outcome.
 * ShowSortDialog wraps such a run for a grid and translates column numbers both ways.
 */
#include "ui/dialogs/adv_filter_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <boost/json.hpp>

#include "foundation/text_conversion.h"
#include "platform/window_messages.h"
#include "foundation/text_editing.h"
#include "foundation/tolva_exception.h"
#include "records/view_queries.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/doc_fields.h"
#include "store/json_data.h"
#include "store/result_table.h"
#include "store/sqlite_store.h"
#include "ui/control_registry.h"
#include "ui/controls/date_edit.h"
#include "ui/controls/edit_btn.h"
#include "ui/dialogs/filter_panel.h"
#include "ui/grid/grid_binder.h"
#include "ui/dialogs/filter_rule_logic.h"
#include "ui/controls/focus_helper.h"
#include "ui/controls/glow_button.h"
#include "ui/measure_helpers.h"
#include "ui/theme/theme_apply.h"
#include "ui/theme/theme_sheet.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/modal_run.h"
#include "ui/ui_context.h"
#include "ui/window_helpers.h"

namespace {

// An unreadable number is refused before any rule is kept.
[[noreturn]] void RefuseNumber(const std::string& caption, const std::string& text) {
  throw ETolvaException(TError::Err_invalid_value, {caption + ": " + text});
}

// The operand the rule's operator compares with: none, a number or date, or a range.
void ReadRuleOperand(TFilterRecord& rule, QWidget* valueControl, const std::string& value) {
  switch (rule.Operator) {
    // The value control may still hold text that these operators ignore, so it is not kept in the
    // rule.
    case foEmpty: case foNotEmpty: rule.Text.clear(); rule.Classes.clear(); break;
    case foEqual: case foLess: case foGreater:
      if (rule.Kind == fkDate) {
        const QDate d = qobject_cast<TDateEdit*>(valueControl) ? qobject_cast<TDateEdit*>(valueControl)->date() : QDate();
        if (!d.isValid()) throw ETolvaException(TError::Err_date, {rule.ColumnCaption + ": " + value});
        // Dates become day counts from 30 December 1899: 1 January 2000 gives 36526.
        rule.Number = static_cast<double>(QDate(1899, 12, 30).daysTo(d));
      } else if (const auto n = ReadTypedNumber(value)) {
        rule.Number = *n;
      } else {
        RefuseNumber(rule.ColumnCaption, value);
      }
      break;
    case foInRange:
      if (const auto range = ReadTypedRange(value)) {
        rule.RangeLow = range->first;
        rule.RangeHigh = range->second;
      } else {
        RefuseNumber(rule.ColumnCaption, value);
      }
      break;
    // The other operators need no number; the rule keeps the Text and Classes that BuildFilterRule
    // set before the call.
    default: break;
  }
}

}  // namespace

TAdvFilterForm::TAdvFilterForm(QWidget* owner, int presetColumn, const std::string& presetText,
                               const TAdvFilterArg& arg, int mode, TBasicData* data)
    : TDialogForm(owner), mode_(mode), data_(data), presetText_(presetText), presetColumn_(presetColumn) {
  setObjectName(QStringLiteral("AdvFilterForm"));
  setWindowFlag(Qt::Dialog);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Stays off for as long as the form lives; the destructor switches it on again.
  if (TTolvaFocusHelper* helper = TTolvaFocusHelper::Current()) helper->SetActive(false);
  // This resize marks the window as sized, so the base's showEvent does not fit it to its layout.
  resize(FontUnits(*this, mode_ == afOrder ? 62 : 37), fontMetrics().height() * 29);
  // View mode passes no table because the panel then loads its own column lists.
  panel_ = new TFilterPanel(this, mode_, mode_ == afView ? nullptr : data_);
  FormLayout()->addWidget(panel_, 1);
  setMinimumWidth(width() - 150);
  QPushButton* restore = panel_->RestoreButton();
  switch (mode_) {
    case afSort:
      // The rules are only kept here: the panel starts with one empty row, and the saved rules
      // appear when the restore button is clicked.
      sortRules_ = arg.sortRules;
      restore->setVisible(!sortRules_.empty());
      connect(restore, &QPushButton::clicked, this, &TAdvFilterForm::RestoreSortRows);
      break;
    case afView:
      restore->hide();
      OpenView(arg.viewId);
      setMinimumWidth(width() - 15);
      break;
    case afFilter:
      filterRules_ = arg.filterRules;
      restore->setVisible(!filterRules_.empty());
      connect(restore, &QPushButton::clicked, this, &TAdvFilterForm::RestoreFilterRows);
      break;
    default:
      restore->hide();
      // The table has to be known before the first AddRow, which makes no row in this mode without
      // it. Table rows count from 1.
      panel_->SetOrderTable(arg.orderTable);
      for (int r = 1; arg.orderTable && r <= arg.orderTable->RowCount(); ++r) panel_->AddRow(r);
      break;
  }
  resize(width() + panel_->ExtraWidth(), height());
  connect(panel_->ApplyButton(), &QPushButton::clicked, this, &TAdvFilterForm::OkClick);
  connect(panel_->ClearButton(), &QPushButton::clicked, this, [this] { Reject(); });
  // Return applies, as the panel's apply button does.
  SetDefaultButton(panel_->ApplyButton());
  QApplication::restoreOverrideCursor();
  // Comes last because applying the preset runs OkClick, which needs the panel and the mode's
  // data.
  if (!presetText_.empty()) ApplyPreset();
  else MakeGlowButtons();
}

QString TAdvFilterForm::PlacementName() const { return objectName() + QString::number(mode_); }

void TAdvFilterForm::OpenView(std::int64_t viewId) {
  viewId_ = viewId;
  TBasicData* views = UiTables() ? UiTables()->GetObject(ldView) : nullptr;
  if (views) {
    viewDoc_ = TJSONData::CreateFromTemplate(this, views->GetSchema(1), views, viewId_, TRecordLanguages::All, {}, "tolva");
  }
  std::string name;
  if (viewDoc_ && !viewDoc_->Records.empty()) name = DocGetUTF8(viewDoc_->Records.front().Document, TDocKey("n"));
  panel_->CreateNameEdit(UTF8ToStr(name));
  // textEdited reports typing only, not setText, so filling in the stored name does not count as a
  // change.
  connect(panel_->NameEdit()->Edit(), &QLineEdit::textEdited, this, [this] { viewChanged_ = true; });
  // A new view counts as changed from the start, so SaveView writes it even when its column text
  // equals the stored one.
  if (viewId_ == -1) {
    viewChanged_ = true;
  } else if (views) {
    if (const auto columns = StoredViewColumns(*views, viewId_)) {
      viewColumns_ = ParseViewColumns(*columns);
      LoadViewRows();
    }
    viewChanged_ = false;
  }
}

void TAdvFilterForm::MakeGlowButtons() {
  // The dialog's click connections stay on the plain buttons. Each glow button copies the look of
  // one, takes its place and passes its clicks on.
  for (QPushButton* old : {panel_->RestoreButton(), panel_->ApplyButton(), panel_->ClearButton()}) {
    QWidget* parent = old->parentWidget();
    auto* glow = new TTolvaGlowButton(old->text(), parent);
    // The glow button answers to the old one's name (translation, tests); the old one only clicks.
    glow->setObjectName(old->objectName());
    // Renamed only after the glow button took the name: btn_apply becomes btn_applyPlain, so a
    // search by name finds one button.
    old->setObjectName(old->objectName() + QStringLiteral("Plain"));
    glow->setIcon(old->icon());
    glow->setMinimumSize(old->sizeHint());
    glow->setSizePolicy(old->sizePolicy());
    glow->setCursor(Qt::PointingHandCursor);
    if (QLayout* layout = parent ? parent->layout() : nullptr) {
      // replaceWidget hands back the old layout item, which the caller has to delete.
      delete layout->replaceWidget(old, glow);
      layout->setAlignment(glow, Qt::AlignVCenter);
    } else {
      glow->setGeometry(old->geometry());
    }
    // isHidden() reads the button's own flag; isVisible() would be false for each of them while
    // the dialog itself is not yet shown.
    glow->setVisible(!old->isHidden());
    connect(glow, &QPushButton::clicked, old, &QPushButton::click);
    ApplyStyle(glow, TButtonStyle::Dialog, CurrentTheme());
    old->hide();
  }
  if (QLayout* footer = panel_->ApplyButton()->parentWidget()->layout()) footer->setSpacing(12);
}

TAdvFilterForm::~TAdvFilterForm() {
  if (TTolvaFocusHelper* helper = TTolvaFocusHelper::Current()) helper->SetActive(true);
}

// On a window that is not shown only the result is set: nothing closes, and finished is not sent.
void TAdvFilterForm::Finish(int result) {
  // An applied preset ends the dialog before it ever shows.
  if (isVisible()) EndModal(result);
  else SetModalResult(result);
}

void TAdvFilterForm::Reject() { Finish(mrCancel); }

void TAdvFilterForm::wheelEvent(QWheelEvent* event) {
  if (auto* area = panel_->findChild<QScrollArea*>()) {
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(bar->value() + (event->angleDelta().y() < 0 ? 40 : -40));
  }
  event->accept();
}

void TAdvFilterForm::resizeEvent(QResizeEvent* event) {
  TDialogForm::resizeEvent(event);
  // panel_ is null until the constructor has built it, and the constructor's first resize comes
  // earlier.
  if (panel_) panel_->AdjustHeight();
}

// A row without a value control yields a rule from its column and operator alone. One whose value
// is empty is skipped without an error, unless the operator needs no value.
bool TAdvFilterForm::BuildFilterRule(QWidget* row, TFilterRecord& rule) {
  QComboBox* column = panel_->RowCombo(row, ftColumn);
  QComboBox* operation = panel_->RowCombo(row, ftOperation);
  // No selection gives -1, which is raised to 0 before the narrowing cast; otherwise it would
  // become 255.
  rule.Operator = static_cast<std::uint8_t>(std::max(0, TFilterPanel::SelectedValue(operation)));
  QWidget* valueControl = TFilterPanel::RowControl(row, ftValue);
  const bool noValue = rule.Operator == foEmpty || rule.Operator == foNotEmpty;
  std::string value;
  if (valueControl) {
    QString text;
    if (auto* edit = qobject_cast<TEditBtn*>(valueControl)) text = edit->text();
    if (auto* date = qobject_cast<TDateEdit*>(valueControl)) text = date->Edit()->text();
    value = TrimUTF8(StrToUTF8(text.left(512)));
    if (value.empty() && !noValue) return false;
    // Classes keeps the text as typed, for RestoreFilterRows to put back; Text holds the folded
    // form.
    rule.Classes = value;
    rule.Text = FoldFilterValue(value);
  }
  rule.Column = TFilterPanel::SelectedValue(column);
  rule.ColumnCaption = StrToUTF8(column->currentText());
  TColumnInfo computed;
  const TColumnInfo* def = panel_->ColumnByCaption(column->currentText());
  // A column the table does not have gets the computed type code, on a copy so that the panel's
  // list stays as it is. ColumnChanged does the same, so the kind found here matches the row's
  // value control.
  if (def && data_ && IndexOfColumn(data_->ColumnsInfo(), def->FieldName) < 0) {
    computed = *def;
    computed.TypeCode = kComputedTypeCode;
    def = &computed;
  }
  const LoadData kind = data_ ? data_->GetLoadData() : ldNone;
  rule.Kind = FilterKind(def, rule.Column, kind);
  rule.FieldName = def ? def->FieldName : std::string();
  // Has to follow Kind and ColumnCaption, which it uses to choose the parsing and to word its
  // errors.
  ReadRuleOperand(rule, valueControl, value);
  rule.Active = true;
  rule.Caption = FilterCaption(rule, StrToUTF8(operation->currentText()));
  rule.TextSource = SourceFlag(def, kind);
  if (valueControl) {
    TControlData* meta = AllControls().GetObject(valueControl);
    // Values picked from a lookup list sit in the control's registry entry, not in its text. The
    // table id is narrowed to one byte, and RestoreFilterRows widens it again.
    rule.Values = meta->Value;
    rule.LookupKind = meta->LookupKey;
    rule.LookupLD = static_cast<std::uint8_t>(meta->LookupTable);
  }
  return true;
}

// Reads the rows into the mode's result; false keeps the dialog open.
bool TAdvFilterForm::ReadRows(const std::vector<QFrame*>& rows) {
  switch (mode_) {
    case afSort:
      sortRules_.clear();
      for (QFrame* r : rows) {
        TExtendedSortRecord rule;
        rule.column = TFilterPanel::SelectedValue(panel_->RowCombo(r, ftColumn));
        rule.sortType = static_cast<std::uint8_t>(std::max(0, TFilterPanel::SelectedValue(panel_->RowCombo(r, ftOperation))));
        rule.direction = std::max(0, panel_->RowCombo(r, ftValue)->currentIndex());
        sortRules_.push_back(rule);
      }
      return true;
    case afView: return SaveView(rows);
    case afFilter: {
      // Built aside and moved in at the end: if a later row throws, filterRules_ still holds the
      // earlier rules.
      TFilterRecords built;
      for (QFrame* r : rows) {
        TFilterRecord rule;
        if (BuildFilterRule(r, rule)) AddFilterRule(built, rule);
      }
      filterRules_ = std::move(built);
      return true;
    }
    default:
      idOrder_.clear();
      for (QFrame* r : rows) {
        // An id met twice keeps its first place: 7, 3, 7 gives 7, 3.
        const std::int64_t id = r->property("rowId").toLongLong();
        if (std::find(idOrder_.begin(), idOrder_.end(), id) == idOrder_.end()) idOrder_.push_back(id);
      }
      return true;
  }
}

bool TAdvFilterForm::SaveView(const std::vector<QFrame*>& rows) {
  if (!CheckViewName()) return false;
  TColViewItems chosen;
  for (QFrame* r : rows) {
    TColViewItem item;
    const TColumnInfo* def = panel_->ColumnByCaption(panel_->RowCombo(r, ftColumn)->currentText());
    item.FieldName = def ? def->FieldName : std::string();
    item.Alignment = static_cast<std::uint8_t>(std::max(0, panel_->RowCombo(r, ftAlign)->currentIndex()));
    auto* sum = qobject_cast<QCheckBox*>(TFilterPanel::RowControl(r, ftSum));
    item.Sum = sum && sum->isChecked();
    item.SortType = static_cast<std::uint8_t>(std::max(0, TFilterPanel::SelectedValue(panel_->RowCombo(r, ftOperation))));
    chosen.push_back(item);
  }
  const std::string cols = ViewColumnsJSON(chosen);
  if (viewDoc_ && !viewDoc_->Records.empty()) {
    boost::json::value& doc = viewDoc_->Records.front().Document;
    // Nothing is written when the columns equal the stored text and viewChanged_ is not set.
    if (cols != DocGetUTF8(doc, TDocKey("cols")) || viewChanged_) {
      DocSetValue(doc, TDocKey("cols"), boost::json::string(cols));
      DocSetValue(doc, TDocKey("n"), boost::json::string(TrimUTF8(StrToUTF8(panel_->NameEdit()->text()))));
      viewDoc_->Update(true);
    }
  }
  return true;
}

void TAdvFilterForm::OkClick() {
  bool stayOpen = false;
  try {
    std::vector<QFrame*> rows;
    // Order rows have no column list, so the mode is tested before the list is read. In the other
    // modes rows without a chosen column are left out.
    for (QFrame* r : panel_->RowsByTop())
      if (mode_ == afOrder || panel_->RowCombo(r, ftColumn)->currentIndex() >= 0) rows.push_back(r);
    // With no usable row ReadRows is not called and the results keep what they held.
    stayOpen = !rows.empty() && !ReadRows(rows);
  } catch (ETolvaException& e) {
    // A refused value is shown; the dialog stays open with the rules given.
    e.ShowError();
    stayOpen = true;
  } catch (const std::exception&) {
    stayOpen = true;
  }
  if (stayOpen) {
    // If the user then closes the window some other way, RunModalWindow reads this as a cancel.
    SetModalResult(kModalNone);
    return;
  }
  int result = mrOk;
  switch (mode_) {
    // An empty rule list ends as a cancel, so a caller that acts only on Accepted leaves its sort
    // alone.
    case afSort: result = sortRules_.empty() ? mrCancel : mrOk; break;
    case afFilter: result = HasActiveFilters(filterRules_) ? mrOk : mrCancel; break;
    default: break;
  }
  Finish(result);
}

bool TAdvFilterForm::CheckViewName() {
  const std::string name = TrimUTF8(StrToUTF8(panel_->NameEdit()->text()));
  const std::string caption = panel_->Text("btn_view");
  if (name.empty()) {
    // The exception object only shows its message; nothing is thrown, and returning false keeps
    // the dialog open.
    ETolvaException(TError::Err_Empty, {caption}).ShowError();
    panel_->NameEdit()->Edit()->setFocus();
    return false;
  }
  TBasicData* views = UiTables() ? UiTables()->GetObject(ldView) : nullptr;
  if (!views) return true;
  // viewId_ goes along so that the view being edited is not taken for a rival of itself.
  if (ViewNameTaken(*views, name, viewId_)) {
    ETolvaException(TError::Err_Unique_Value, {caption}).ShowError();
    panel_->NameEdit()->Edit()->setFocus();
    return false;
  }
  return true;
}

void TAdvFilterForm::RestoreSortRows() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  panel_->RemoveAllRows();
  for (std::size_t i = 0; i < sortRules_.size(); ++i) {
    QFrame* row = panel_->AddRow(static_cast<int>(i));
    QComboBox* column = panel_->RowCombo(row, ftColumn);
    if (!TFilterPanel::SelectByValue(column, sortRules_[i].column)) continue;
    // ColumnChanged refills the operation list, so the sort type can be chosen only after it.
    panel_->ColumnChanged(column);
    QComboBox* type = panel_->RowCombo(row, ftOperation);
    if (!TFilterPanel::SelectByValue(type, sortRules_[i].sortType) && type->count()) type->setCurrentIndex(0);
    // A stored position past the end falls back to the last entry: 3 in a list of two gives 1.
    if (QComboBox* direction = panel_->RowCombo(row, ftValue))
      direction->setCurrentIndex(std::min(sortRules_[i].direction, direction->count() - 1));
  }
  if (sortRules_.empty()) panel_->AddRow(0);
  panel_->UpdateRowButtons();
  QApplication::restoreOverrideCursor();
}

void TAdvFilterForm::RestoreFilterRows() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  panel_->RemoveAllRows();
  for (std::size_t i = 0; i < filterRules_.size(); ++i) {
    const TFilterRecord& rule = filterRules_[i];
    QFrame* row = panel_->AddRow(static_cast<int>(i));
    QComboBox* column = panel_->RowCombo(row, ftColumn);
    if (!TFilterPanel::SelectByValue(column, rule.Column)) continue;
    panel_->ColumnChanged(column);
    TFilterPanel::SelectByValue(panel_->RowCombo(row, ftOperation), rule.Operator);
    // Fetched only now, because ColumnChanged replaces the row's value control.
    QWidget* value = TFilterPanel::RowControl(row, ftValue);
    if (auto* edit = qobject_cast<TEditBtn*>(value)) edit->setText(UTF8ToStr(rule.Classes));
    if (auto* date = qobject_cast<TDateEdit*>(value)) date->Edit()->setText(UTF8ToStr(rule.Classes));
    // The picked values go back into the registry entry, from which BuildFilterRule reads them on
    // the next apply.
    if (value && (rule.Kind == fkLookup || rule.Kind == fkSubstance)) {
      TControlData* meta = AllControls().GetObject(value);
      meta->Value = rule.Values;
      meta->LookupKey = rule.LookupKind;
      meta->SetLookupTable(static_cast<LoadData>(rule.LookupLD));
    }
    // OperationChanged hides only a TEditBtn, so a date edit is hidden here.
    if (value && (rule.Operator == foEmpty || rule.Operator == foNotEmpty)) value->hide();
  }
  if (filterRules_.empty()) panel_->AddRow(0);
  panel_->UpdateRowButtons();
  QApplication::restoreOverrideCursor();
}

void TAdvFilterForm::LoadViewRows() {
  panel_->RemoveAllRows();
  int i = 0;
  for (const TColViewItem& item : viewColumns_) {
    // i advances only for rows that are made, so a stored column that no longer exists leaves no
    // gap and the first row made gets index 0.
    const int at = IndexOfColumn(panel_->Columns(), item.FieldName);
    if (at < 0) continue;
    QFrame* row = panel_->AddRow(i++, item.FieldName);
    QComboBox* column = panel_->RowCombo(row, ftColumn);
    // Matched by caption within the row's own list, which lacks columns other rows already use;
    // findText then gives -1 and the row stays without a column.
    column->setCurrentIndex(column->findText(UTF8ToStr(panel_->Columns()[static_cast<std::size_t>(at)].Caption)));
    if (column->currentIndex() < 0) continue;
    panel_->ColumnChanged(column);
    QComboBox* type = panel_->RowCombo(row, ftOperation);
    if (!TFilterPanel::SelectByValue(type, item.SortType) && type->count()) type->setCurrentIndex(0);
    // File columns offer a single alignment, so a stored 2 becomes min(2, 0) = 0.
    if (QComboBox* align = panel_->RowCombo(row, ftAlign)) align->setCurrentIndex(std::min<int>(item.Alignment, align->count() - 1));
    if (auto* sum = qobject_cast<QCheckBox*>(TFilterPanel::RowControl(row, ftSum))) sum->setChecked(item.Sum);
  }
  if (panel_->RowCount() == 0) panel_->AddRow(0);
}

void TAdvFilterForm::ApplyPreset() {
  // The two markers pick a pseudo column in place of presetColumn_ and are not written into the
  // value control.
  if (presetText_ == "<#Row>") presetColumn_ = kPseudoColumn;
  if (presetText_ == "<#BOZP>") presetColumn_ = kPseudoColumn + 1;
  // A dialog without saved rules has no row yet for the preset to fill.
  if (panel_->RowCount() == 0) panel_->AddRow(0);
  const std::vector<QFrame*> rows = panel_->RowsByTop();
  if (rows.empty()) return;
  QComboBox* column = panel_->RowCombo(rows.front(), ftColumn);
  // When the column is not offered the first row stays without one, and OkClick leaves it out.
  if (TFilterPanel::SelectByValue(column, presetColumn_)) {
    panel_->ColumnChanged(column);
    if (presetColumn_ < kPseudoColumn) {
      if (auto* edit = qobject_cast<TEditBtn*>(TFilterPanel::RowControl(rows.front(), ftValue))) {
        TControlData* meta = AllControls().GetObject(edit);
        edit->setText(UTF8ToStr(presetText_));
        // A lookup control also needs the value as JSON, since its rule takes the picked values
        // from the registry entry.
        if (meta->LookupTable != ldNone) meta->Value = PresetToJSON(presetText_);
      }
    }
  }
  autoApply_ = true;
  OkClick();
}

namespace {

// The sort panel numbers the table's visible columns; a data file's grid shows
// the view's columns in the view's order: the two meet by field name. A rule
// whose column the other side lacks is dropped.
TExtendedSort SortRulesBetween(const TExtendedSort& rules, const std::vector<std::string>& from,
                               const std::vector<std::string>& to) {
  // Example: column 2 of a, b, c means c; where the other side lists c, a the rule moves to column
  // 0.
  TExtendedSort moved;
  for (TExtendedSortRecord rule : rules) {
    if (rule.column < 0 || rule.column >= static_cast<int>(from.size())) continue;
    const auto at = std::find(to.begin(), to.end(), from[static_cast<std::size_t>(rule.column)]);
    if (at == to.end()) continue;
    rule.column = static_cast<int>(at - to.begin());
    moved.push_back(rule);
  }
  return moved;
}

}  // namespace

void ShowSortDialog(QWidget* owner, TVgWrap* binder, TBasicData* data) {
  if (!binder || !data) return;
  std::vector<std::string> panelFields;
  // Only data file tables need the translation; for others, or when no column is visible, the
  // numbers pass through unchanged.
  if (IsDataFileTable(data->GetLoadData()))
    for (const TColumnInfo& c : data->ColumnsInfo())
      if (c.Visible) panelFields.push_back(c.FieldName);
  const bool mapped = !panelFields.empty();
  TAdvFilterArg arg;
  arg.sortRules = mapped ? SortRulesBetween(binder->ExtendedSort(), binder->FieldNames(), panelFields)
                         : binder->ExtendedSort();
  // Column -1 and empty text mean no preset, so the dialog opens with its rows for the user.
  TFormPtr<TAdvFilterForm> dialog = MakeForm<TAdvFilterForm>(owner, -1, std::string(), arg, afSort, data);
  // The owner (and the grid with it) may close while the dialog runs.
  if (RunModal(dialog, binder).Accepted())
    binder->SetExtendedSort(mapped ? SortRulesBetween(dialog->SortRules(), panelFields, binder->FieldNames())
                                   : dialog->SortRules());
}
