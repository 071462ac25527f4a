// The product editor's sub-lists, held in local work tables while it is
// open: the sheet files of a safety data sheet (with the queue of their
// uploads) and the workplace amounts of an item (with their sums).
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <boost/json.hpp>
#include <algorithm>
#include <cmath>

#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/tolva_exception.h"
#include "foundation/units_texts.h"
#include "records/cell_display_text.h"
#include "records/cell_texts.h"
#include "records/product_fields.h"
#include "records/row_fields.h"
#include "records/work_rows.h"
#include "screens/products/footer_tree.h"
#include "screens/products/item_form.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/columns_info.h"
#include "store/column_queries.h"
#include "store/json_data.h"
#include "store/msds_files.h"
#include "store/result_table.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/list_combo.h"
#include "ui/editor/editor_field.h"
#include "ui/editor/record_editor.h"
#include "ui/form_ptr.h"
#include "ui/lists/attached_file.h"
#include "ui/translation_rows.h"
#include "foundation/json_arrays.h"
#include "foundation/json_writing.h"
#include "store/file_upload.h"
#include "ui/window_services.h"

namespace json = boost::json;

namespace {

constexpr std::int64_t kSubListDefaultWorkplace = 2000001;
// The generic editor's flags for a sheet file: upload, indent, equal widths.
constexpr std::uint16_t kSheetFileEditorFlags = 19;

std::vector<TColumnInfo> VisibleSubListColumns(TBasicData& table) {
  std::vector<TColumnInfo> shown;
  for (const TColumnInfo& c : table.ColumnsInfo())
    if (c.Visible && ColumnTypeOf(c) != TColumnType::None) shown.push_back(c);
  return shown;
}

// Text that is not a number counts as 0, so one such cell does not stop a sum or a package count.
double SubListNumber(std::string_view text) {
  double value = 0;
  return TryUTF8ToFloatAny(TrimUTF8(text), value) ? value : 0;
}

}  // namespace

// --- building

void TItemForm::BuildSubList(QGroupBox* box) {
  // The box must already have a grid layout, as the cast is not checked. The list fills the first
  // row and its buttons the second; RefreshSubList adds columns and rows later.
  auto* grid = static_cast<QGridLayout*>(box->layout());
  subList_ = new TFooterTree(box);
  subList_->setObjectName(isMSDS_ ? QStringLiteral("msdsvt") : QStringLiteral("aouvt"));
  subList_->setRootIsDecorated(false);
  subList_->setSelectionMode(QAbstractItemView::SingleSelection);
  subList_->setMinimumHeight(7 * fontMetrics().height());
  subList_->SetShowFooter(!isMSDS_);
  grid->addWidget(subList_, 0, 0, 1, 3);
  auto* panel = new QWidget(box);
  panel->setObjectName(QStringLiteral("PanelEdit"));
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(0, 0, 0, 0);
  // The add caption comes as a list: the sheet-file one first, the workplace one second.
  const QStringList addCaptions = JSONToStringList(TranslatorFieldText(&table_->Registry(), "btn_add", "v"));
  // Sheet mode needs at least one caption in the list and item mode two. An item with a one-entry
  // list falls back to the plain btn_add text.
  const QString addCaption = addCaptions.size() > (isMSDS_ ? 0 : 1) ? addCaptions[isMSDS_ ? 0 : 1]
                                                                     : Text("btn_add", "Přidat");
  struct {
    const char* name;
    QString caption;
  } buttons[] = {{"btn_add", addCaption},
                 {"btn_edt", Text("btn_edt", "Upravit")},
                 {"btn_del", Text("btn_del", "Smazat")},
                 {"btn_showfile1", Text("btn_showfile1", "Zobrazit soubor")}};
  for (const auto& b : buttons) {
    if (!isMSDS_ && std::string_view(b.name) == "btn_showfile1") continue;
    auto* button = new QPushButton(b.caption, panel);
    button->setObjectName(QLatin1String(b.name));
    row->addWidget(button);
    // A std::string of its own is captured, so the handler compares text, not pointers, and does
    // not depend on the local array.
    const std::string name = b.name;
    connect(button, &QPushButton::clicked, this, [this, name] {
      if (name == "btn_del") SubListDelete();
      else if (name == "btn_showfile1") ShowSheetFile();
      else SubListAddOrEdit(name == "btn_add");
    });
  }
  row->addStretch(1);
  grid->addWidget(panel, 1, 0, 1, 3);
  connect(subList_, &QTreeWidget::itemDoubleClicked, this, [this] { SubListAddOrEdit(false); });
}

// Item and sheet mode use different work tables. The result can be null, and the callers check it
// before use.
TBasicData* TItemForm::SubListTable() const { return table_->Registry().GetObject(isMSDS_ ? ldMSDSI : ldAouI); }

// Shows the work table's rows: its visible columns, each row's ID kept with its first cell.
void TItemForm::RefreshSubList() {
  TBasicData* work = SubListTable();
  if (!subList_ || !work) return;
  TAllData& registry = table_->Registry();
  const std::vector<TColumnInfo> columns = VisibleSubListColumns(*work);
  if (columns.empty()) {
    ETolvaException e(TError::Err_vt_no_headers, {work->TableName()});
    e.LogError();
    return;
  }
  QStringList captions;
  // The ID is field 0 of the rows read below, so tree column c is field c + 1.
  std::vector<std::string> fields{"id"};
  // Holds the shown fields without the ID, so its index equals the tree column;
  // UpdateWorkplaceSums relies on that.
  subListFields_.clear();
  for (const TColumnInfo& c : columns) {
    captions << UTF8ToStr(c.Caption).simplified();
    fields.push_back(c.FieldName);
    subListFields_.push_back(c.FieldName);
  }
  // The package counts take the text in brackets of the first count's caption.
  if (!isMSDS_ && captions.size() > 2) {
    // With "In use (pcs)" as the third caption, open is 7 and close is 11, and mid(8, 3) gives
    // "pcs" for columns 2, 4, 6 and so on. Without a bracket pair the captions stay as they are.
    const QString first = captions[2];
    const int open = first.indexOf('('), close = first.lastIndexOf(')');
    if (open >= 0 && close > open)
      for (int c = 2; c < captions.size(); c += 2) captions[c] = first.mid(open + 1, close - open - 1);
  }
  // Read before clear(), which drops the selection; the row is selected again by its ID further
  // down.
  const std::int64_t selected = SubListSelectedId();
  subList_->clear();
  subList_->setColumnCount(static_cast<int>(captions.size()));
  subList_->setHeaderLabels(captions);
  auto rows = WorkRows(*work, fields);
  // Newest sheet first, by the stored date: the shown one does not sort.
  std::vector<std::pair<std::string, QTreeWidgetItem*>> items;
  // It is -1 in item mode or when the date column is not visible; the sort keys are then empty and
  // the rows keep their order.
  const int dateColumn = isMSDS_ ? IndexOfColumn(columns, "datum_bl") : -1;
  for (int r = 1; r <= rows->RowCount(); ++r) {
    auto* item = new QTreeWidgetItem();
    const std::int64_t id = UTF8ToInt64Def(rows->GetU(r, 0), 0);
    item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(id));
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const TVariant value = rows->GetVariant(r, static_cast<int>(c) + 1);
      // Sheet files as the register's lists show them: kinds in words, dates as the program writes them.
      const std::string text = isMSDS_ ? ResolveItemText(registry, value, ldMSDSI, columns[c].FieldName,
                                                         columns[c].TypeCode, id)
                                       : CellDisplayText(registry, value, columns[c]);
      item->setText(static_cast<int>(c), UTF8ToStr(text));
      if (!isMSDS_ && c > 0) item->setTextAlignment(static_cast<int>(c), Qt::AlignRight | Qt::AlignVCenter);
    }
    // The key is the raw date, read one field further on because of the ID. LoadSheetFiles writes
    // dates in ISO form, year first, so comparing the text compares the time.
    items.emplace_back(dateColumn >= 0 ? std::string(rows->GetU(r, dateColumn + 1)) : std::string(), item);
  }
  // The stable sort keeps files of the same date in the order of the work table.
  if (isMSDS_)
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [date, item] : items) {
    subList_->addTopLevelItem(item);
    if (item->data(0, Qt::UserRole).toLongLong() == selected) subList_->setCurrentItem(item);
  }
  for (int c = 0; c < subList_->columnCount(); ++c) subList_->resizeColumnToContents(c);
  if (!isMSDS_) UpdateWorkplaceSums();
}

// Returns the ID RefreshSubList stored with the row, or -1 without a selection. SubListAddOrEdit,
// SubListDelete and ShowSheetFile take an ID of 0 or less as no row.
std::int64_t TItemForm::SubListSelectedId() const {
  if (!subList_) return -1;
  QTreeWidgetItem* item = subList_->currentItem();
  if (!item && !subList_->selectedItems().isEmpty()) item = subList_->selectedItems().front();
  return item ? item->data(0, Qt::UserRole).toLongLong() : -1;
}

int TItemForm::SubListRowCount() const {
  TBasicData* work = SubListTable();
  if (!work) return 0;
  return static_cast<int>(AllRowIds(*work).size());
}

void TItemForm::SelectSubListRow(std::int64_t id) {
  if (!subList_) return;
  for (int i = 0; i < subList_->topLevelItemCount(); ++i)
    if (subList_->topLevelItem(i)->data(0, Qt::UserRole).toLongLong() == id)
      subList_->setCurrentItem(subList_->topLevelItem(i));
}

// --- workplaces (item mode)

double TItemForm::PackageSize() const {
  // Gives the package's content in the base unit, the one rsp, skl and prmn are kept in:
  // PackagingChanged multiplies package counts by it. The fields on the form win over the stored
  // document, so unsaved typing counts.
  const TEditorField* amount = FieldOf("baleni");
  const TEditorField* unit = FieldOf("jn");
  const double baleni = amount ? SubListNumber(amount->Text().toStdString())
                               : SubListNumber(JsonMemberText(data_->Records[0].Document, "baleni"));
  const std::string jn = unit ? unit->Text().toStdString() : JsonMemberText(data_->Records[0].Document, "jn");
  return ToBaseUnit(jn, baleni);
}

// A new item starts with the first workplace of its file, else the default one, with zero amounts.
void TItemForm::InitWorkplaces() {
  if (isMSDS_) return;
  TBasicData* work = SubListTable();
  if (!work) return;
  const json::value& document = data_->Records[0].Document;
  const json::value* stored = document.is_object() ? document.as_object().if_contains("aou") : nullptr;
  std::string aou = stored && stored->is_array() ? json::serialize(*stored) : std::string();
  if (!stored || !stored->is_array() || stored->as_array().empty()) {
    // A missing "aou", one that is not an array and an empty array are handled alike. With no
    // workplace in the list either, the text becomes [[2000001,0,0,0]].
    std::int64_t first = kSubListDefaultWorkplace;
    if (TBasicData* list = table_->Registry().GetObject(table_->AouListLD()))
      if (const std::optional<std::int64_t> id = FirstWorkplaceId(*list)) first = *id;
    aou = json::serialize(json::array{json::array{first, 0, 0, 0}});
  }
  // The same package counts as every list and report of the item shows.
  const TEditorField* amountField = FieldOf("baleni");
  const TEditorField* unitField = FieldOf("jn");
  // PackageCount gets the unit as well, so the amount is passed on without the conversion to the
  // base unit that PackageSize() makes.
  const double packageSize = amountField ? SubListNumber(amountField->Text().toStdString())
                                         : SubListNumber(JsonMemberText(document, "baleni"));
  const std::string unit = unitField ? unitField->Text().toStdString() : JsonMemberText(document, "jn");
  const json::value list = json::parse(aou);
  std::vector<json::object> rows;
  for (const json::value& entry : list.as_array()) {
    // An entry is the workplace followed by the amounts in use, in store and in transit. One that
    // is not an array or is empty is skipped.
    const json::array* cells = entry.if_array();
    if (!cells || cells->empty()) continue;
    // A shorter entry is filled up with zeros: [5, 10] gives the amounts 10, 0 and 0.
    const auto amount = [cells](std::size_t i) {
      return i < cells->size() ? SubListNumber(JsonValueText((*cells)[i])) : 0.0;
    };
    rows.push_back(json::object{{"aou", LookupFieldValue("aou", JsonValueText((*cells)[0]))},
                                {"rsp", amount(1)}, {"skl", amount(2)}, {"prmn", amount(3)},
                                {"rsp_ks", PackageCount(amount(1), unit, packageSize)},
                                {"skl_ks", PackageCount(amount(2), unit, packageSize)},
                                {"prmn_ks", PackageCount(amount(3), unit, packageSize)}});
  }
  FillWorkTable(*work, rows);
}

// The way back from InitWorkplaces: the workplace and its three amounts, in the same order. The
// package counts are left out, since they are worked out again from the amounts on loading. In
// sheet mode the list is empty.
json::array TItemForm::WorkplaceRows() const {
  json::array list;
  TBasicData* work = isMSDS_ ? nullptr : SubListTable();
  if (!work) return list;
  for (const TWorkplaceAmounts& row : WorkplaceAmountRows(*work))
    list.push_back(json::array{LookupFieldValue("aou", row.workplace), row.amounts[0], row.amounts[1], row.amounts[2]});
  return list;
}

void TItemForm::UpdateWorkplaceSums() {
  TBasicData* work = SubListTable();
  if (!work || !subList_ || subListFields_.empty()) return;
  // subListFields_ has no ID in front, so field c here is tree column c, unlike in RefreshSubList.
  // That method fills it, so the sums have to follow a refresh.
  std::vector<double> sums(subListFields_.size(), 0);
  const auto rows = WorkRows(*work, subListFields_);
  for (int r = 1; r <= rows->RowCount(); ++r)
    for (std::size_t c = 1; c < sums.size(); ++c) sums[c] += SubListNumber(rows->GetU(r, static_cast<int>(c)));
  // The first column names the workplace and has no sum.
  for (std::size_t c = 1; c < sums.size() && static_cast<int>(c) < subList_->columnCount(); ++c) {
    subList_->SetFooterText(static_cast<int>(c), LocalNumberText(sums[c]));
    subList_->headerItem()->setTextAlignment(static_cast<int>(c), Qt::AlignRight | Qt::AlignVCenter);
  }
}

// Twelve significant digits drop the rounding noise of binary sums: 0.1 + 0.2 shows as 0.3, or as
// 0,3 with a comma as the separator. A separator of zero leaves the point.
QString TItemForm::LocalNumberText(double value) const {
  QString text = QString::number(value, 'g', 12);
  const char separator = table_->State().DisplayFormat.decimalSeparator;
  if (separator && separator != '.') text.replace('.', QLatin1Char(separator));
  return text;
}

// The packaging's unit or amount changed: the package counts stay, the amounts follow them.
void TItemForm::PackagingChanged() {
  // Filling the fields on loading must not recalculate the stored amounts, so nothing happens
  // while loading_ is set.
  if (isMSDS_ || loading_) return;
  TBasicData* work = SubListTable();
  if (!work) return;
  const double size = PackageSize();
  std::vector<TWorkRow> changed;
  // Four packages in use with a size going from 5 to 10 keep rsp_ks at 4, while rsp goes from 20
  // to 40. The changed rows are collected and written together below.
  for (const TWorkplaceAmounts& row : WorkplaceAmountRows(*work)) {
    const auto& [inUse, inStore, inTransit] = row.packages;
    changed.push_back({row.id, json::object{{"aou", LookupFieldValue("aou", row.workplace)},
                                            {"rsp_ks", inUse},
                                            {"skl_ks", inStore},
                                            {"prmn_ks", inTransit},
                                            {"rsp", inUse * size},
                                            {"skl", inStore * size},
                                            {"prmn", inTransit * size}}});
  }
  PutWorkRows(*work, changed);
  RefreshSubList();
}

// --- add, edit and delete of a row

void TItemForm::SubListAddOrEdit(bool add) {
  // Runs the generic editor on one row, then for a sheet file carries the editor's upload into
  // sheetUploads_, and at last refreshes the list and marks the product as modified. A cancelled
  // editor leaves before any of this.
  TBasicData* work = SubListTable();
  if (!work || !canEdit_) return;
  const std::int64_t id = add ? -1 : SubListSelectedId();
  if (!add && id <= 0) return;
  QString caption;
  if (isMSDS_) {
    const TEditorField* name = FieldOf("nazev_prod");
    caption = Text("btn_msds", "Bezpečnostní list") + QLatin1Char(' ') + (name ? name->Text() : QString());
  } else {
    const TEditorField* amount = FieldOf("baleni");
    const TEditorField* unit = FieldOf("jn");
    caption = (amount ? amount->Label() + QLatin1Char(' ') + amount->Text() : QString()) + QLatin1Char(' ') +
              (unit ? unit->Text() : QString());
  }
  // The stored file name is read before the editor runs, because the row may hold another one
  // afterwards. A replacement needs the old name for nf.
  std::string keptFile;
  if (isMSDS_ && id > 0)
    keptFile = RowTextField(*work, id, "file").value_or(std::string());
  TFormPtr<TvtEditDetailForm> editor =
      MakeForm<TvtEditDetailForm>(this, isMSDS_ ? kSheetFileEditorFlags : 0, work, caption.simplified(), schema_, id);
  if (!editor->Loaded()) return;
  if (!isMSDS_) editor->SetPackageSize(PackageSize());
  if (!RunModal(editor, this).Accepted()) return;
  if (isMSDS_) {
    const TFileUpload& own = editor->Uploads();
    const int queued = IndexOfUploadKind(own, static_cast<std::uint8_t>(ldMSDSI));
    // A new row has its ID only in the editor's data; id is still -1 then.
    const std::int64_t rowId = add ? editor->Data()->ID : id;
    if (queued >= 0 && rowId > 0) {
      const TUPloadFileRecord& from = own[static_cast<std::size_t>(queued)];
      int at = IndexOfUploadID(sheetUploads_, rowId);
      if (at < 0) {
        sheetUploads_.push_back(TUPloadFileRecord{});
        at = static_cast<int>(sheetUploads_.size()) - 1;
      }
      // The reference is taken after push_back, which can move the vector's elements.
      TUPloadFileRecord& entry = sheetUploads_[static_cast<std::size_t>(at)];
      // Checked before ID and Cmd are overwritten below, as it depends on the earlier state of the
      // entry.
      const bool wasAdded = entry.ID == rowId && entry.Cmd == fcAdd;
      entry.ID = rowId;
      entry.Kind = static_cast<std::uint8_t>(ldMSDSI);
      // A file added in this session and replaced before the save is still an add.
      entry.Cmd = add || wasAdded ? fcAdd : fcRename;
      // For a replacement nf is the old stored name and uf the new file; for an addition both come
      // from the editor.
      entry.nf = add || wasAdded ? from.nf : keptFile;
      entry.uf = from.uf;
      entry.lic = from.lic.empty() ? schema_ : from.lic;
      entry.Pending = false;
    }
    ShowSheetKind();
  }
  RefreshSubList();
  if (add && editor->Data()) SelectSubListRow(editor->Data()->ID);
  SetModified(true);
}

// Deletes the row from the work table at once and notes in sheetUploads_ what is to be done with
// its file. The last remaining row, a declined question or a failed delete leaves the queue
// unchanged.
void TItemForm::SubListDelete() {
  TBasicData* work = SubListTable();
  const std::int64_t id = SubListSelectedId();
  if (!work || id <= 0 || !canEdit_) return;
  QString text;
  if (QTreeWidgetItem* item = subList_->currentItem()) text = item->text(0);
  if (SubListRowCount() < 2) {
    ETolvaException e(TError::Err_PreserveLastItem, {text.toStdString()});
    e.ShowError();
    return;
  }
  if (askDelete_ && !askDelete_(text)) return;
  // Read now, because the row is gone after Delete, while the steps below still need its file name
  // and type.
  std::string file;
  std::int32_t fileType = 0;
  file = RowTextField(*work, id, "file").value_or(std::string());
  fileType = static_cast<std::int32_t>(UTF8ToInt64Def(RowTextField(*work, id, "filetyp").value_or(std::string()), 0));
  std::unique_ptr<TJSONData> row = TJSONData::CreateFromTemplate(this, "tolva", work, id, TRecordLanguages::One, Handle(), "tolva");
  if (!row || !row->Valid || !row->Delete(true)) return;
  // A file of type 0 in a new record takes the other branch: no deletion is queued for it, and an
  // entry it already has is set to fcNone.
  if (isMSDS_ && !(recordId_ == -1 && fileType == 0)) {
    const int at = IndexOfUploadID(sheetUploads_, id);
    if (at < 0) {
      TUPloadFileRecord entry;
      entry.ID = id;
      entry.Kind = static_cast<std::uint8_t>(ldMSDSI);
      entry.Cmd = fcDelete;
      entry.lic = schema_;
      entry.uf = file;
      sheetUploads_.push_back(entry);
    } else {
      // A file added since the editor opened is never uploaded.
      TUPloadFileRecord& entry = sheetUploads_[static_cast<std::size_t>(at)];
      entry.Cmd = entry.Cmd == fcAdd ? fcNone : fcDelete;
    }
  } else if (isMSDS_) {
    const int at = IndexOfUploadID(sheetUploads_, id);
    if (at >= 0) sheetUploads_[static_cast<std::size_t>(at)].Cmd = fcNone;
  }
  RefreshSubList();
  if (isMSDS_) ShowSheetKind();
  SetModified(true);
}

// --- sheet files (SDS mode)

void TItemForm::LoadSheetFiles() {
  if (!isMSDS_) return;
  TBasicData* work = SubListTable();
  if (!work) return;
  TMSDSFiles files;
  // Splits the record's "files" into rows the list can show and edit; SheetFilesValue puts them
  // together again. An invalid date becomes empty text.
  ParseMSDSFiles(table_->Registry(), files, JsonMemberText(data_->Records[0].Document, "files"), TFilesTable::Skip);
  std::vector<json::object> rows;
  for (const TMSDSFileRecord& f : files)
    rows.push_back(json::object{{"file", f.file},
                                {"datum_bl", f.datum_bl.isValid() ? f.datum_bl.toString(Qt::ISODate).toStdString() : ""},
                                {"filetyp", f.filetyp},
                                {"revize", f.revize},
                                {"typmsds", f.typmsds}});
  FillWorkTable(*work, rows);
}

// "files" from the work table with the queue applied; a deleted or dropped file is left out.
json::array TItemForm::SheetFilesValue() {
  // Besides building the list, the loop writes the log text into the queue entries it meets, so
  // the method is not const.
  json::array list;
  TBasicData* work = SubListTable();
  if (!work) return list;
  for (const TSheetFileRow& row : SheetFileRows(*work)) {
    std::string file = row.file;
    std::string date = row.date;
    // Keeps yyyy-mm-dd, the first ten characters, and cuts off a time that may follow.
    if (date.size() > 10) date.resize(10);
    const int at = IndexOfUploadID(sheetUploads_, row.id);
    if (at >= 0) {
      TUPloadFileRecord& entry = sheetUploads_[static_cast<std::size_t>(at)];
      entry.log = date + " v. " + row.revisionText;
      if (entry.Cmd == fcDelete || entry.Cmd == fcNone) continue;
      // The queued file's name goes into the list, not the one the row holds.
      if (entry.Cmd == fcAdd || entry.Cmd == fcRename) file = entry.uf;
    }
    if (file.empty()) continue;
    list.push_back(json::array{json::string(file), json::string(date), row.fileType, row.revision, row.sheetKind});
  }
  return list;
}

// Puts the kind of the current sheet into the title of gb_msds. In sheet mode it is worked out
// from the work table, so adding, editing and deleting a file call this again; in item mode it
// comes from the sheet bound in "bl".
void TItemForm::ShowSheetKind() {
  QGroupBox* box = GroupBox(QStringLiteral("gb_msds"));
  if (!box) return;
  TMSDSFiles files;
  if (isMSDS_) {
    LoadMSDSFilesFromTable(table_->Registry(), files);
  } else {
    const TEditorField* sheet = FieldOf("bl");
    const std::string value = sheet ? AllControls().GetObject(sheet->Control())->Value
                                    : JsonMemberText(data_->Records[0].Document, "bl");
    LoadMSDSFilesOfRow(table_->Registry(), files, TFilesTable::Skip, UTF8ToInt64Def(StripBrackets(TrimUTF8(value)), 0));
  }
  if (files.empty()) return;
  int kind = CurrentMSDSType(files);
  // Kind 2 shares the caption of kind 3.
  if (kind == 2) kind = 3;
  const QStringList captions = JSONToStringList(TranslatorFieldText(&table_->Registry(), "cmb_typmsds", "v"));
  if (kind >= 0 && kind < captions.size()) box->setTitle(QStringLiteral("  ") + captions[kind] + QStringLiteral("  "));
}

void TItemForm::ShowSheetFile() {
  // Without a selection the first row is taken, which is the newest file after the sort in
  // RefreshSubList.
  const std::int64_t id = SubListSelectedId() > 0 ? SubListSelectedId() : [this] {
    return subList_ && subList_->topLevelItemCount() > 0
               ? subList_->topLevelItem(0)->data(0, Qt::UserRole).toLongLong()
               : std::int64_t{-1};
  }();
  if (id <= 0) return;
  // A new record and a row with a queue entry are refused with a message, because their files may
  // not be uploaded yet.
  if (recordId_ == -1 || IndexOfUploadID(sheetUploads_, id) >= 0) {
    ETolvaException e(TError::err_show_edited_msds);
    e.ShowError();
    return;
  }
  // Records with an ID below 2000000 are looked up under "tolva", others under the customer's
  // code: 1500 belongs to the first group, 2000001 to the second.
  const std::string owner = recordId_ < 2000000 ? "tolva" : table_->State().CustomerCode;
  ShowVtFile(this, ldMSDSI, {}, owner, static_cast<std::uint8_t>(ldMSDSI), recordId_, id);
}

QTreeWidget* TItemForm::SubList() const { return subList_; }
