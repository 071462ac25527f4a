// The product editor's composition: 12 rows of components per page, picking
// and removing substances, the summed concentration caption and the HTML
// overview of every component with its hazards.
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QUrl>
#include <cmath>

#include "foundation/html_text.h"
#include "foundation/json_arrays.h"
#include "foundation/text_editing.h"
#include "foundation/json_writing.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "records/item_info.h"
#include "records/row_fields.h"
#include "screens/products/item_form.h"
#include "screens/products/item_layout.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/columns_info.h"
#include "store/json_data.h"
#include "store/result_table.h"
#include "ui/control_registry.h"
#include "ui/dialogs/modal_run.h"
#include "ui/form_ptr.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/html_viewer.h"
#include "ui/controls/office_controls.h"
#include "ui/editor/edit_setup.h"
#include "ui/lists/lookup_list.h"
#include "ui/theme/picture_store.h"
#include "ui/window_services.h"

namespace {

// The row edits from the left: EC, index, CAS, registration number, concentration.
constexpr const char* kComponentEditNames[kComponentColumns] = {"edt_ein", "edt_index", "edt_cas", "edt_reg_no",
                                                                "edt_hm"};
// Their captions come from the substance list's columns; the concentration's from its own row.
constexpr const char* kComponentColumnFields[kComponentColumns] = {"e", "i", "c", "r", nullptr};
constexpr const char* kComponentColumnFallback[kComponentColumns] = {"ES", "Index", "CAS", "Registrační číslo",
                                                                     "Koncentrace %"};
constexpr int kComponentColumnUnits[kComponentColumns] = {6, 6, 6, 10, 8};

constexpr const char* kOverviewHead =
    "<!DOCTYPE html><html><head> <meta charset=\"UTF-8\"><style>.shadowcolor{color:#2a526d;font-size:11px}"
    ".blackcolor{color:#12374f;font-size:13px}.bfs{font-size:22px;color:#2a526d}.bfl{font-size:28px}"
    ".tdtop{vertical-align: top;}.tdbottom{vertical-align: bottom;} .border{border-bottom: 1px solid #2a526d;}"
    "</style></head><body style=\"font-family:calibri;\">";

// A concentration text reads as one value or a range "a-b", both ends from 0 to 100.
bool ConcentrationTextValid(const QString& text) {
  // Empty text passes. The search for the dash starts at the second character, so "-5" is read as
  // one negative number and refused, while "5,5-10" splits into 5.5 and 10. "5-" fails because its
  // second end is empty.
  const QString t = text.trimmed();
  if (t.isEmpty()) return true;
  const int dash = t.indexOf('-', 1);
  const QStringList ends = dash < 0 ? QStringList{t} : QStringList{t.left(dash), t.mid(dash + 1)};
  for (QString end : ends) {
    end = end.trimmed().replace(',', '.');
    bool ok = false;
    const double v = end.toDouble(&ok);  // QString::toDouble reads the C locale
    if (!ok || v < 0 || v > 100) return false;
  }
  return true;
}

}  // namespace

void TItemForm::BuildComposition(QGroupBox* box) {
  // The cast is unchecked, so the caller must pass a box that already has a grid layout. Grid row
  // 0 takes the page tabs, row 1 the captions, the next twelve the components and the last the
  // overview; column 0 holds the row buttons.
  auto* grid = static_cast<QGridLayout*>(box->layout());
  pageTabs_ = new TOfficeTabSet(box);
  pageTabs_->setObjectName(QStringLiteral("TabSetItems"));
  pageTabs_->setDrawBase(false);
  pageTabs_->setExpanding(false);
  // The first tab goes in before the signal is connected: adding it makes it current, which would
  // otherwise call ComponentPageChanged while no component cells exist yet.
  pageTabs_->addTab(QStringLiteral("1 - %1").arg(kComponentRows));
  grid->addWidget(pageTabs_, 0, 0, 1, kComponentColumns);
  connect(pageTabs_, &QTabBar::currentChanged, this, [this](int page) { ComponentPageChanged(page); });
  BuildComponentHeaders(box);
  // Kept before a sum is written into the header, because SetHmLabelCaption builds each new
  // caption from this plain text.
  hmEmptyText_ = componentHeaders_[kComponentColumns - 1]->text();
  for (int r = 0; r < kComponentRows; ++r) {
    TComponentRow& row = componentRows_[static_cast<std::size_t>(r)];
    const QString number = QString::number(r + 1);
    row.button = new QPushButton(box);
    row.button->setObjectName(QStringLiteral("btn_text") + number);
    row.button->setFocusPolicy(Qt::NoFocus);
    row.button->setFlat(true);
    grid->addWidget(row.button, r + 2, 0);
    connect(row.button, &QPushButton::clicked, this, [this, r] { OpenComponentSubstance(r + 1); });
    for (int c = 0; c < kComponentColumns; ++c) {
      row.cells[static_cast<std::size_t>(c)] = BuildComponentCell(box, r, c);
      grid->addWidget(row.cells[static_cast<std::size_t>(c)], r + 2, c + 1);
    }
  }
  // The columns keep their designed proportions; the box's width sets their gap.
  for (int c = 1; c <= kComponentColumns; ++c)
    grid->setColumnStretch(c, kCompositionDesignWidths[static_cast<std::size_t>(c - 1)]);
  grid->setHorizontalSpacing(kCompositionDesignGap);
  compositionBox_ = box;
  box->installEventFilter(this);
  overview_ = new THTMLViewer(box);
  overview_->setObjectName(QStringLiteral("html_sl"));
  overview_->setMinimumHeight(8 * fontMetrics().height());
  grid->addWidget(overview_, kComponentRows + 2, 0, 1, kComponentColumns + 1);
  // OverviewHtml writes a component's ID as the link's address, so a click leads to its name menu;
  // a link that is not a number is ignored.
  connect(overview_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
    bool ok = false;
    const std::int64_t id = link.toString().toLongLong(&ok);
    if (ok) ShowNameVariants(id);
  });
}

// The column captions over the component rows: the substance table's, else the built-in ones.
void TItemForm::BuildComponentHeaders(QGroupBox* box) {
  // Captions are looked up in the substance table's columns by field name. A null field marks the
  // concentration column, whose caption comes from the form's own texts. Whatever is still empty
  // after that gets the fallback, so a missing table still leaves labelled columns.
  auto* grid = static_cast<QGridLayout*>(box->layout());
  TBasicData* eccs = table_->Registry().GetObject(ldEccs);
  const TColumnsInfo eccsColumns = eccs ? eccs->ColumnsInfo() : TColumnsInfo{};
  for (int c = 0; c < kComponentColumns; ++c) {
    QString caption;
    if (kComponentColumnFields[c])
      for (const TColumnInfo& col : eccsColumns)
        if (col.FieldName == kComponentColumnFields[c]) caption = UTF8ToStr(col.Caption).simplified();
    if (!kComponentColumnFields[c]) caption = Text("lbl_hm", "");
    if (caption.isEmpty()) caption = QString::fromUtf8(kComponentColumnFallback[c]);
    auto* header = new QLabel(caption, box);
    header->setObjectName(QStringLiteral("lbl_") + QLatin1String(kComponentEditNames[c]) + QStringLiteral("1"));
    componentHeaders_[c] = header;
    grid->addWidget(header, 1, c + 1);
  }
}

// The input of column c in component row r (from 0): the substance picker, read-only cells, the concentration.
TEditBtn* TItemForm::BuildComponentCell(QGroupBox* box, int r, int c) {
  const QString number = QString::number(r + 1);
  auto* edit = new TEditBtn(box);
  edit->setObjectName(QLatin1String(kComponentEditNames[c]) + number);
  // eventFilter reads this number to tell which row a key was pressed in; it counts from 1.
  edit->Edit()->setProperty("componentRow", r + 1);
  edit->setMinimumWidth(kComponentColumnUnits[c] * Unit());
  // The entry of column 0 is the row's identity: its ID is the substance shown, 0 for an empty
  // row, and saving, removing and replacing look there and not at the texts.
  TControlData* entry = AllControls().GetObject(edit);
  entry->Form = this;
  if (c == 0) {
    SetupEditBtn(edit, ekPick, 0);
    entry->LookupTable = ldEccs;
    entry->FieldName = "ein";
    connect(edit, &TEditBtn::ButtonClicked, this, [this, r] { SelectComponent(r + 1); });
  } else if (c == kComponentColumns - 1) {
    SetupEditBtn(edit, ekRange, 15);
    // textEdited fires for typing but not for setText, so filling a row from the list does not
    // mark the product as changed.
    connect(edit->Edit(), &QLineEdit::textEdited, this, [this, edit] {
      if (loading_ || tabChanging_) return;
      SetHmLabelCaption();
      SetModified(true);
      MarkModified(edit, true);
    });
  } else {
    SetupEditBtn(edit, ekReadOnly, 0);
  }
  edit->Edit()->installEventFilter(this);
  return edit;
}

TEditBtn* TItemForm::ComponentEdit(int column, int row) const {
  // Columns count from 0 but rows from 1; a position outside the page gives null.
  if (column < 0 || column >= kComponentColumns || row < 1 || row > kComponentRows) return nullptr;
  return componentRows_[static_cast<std::size_t>(row - 1)].cells[static_cast<std::size_t>(column)];
}

QPushButton* TItemForm::ComponentButton(int row) const {
  return row >= 1 && row <= kComponentRows ? componentRows_[static_cast<std::size_t>(row - 1)].button : nullptr;
}

QString TItemForm::HmCaption() const { return componentHeaders_[kComponentColumns - 1]->text(); }

int TItemForm::CurrentComponentPage() const { return pageTabs_ ? std::max(0, pageTabs_->currentIndex()) : 0; }

// One page per 12 listed components and one more, so a full page always has an empty one after it.
int TItemForm::CompositionPageCount() const {
  // Entries without an ID are not counted. 11 components give 11 / 12 + 1 = 1 page, 12 give 2 and
  // 24 give 3.
  const auto listed = std::count_if(components_.begin(), components_.end(),
                                    [](const TItemInfoRecord& c) { return c.ID > 0; });
  return static_cast<int>(listed) / kComponentRows + 1;
}

void TItemForm::LoadComponents() {
  // The list is rebuilt from the "items" member of the first record's document, so data_ must hold
  // a record. A load error is logged, and the page is still set up with whatever the list then
  // holds.
  components_.clear();
  try {
    LoadItemInfoRecords(table_->Registry(), components_, JsonMemberText(data_->Records[0].Document, "items"), 3,
                        TDuplicates::Keep, table_->State().GetLanguage());
  } catch (ETolvaException& e) {
    e.LogError();
  }
  RebuildPageTabs(true);
  SetHmLabelCaption();
}

void TItemForm::RebuildPageTabs(bool toFirst) {
  const int needed = CompositionPageCount();
  // The earlier value is put back at the end instead of false, so a caller that had already
  // blocked page changes keeps them blocked.
  const bool wasChanging = tabChanging_;
  // Adding and removing tabs can change the current one; without the flag such a step would save
  // and reload rows through ComponentPageChanged.
  tabChanging_ = true;
  const bool changed = pageTabs_->count() != needed;
  while (pageTabs_->count() > needed) pageTabs_->removeTab(pageTabs_->count() - 1);
  while (pageTabs_->count() < needed) {
    const int p = pageTabs_->count();
    pageTabs_->addTab(QStringLiteral("%1 - %2").arg(p * kComponentRows + 1).arg((p + 1) * kComponentRows));
  }
  if (toFirst || changed) pageTabs_->setCurrentIndex(toFirst ? 0 : std::min(CurrentComponentPage(), needed - 1));
  tabChanging_ = wasChanging;
  // The page signal was blocked above, so the rows are loaded here, also when the number of tabs
  // stayed the same; RemoveComponent relies on that to refresh them.
  LoadItems(CurrentComponentPage());
}

void TItemForm::ComponentPageChanged(int page) {
  if (tabChanging_ || page < 0) return;
  // The cells still show the old page here, so their concentrations must be stored before
  // LoadItems overwrites them.
  SaveItems(-1, shownPage_);
  LoadItems(page);
}

void TItemForm::LoadItems(int page) {
  if (page < 0) return;
  shownPage_ = page;
  setUpdatesEnabled(false);
  // On page 1, row 3 shows index 1 * 12 + 3 - 1 = 14, the fifteenth entry. Repainting is off
  // meanwhile, so the page changes in one go.
  for (int r = 1; r <= kComponentRows; ++r) ShowComponentRow(r, page * kComponentRows + r - 1);
  setUpdatesEnabled(true);
  LoadHTMLText(page * kComponentRows);
}

void TItemForm::ShowComponentRow(int row, int index) {
  // An index past the list or an entry without an ID leaves c null, which blanks the cells, sets
  // the row's ID to 0 and disables its button.
  TComponentRow& w = componentRows_[static_cast<std::size_t>(row - 1)];
  const TItemInfoRecord* c = index >= 0 && index < static_cast<int>(components_.size()) &&
                                     components_[static_cast<std::size_t>(index)].ID > 0
                                 ? &components_[static_cast<std::size_t>(index)]
                                 : nullptr;
  TControlData* entry = AllControls().GetObject(w.cells[0]);
  // The value has the form of a picker's answer, a list such as "[57]", so SelectComponent can
  // compare the two and notice an unchanged choice.
  entry->Value = c ? "[" + std::to_string(c->ID) + "]" : std::string();
  entry->ID = c ? c->ID : 0;
  w.cells[0]->setText(c ? UTF8ToStr(c->EC) : QString());
  w.cells[1]->setText(c ? UTF8ToStr(c->IndexNo) : QString());
  w.cells[2]->setText(c ? UTF8ToStr(c->CAS) : QString());
  w.cells[3]->setText(c ? UTF8ToStr(c->RegNo) : QString());
  w.cells[4]->setText(c ? ItemConcentrationText(table_->Registry(), *c, TConcentrationForm::Range, -1) : QString());
  std::string marks = c ? ItemDataMarks(components_, index) : std::string();
  if (c && marks.empty()) marks = "DNGE";
  w.button->setIcon(c ? PictureIcon(QString::fromStdString(marks)) : QIcon());
  w.button->setText(QStringLiteral("  ") + QString::number(index + 1));
  const QString hint = c ? ItemHazardHTML(table_->Registry(), components_, index, TRowNumber::With) : QString();
  w.button->setToolTip(hint);
  w.button->setEnabled(c != nullptr);
}

// Writes the shown rows (or the one row) back: each listed substance takes its row's concentration.
void TItemForm::SaveItems(int row, int page) {
  if (!pageTabs_) return;
  if (page < 0) page = shownPage_;
  for (int r = 1; r <= kComponentRows; ++r) {
    if (row > 0 && r != row) continue;
    const TComponentRow& w = componentRows_[static_cast<std::size_t>(r - 1)];
    const TControlData* entry = AllControls().GetObject(w.cells[0]);
    if (entry->ID <= 0) continue;
    const QString hm = w.cells[4]->text().trimmed();
    if (!ConcentrationTextValid(hm)) continue;  // the save refuses it with its row
    // The record is found by ID and not by the row's place, so writing back does not depend on
    // which page is shown.
    const int at = IndexOfItemInfo(components_, entry->ID);
    if (at < 0) continue;
    ParseConcentration(hm.toStdString(), components_[static_cast<std::size_t>(at)].Lower,
                       components_[static_cast<std::size_t>(at)].Upper);
  }
}

void TItemForm::SetHmLabelCaption() {
  // Typed text is stored first so that the sums include it. Text that does not read as a
  // concentration is skipped there, so after typing 15 and then a further 0 the sum still counts
  // 15.
  SaveItems(-1, -1);
  double low = 0, high = 0;
  for (const TItemInfoRecord& c : components_) {
    if (c.ID <= 0) continue;
    low += c.Lower;
    high += c.Upper;
  }
  // Rounded halves to even, as the default rounding mode does.
  low = std::nearbyint(low);
  high = std::nearbyint(high);
  QString caption = hmEmptyText_;
  // Rounded sums of 30 and 46 turn "Koncentrace %" into "Koncentrace 30-46 %": the sum takes the
  // place of the percent sign. Sums of 10.2 and 10.4 both round to 10 and show as "10 %". When
  // both round to 0, the plain caption stays.
  if (low != 0 || high != 0) {
    const QString sum = low == high ? QStringLiteral("%1 %").arg(high) : QStringLiteral("%1-%2 %").arg(low).arg(high);
    const int percent = caption.indexOf('%');
    caption = percent < 0 ? caption + QLatin1Char(' ') + sum : caption.left(percent) + sum + caption.mid(percent + 1);
  }
  componentHeaders_[kComponentColumns - 1]->setText(caption);
}

std::optional<int> TItemForm::FirstFreeComponentRow() const {
  // Searches the shown page alone; SelectComponent turns to the last page itself when this finds
  // nothing.
  for (int r = 1; r <= kComponentRows; ++r)
    if (AllControls().GetObject(componentRows_[static_cast<std::size_t>(r - 1)].cells[0])->ID <= 0) return r;
  return std::nullopt;
}

void TItemForm::SelectComponent(int row) {
  if (!canEdit_ || row < 1 || row > kComponentRows) return;
  TEditBtn* ec = ComponentEdit(0, row);
  TControlData* entry = AllControls().GetObject(ec);
  // A pick in an empty row goes to the first free row of the page: with rows 1 to 3 taken, a click
  // in row 7 fills row 4.
  if (entry->ID <= 0) {
    const std::optional<int> free = FirstFreeComponentRow();
    if (!free) return;
    row = *free;
    ec = ComponentEdit(0, row);
    ec->Edit()->setFocus();
    entry = AllControls().GetObject(ec);
  }
  // The lookup leaves its answer in the entry. The old value and text are put back before anything
  // is taken over, so a cancelled or unchanged choice leaves the row as it was and TakeComponent
  // starts from the old state.
  const std::string previous = entry->Value;
  const QString previousText = ec->text();
  entry->ResultCode = 0;
  OpenLookupList(ec);
  const std::string chosen = entry->Value;
  entry->Value = previous;
  ec->setText(previousText);
  if (chosen == previous || chosen.empty()) return;
  // Several ticked substances: the first takes the row, each further one the next free row.
  TIDArray ids;
  JSONToIDArray(ids, chosen);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) {
      std::optional<int> free = FirstFreeComponentRow();
      if (!free) {
        // This page is full: the last page has room.
        pageTabs_->setCurrentIndex(pageTabs_->count() - 1);
        free = FirstFreeComponentRow();
      }
      if (!free) return;
      row = *free;
    }
    TakeComponent(row, ids[i]);
  }
}

bool TItemForm::TakeComponent(int row, std::int64_t substanceId) {
  // Replaces the row's component, or adds one when the row's entry has no ID. False means that the
  // row or ID is out of range, the substance is already listed, or loading its record gave no
  // position.
  if (row < 1 || row > kComponentRows || substanceId <= 0) return false;
  TAllData& registry = table_->Registry();
  TEditBtn* ec = ComponentEdit(0, row);
  TControlData* entry = AllControls().GetObject(ec);
  const std::int64_t previousId = entry->ID;
  if (IndexOfItemInfo(components_, substanceId) >= 0) {
    // Already a component: say which, and the row stays as it was.
    std::string e, c, i;
    if (TBasicData* eccs = registry.GetObject(ldEccs)) {
      e = RowTextField(*eccs, substanceId, "e").value_or(std::string());
      c = RowTextField(*eccs, substanceId, "c").value_or(std::string());
      i = RowTextField(*eccs, substanceId, "i").value_or(std::string());
    }
    ETolvaException err(TError::Err_Unique_Value, {"ES: " + e + "\r\nCAS: " + c + "\r\nIndex: " + i});
    err.ShowError();
    ShowComponentRow(row, CurrentComponentPage() * kComponentRows + row - 1);
    return false;
  }
  SaveItems(-1, -1);
  // A replaced component takes its exposure limits along.
  std::optional<std::string> previousCas;
  // The CAS is copied now, because the load below puts the new substance in the place of this
  // record.
  if (const int was = IndexOfItemInfo(components_, previousId); previousId > 0 && was >= 0)
    previousCas = components_[static_cast<std::size_t>(was)].CAS;
  // A replacement inherits the concentration in the row, for instance "5-10"; a new component
  // starts at 0.
  const std::string concentration = previousId > 0 ? ComponentEdit(4, row)->text().trimmed().toStdString() : "0";
  const int index = CurrentComponentPage() * kComponentRows + row - 1;
  // A replacement names its record by the old ID and passes -1 for the position; an addition
  // passes an empty ID and the position worked out above.
  const int at = LoadItemInfoRecord(registry, components_, previousId > 0 ? std::to_string(previousId) : "",
                                    std::to_string(substanceId), registry.State().GetLanguage(),
                                    previousId > 0 ? -1 : index, -1, concentration);
  if (at < 0) return false;
  if (previousCas) ComponentLimitsChanged(*previousCas, TComponentChange::Removed);
  ComponentLimitsChanged(components_[static_cast<std::size_t>(at)].CAS, TComponentChange::Added);
  ShowComponentRow(row, at);
  SetHmLabelCaption();
  for (int c = 0; c < 3; ++c) MarkModified(ComponentEdit(c, row), true);
  SetModified(true);
  // The twelfth component raises the page count from 1 to 2, which adds the empty page.
  if (pageTabs_->count() != CompositionPageCount()) RebuildPageTabs(false);
  // Comes after the tabs are rebuilt, because that reloads the page and would move the overview
  // back to its first component.
  LoadHTMLText(at);
  return true;
}

void TItemForm::RemoveComponent(int row) {
  if (!canEdit_ || row < 1 || row > kComponentRows) return;
  const std::int64_t id = AllControls().GetObject(ComponentEdit(0, row))->ID;
  if (id <= 0 || IndexOfItemInfo(components_, id) < 0) return;
  SaveItems(-1, -1);
  // Copied before the deletion, since the limits are updated by CAS once the record is gone.
  const std::string cas = components_[static_cast<std::size_t>(IndexOfItemInfo(components_, id))].CAS;
  if (!DeleteItemInfo(components_, id)) return;
  ComponentLimitsChanged(cas, TComponentChange::Removed);
  SetModified(true);
  RebuildPageTabs(false);
  SetHmLabelCaption();
}

void TItemForm::OpenComponentSubstance(int row) {
  const std::int64_t id = AllControls().GetObject(ComponentEdit(0, row))->ID;
  TBasicData* eccs = table_->Registry().GetObject(ldEccs);
  if (id <= 0 || !eccs) return;
  TRecordEditorCall call;
  call.owner = this;
  call.table = eccs;
  call.schema = eccs->GetSchemaOfID(id);
  call.id = id;
  call.command = "btn_edt";
  if (!WindowServices().EditRecord(call)) return;
  // The substance may have changed its numbers or names.
  const int at = IndexOfItemInfo(components_, id);
  if (at < 0) return;
  // The concentration belongs to the product and not to the substance, so it is read from the row
  // and passed through the reload, where the same ID stands for both the old and the new record.
  const std::string concentration = ComponentEdit(4, row)->text().trimmed().toStdString();
  LoadItemInfoRecord(table_->Registry(), components_, std::to_string(id), std::to_string(id),
                     table_->State().GetLanguage(), -1, -1, concentration);
  LoadItems(CurrentComponentPage());
}

QString TItemForm::OverviewHtml(int anchored) const {
  // An index that names no component gives an empty text, which LoadHTMLText takes as the sign to
  // clear the view.
  if (anchored < 0 || anchored >= static_cast<int>(components_.size()) ||
      components_[static_cast<std::size_t>(anchored)].ID <= 0)
    return {};
  QStringList rows;
  int number = 0;
  for (std::size_t i = 0; i < components_.size(); ++i) {
    const TItemInfoRecord& c = components_[i];
    const QString name = ItemName(c);
    if (c.ID <= 0 || name.isEmpty()) continue;
    ++number;
    const bool anchor = static_cast<int>(i) == anchored;
    const QString id = QString::number(c.ID);
    QString cell = anchor ? QStringLiteral("<a id=\"ANCHOR\"></a><b class =\"bfl\"><a href=\"%1\">%2</a></b>")
                          : QStringLiteral("<b class =\"bfs\"><a href=\"%1\">%2</a></b>");
    cell = cell.arg(id).arg(number) + QStringLiteral("&nbsp;");
    QString text = QStringLiteral("<div class =\"%1\">").arg(anchor ? "blackcolor" : "shadowcolor") + HTMLEscape(name);
    const QString hazard = ItemHazardHTML(table_->Registry(), components_, static_cast<int>(i), TRowNumber::Without);
    if (!hazard.isEmpty()) text += QStringLiteral("<br>") + hazard;
    text += QStringLiteral("</div>");
    // Each component adds two entries, number cell and text, so the component at place k sits at
    // 2k and 2k + 1 and the loop below steps by 2.
    rows << cell << text;
  }
  QStringList lines;
  for (int r = 0; r < rows.size(); r += 2) {
    const bool last = r + 2 >= rows.size();
    // All three values are filled in by one call, so a sequence such as "%2" inside a substance
    // name is not taken for a placeholder. The last row gets no dividing line.
    lines << QStringLiteral("<tr><td class =\"tdtop\">%1</td><td class =\"tdbottom%2\">%3</td></tr>")
                 .arg(rows[r], last ? QString() : QStringLiteral(" border"), rows[r + 1]);
  }
  return QString::fromUtf8(kOverviewHead) +
         QStringLiteral("<table cellspacing=\"0\" cellpadding=\"3\" border=\"0\" style=\"width:100%;\">") +
         lines.join(QStringLiteral("\r\n")) + QStringLiteral("</table></body></html>");
}

void TItemForm::LoadHTMLText(int anchored) {
  if (!overview_) return;
  const QString page = OverviewHtml(anchored);
  if (page.isEmpty()) {
    overview_->clear();
    shownComponent_ = -1;
    return;
  }
  overview_->setHtml(page);
  // The anchor exists once the page is set, so the scroll has to follow setHtml.
  overview_->scrollToAnchor(QStringLiteral("ANCHOR"));
  shownComponent_ = anchored;
}

void TItemForm::ShowNameVariants(std::int64_t id) {
  const int at = IndexOfItemInfo(components_, id);
  if (at < 0) return;
  const TItemInfoRecord& c = components_[static_cast<std::size_t>(at)];
  // A handle, not the stack: should this window go while the menu is open, the handle frees the menu.
  TFormPtr<QMenu> menu(new QMenu(this));
  menu->setObjectName(QStringLiteral("textPopup"));
  // Variants 0 to 2 are the entries of Names, 3 is InfoName. Empty ones are left out, so an action
  // carries its variant number as data: with variant 1 empty, the second action can still stand
  // for 2.
  for (int v = 0; v < 4; ++v) {
    const std::string& name = v < 3 ? c.Names[static_cast<std::size_t>(v)] : c.InfoName;
    if (name.empty()) continue;
    QAction* action = menu->addAction(UTF8ToStr(name));
    action->setCheckable(true);
    action->setChecked(c.NameKind == v);
    action->setData(v);
  }
  if (menu->isEmpty()) return;
  const TMenuAnswer answer = RunModal(*menu, QCursor::pos(), this);
  // Without edit rights the menu still lists the names, but a choice has no effect. The ID is
  // passed on and looked up again, so a list changed while the menu was open does not leave a
  // stale index.
  if (answer.chosen && canEdit_) ChooseNameVariant(id, answer.chosen->data().toInt());
}

void TItemForm::ChooseNameVariant(std::int64_t id, int variant) {
  const int at = IndexOfItemInfo(components_, id);
  if (at < 0 || variant < 0 || variant > 3) return;
  TItemInfoRecord& c = components_[static_cast<std::size_t>(at)];
  // Choosing the current variant again must not mark the product as changed.
  if (c.NameKind == variant) return;
  c.NameKind = variant;
  LoadHTMLText(at);
  SetModified(true);
}

// The first composition row whose concentration does not read as 0 to 100; 0 when all read.
int TItemForm::ConcentrationSumOver() {
  // Stores the typed values, then adds up the lower ends in list order and returns the zero-based
  // index of the component at which the total first exceeds 100 plus the tolerance, or -1 when it
  // stays within.
  SaveItems(-1, -1);
  double sum = 0;
  for (std::size_t i = 0; i < components_.size(); ++i) {
    if (components_[i].ID <= 0) continue;
    sum += components_[i].Lower;  // a range counts by its lower end, a value as it is
    // The tiny extra term absorbs binary rounding, so shares that meet the limit exactly on paper
    // are not reported.
    if (sum > 100 + kConcentrationSumTolerance + 1e-9) return static_cast<int>(i);
  }
  return -1;
}

QString TItemForm::ComponentLabel(int index) const {
  // Index 2 gives "3 (name)"; a component without a name is labelled by its CAS, and an index
  // outside the list gives an empty text.
  if (index < 0 || index >= static_cast<int>(components_.size())) return {};
  const TItemInfoRecord& c = components_[static_cast<std::size_t>(index)];
  const QString name = ItemName(c);
  return QStringLiteral("%1 (%2)").arg(index + 1).arg(name.isEmpty() ? QString::fromStdString(c.CAS) : name);
}

void TItemForm::ShowComponentAt(int index) {
  // Index 14 lies on page 14 / 12 = 1. Changing the tab saves the old page and loads the new one
  // through ComponentPageChanged.
  const int page = index / kComponentRows;
  if (pageTabs_ && page != pageTabs_->currentIndex() && page < pageTabs_->count()) pageTabs_->setCurrentIndex(page);
}

int TItemForm::BadConcentrationRow() const {
  // Checks the shown page, whose texts are in the cells; rows without a component are passed over.
  // The result counts from 1, with 0 for none.
  for (int r = 1; r <= kComponentRows; ++r)
    if (AllControls().GetObject(ComponentEdit(0, r))->ID > 0 && !ConcentrationTextValid(ComponentEdit(4, r)->text()))
      return r;
  return 0;
}

bool TItemForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == compositionBox_) CompositionResized();
  if (event->type() == QEvent::KeyPress) {
    // Objects without the property give an invalid value, so their keys go on to the base class.
    const QVariant row = watched->property("componentRow");
    const int key = static_cast<QKeyEvent*>(event)->key();
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Backspace or Delete in a read-only cell of a row removes its component.
    if (row.isValid() && edit && edit->isReadOnly() && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
      RemoveComponent(row.toInt());
      return true;
    }
  }
  return TAdvToolBarFormPatched::eventFilter(watched, event);
}
