// The user report designer: building the groups, loading and saving the
// definition, the enable rules, and the run.
#include "reports/user_report_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <boost/json.hpp>

#include "foundation/files_folders.h"
#include "foundation/json_list_texts.h"
#include "foundation/list_column_texts.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "records/cell_texts.h"
#include "records/file_grid_rows.h"
#include "records/lookup_texts.h"
#include "reporting/preview.h"
#include "reporting/report_services.h"
#include "reporting/user_report_sources.h"
#include "reports/exporter.h"
#include "reports/user_report_data.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "store/result_table.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/glow_button.h"
#include "ui/editor/edit_setup.h"
#include "ui/grid/list_sums.h"
#include "ui/lists/lookup_list.h"
#include "ui/measure_helpers.h"
#include "ui/translation_rows.h"
#include "ui/widgets/html_check_list.h"

namespace {


QCheckBox* UserFormBox(QWidget* parent, const char* name, const QString& caption) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(QLatin1String(name));
  return box;
}

// The texts of a translator row's JSON list "v" in the data language.
std::vector<std::string> UserFormListTexts(TAllData& registry, const char* key) {
  // Callers treat an empty list as "not translated" and use their built-in texts.
  return JSONArrayToTexts(TranslatorFieldText(&registry, key, "v"));
}

}  // namespace

// Builds the whole dialog in a fixed order: the groups first, then LoadReport fills them, then a
// view is preselected for a new definition, and initializing_ is cleared last so that the filling
// does not count as editing. When the form may not show, or the definition cannot be loaded, it
// returns before any group exists.
TReportUserForm::TReportUserForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state,
                                 std::int64_t definitionId, bool editMode, TUserReportFiles files)
    : TReportForm(owner, client, registry, state, "btn_repuser", "report.xlsx", static_cast<std::uint8_t>(103)),
      definitionId_(definitionId), editMode_(editMode), files_(std::move(files)) {
  setObjectName(QStringLiteral("ReportUserForm"));
  if (!CanShow()) return;
  TBasicData* reports = registry_.GetObject(ldReport);
  if (!reports) {
    ETolvaException e(TError::Err_connection_server, {});
    e.LogError();
    e.ShowError();
    return;
  }
  definitionData_ = TJSONData::CreateFromTemplate(this, state_.CustomerCode, reports, definitionId_, TRecordLanguages::One, {});
  if (!definitionData_ || !definitionData_->Valid || definitionData_->RecordCount == 0) {
    definitionData_.reset();
    return;
  }
  BuildNameGroup();
  BuildGHSGroup();
  BuildCopyGroups();
  BuildOutputGroup();
  if (editMode_) {
    AddEditFoot();
  } else {
    // Run mode builds the filter groups too and only hides them. LoadReport fills the same
    // controls in both modes, and CreateFilters reads the stored filters back from them.
    gbName_->hide();
    gbGhs_->hide();
    ghsScroll_->hide();
    gbCopy_->hide();
    gbEccs_->hide();
  }
  // Without an open data file there is nothing to run over, so only the definition itself can be
  // edited.
  gbOutput_->setVisible(files_.activeItems != ldNone);
  LoadReport();
  if (definitionId_ == -1) PreselectView();
  // Has to follow LoadReport, which can set the flag through ContainClicked. A new definition
  // counts as changed from the start, so Ok asks for a name and stores it even when nothing was
  // touched; an existing one starts unchanged.
  modified_ = definitionId_ == -1;
  initializing_ = false;
  if (!editMode_) {
    // Run mode shows the output group alone: the dialog takes its size.
    layout()->activate();
    adjustSize();
  }
  WatchForHints();
}

// The designer's foot: Ok saves the definition (the exports below need a data file to run over).
void TReportUserForm::AddEditFoot() {
  auto* okRow = new QWidget(this);
  auto* okLayout = new QHBoxLayout(okRow);
  okLayout->setContentsMargins(0, 0, 0, 0);
  btnOk_ = new TTolvaGlowButton(Text("btn_ok", "&Ok"), okRow);
  btnOk_->setObjectName(QStringLiteral("btn_ok"));
  SetDefaultButton(btnOk_);
  okLayout->addStretch(1);
  okLayout->addWidget(btnOk_);
  AddGroup(okRow);
  // A refused name or a failed save leaves the dialog open with the user's entries.
  connect(btnOk_, &QPushButton::clicked, this, [this] {
    if (ConfirmSave()) EndModal(kModalOk);
  });
  // Here it drops the changes: the base's Zrušit, translated as such.
  if (auto* close = findChild<QPushButton*>(QStringLiteral("btn_close"))) {
    // From here on the button is found under "btn_cancel"; a search for "btn_close" no longer
    // finds it.
    close->setObjectName(QStringLiteral("btn_cancel"));
    close->setText(Text("btn_cancel", "Zrušit"));
  }
  // The preview needs a file to run over; the fast export is not offered here.
  if (auto* fast = findChild<QWidget*>(QStringLiteral("btn_exportfast"))) fast->hide();
  if (files_.activeItems == ldNone)
    if (auto* exportButton = findChild<QWidget*>(QStringLiteral("btn_export"))) exportButton->hide();
}

// Installs this form as event filter on the controls StatusHint knows. For a pick field both the
// whole control and its inner edit are watched, because the mouse and the focus may reach either.
// Needs all groups to have been built.
void TReportUserForm::WatchForHints() {
  for (TEditBtn* edit : {edtH_, edtP_, edtClass_, edtEin_, edtSvhc_, edtAou_, edtView_, edtSort_}) {
    edit->Edit()->installEventFilter(this);
    edit->installEventFilter(this);
  }
  for (std::size_t i = 0; i < pictogramBoxes_.size(); ++i) {
    pictogramBoxes_[i]->installEventFilter(this);
    // Without mouse tracking Qt reports moves only while a button is held. The events arrive at
    // the viewport, not at the list itself, so the filter goes there.
    pictogramLists_[i]->setMouseTracking(true);
    pictogramLists_[i]->viewport()->installEventFilter(this);
  }
}

// Gives the rich text for the status line: the control's caption in bold, then its value. Texts
// from data are escaped, since they may hold characters that HTML would read as markup. The
// position matters only for the pictogram lists. An empty result means there is no hint, and
// eventFilter then leaves the status line as it is.
QString TReportUserForm::StatusHint(QObject* control, const QPoint& viewportPos) const {
  auto bold = [](const QString& caption) { return QStringLiteral("<b>%1</b>: ").arg(caption.toHtmlEscaped()); };
  for (TEditBtn* edit : {edtH_, edtP_, edtClass_, edtEin_, edtSvhc_, edtAou_, edtView_, edtSort_})
    if (edit && (control == edit || control == edit->Edit()))
      return bold(edit->Button()->toolTip()) + edit->text().toHtmlEscaped();
  for (std::size_t i = 0; i < pictogramBoxes_.size(); ++i) {
    // Pictograms count from 1 in ghsItems_, while the arrays of boxes and lists count from 0.
    const int pictogram = static_cast<int>(i) + 1;
    if (control == pictogramBoxes_[i]) {
      // Row -1 is the entry of the pictogram itself, added at the end of the loop in
      // BuildGHSGroup, as opposed to one of its codes.
      const int own = ghsItems_.FindGHSItemByRow(pictogram, -1);
      return bold(pictogramBoxes_[i]->text()) +
             (own >= 0 ? QString::fromStdString(ghsItems_.At(own).Text).toHtmlEscaped() : QString());
    }
    if (pictogramLists_[i] && control == pictogramLists_[i]->viewport()) {
      const int row = pictogramLists_[i]->ItemAt(viewportPos);
      // Below the last entry: row -1 would find the pictogram's own entry.
      const int index = row < 0 ? -1 : ghsItems_.FindGHSItemByRow(pictogram, row);
      if (index < 0) return {};
      const auto& item = ghsItems_.At(index);
      return bold(pictogramBoxes_[i]->text()) + QString::fromStdString(item.Code + " " + item.Text).toHtmlEscaped();
    }
  }
  return {};
}

bool TReportUserForm::eventFilter(QObject* watched, QEvent* event) {
  QPoint at;
  switch (event->type()) {
    case QEvent::MouseMove:
      // Only a mouse move carries a position here; for focus and enter events the point stays at
      // 0, 0.
      at = static_cast<QMouseEvent*>(event)->position().toPoint();
      [[fallthrough]];
    case QEvent::FocusIn:
    case QEvent::Enter:
      // While an export is running, the status line is left alone and hints wait.
      if (auto* status = findChild<QLabel*>(QStringLiteral("StatusText")); status && !Exporter().Busy()) {
        const QString hint = StatusHint(watched, at);
        if (!hint.isEmpty()) status->setText(hint);
      }
      break;
    default:
      break;
  }
  // The event is passed on after the hint is set, so the watched control still gets its normal
  // handling.
  return TReportForm::eventFilter(watched, event);
}

TReportUserForm::~TReportUserForm() = default;

void TReportUserForm::BuildNameGroup() {
  gbName_ = new QGroupBox(this);
  gbName_->setObjectName(QStringLiteral("gb_name"));
  auto* form = new QFormLayout(gbName_);
  edtN_ = new QLineEdit(gbName_);
  edtN_->setObjectName(QStringLiteral("edt_n"));
  nameCaption_ = Text("edt_n", "Název");
  form->addRow(nameCaption_, edtN_);
  // textEdited fires only when the user types, so the name set by LoadReport does not count as a
  // change. The title below uses textChanged, which also fires for setText, so it follows the
  // loaded name too.
  connect(edtN_, &QLineEdit::textEdited, this, [this] { Changed(); });
  // The caption names the report being edited or run.
  connect(edtN_, &QLineEdit::textChanged, this, [this] {
    if (auto* top = findChild<QLabel*>(QStringLiteral("PanelTop")))
      top->setText((ReportCaption() + QLatin1Char(' ') + edtN_->text().trimmed()).trimmed());
  });
  AddGroup(gbName_);
}

// Makes a box and a code list for each pictogram and registers every code in ghsItems_, which
// holds the ticks that the definition and the filters are made from. Also creates filters_, into
// which BuildCopyGroups later puts its groups, so this has to run first.
void TReportUserForm::BuildGHSGroup() {
  gbGhs_ = new QGroupBox(Text("gb_ghs", "Piktogramy"), this);
  gbGhs_->setObjectName(QStringLiteral("gb_ghs"));
  auto* grid = new QGridLayout(gbGhs_);
  for (int i = 1; i <= reporting::kUserReportPictograms; ++i) {
    // A single zero is put in front, so the code is right for one-digit numbers: 3 gives "GHS03".
    const std::string code = "GHS0" + std::to_string(i);
    const std::vector<TStatementText> rows = StatementRowsOfType(registry_, code);
    auto* box = UserFormBox(gbGhs_, ("chck_" + code).c_str(), QStringLiteral("GHS %1").arg(i, 2, 10, QLatin1Char('0')));
    box->setToolTip(QStringLiteral("GHS"));
    auto* list = new THTMLCheckList(gbGhs_);
    list->setObjectName(QString::fromStdString("list_" + code));
    list->setToolTip(QStringLiteral("GHS"));
    list->setMinimumHeight(list->fontMetrics().height() * 4);
    for (std::size_t n = 0; n < rows.size(); ++n) {
      // The position n is the row in the list as well as in ghsItems_. FindGHSItemByRow relies on
      // the two staying equal, so list entries must not be reordered or left out on one side only.
      ghsItems_.AddGHSItem(rows[n].code, code, static_cast<int>(n), i, rows[n].text);
      list->AddItem(QString::fromStdString(rows[n].code).toHtmlEscaped());
    }
    pictogramBoxes_[static_cast<std::size_t>(i - 1)] = box;
    pictogramLists_[static_cast<std::size_t>(i - 1)] = list;
    // Three pictograms share a line, each with its box above its list. Pictogram 5 gets row (4 /
    // 3) * 2 = 2 and column 1, with its list in row 3.
    const int row = ((i - 1) / 3) * 2;
    const int column = (i - 1) % 3;
    grid->addWidget(box, row, column);
    grid->addWidget(list, row + 1, column);
    // clicked is not emitted by setChecked. This lets PictogramListClicked set the box without
    // PictogramBoxClicked ticking or clearing the whole list in return.
    connect(box, &QCheckBox::clicked, this, [this, i] { PictogramBoxClicked(i); });
    connect(list, &THTMLCheckList::CheckClicked, this, [this, i](int r) { PictogramListClicked(i, r); });
  }
  // The pictograms' own entries, for the filter's codes and texts.
  const std::vector<TStatementText> own = StatementRowsOfType(registry_, "GHS");
  for (int j = 1; j <= reporting::kUserReportPictograms; ++j) {
    const std::string code = "GHS0" + std::to_string(j);
    std::string text;
    for (const TStatementText& row : own)
      if (row.code == code) text = row.text;
    // Row -1 marks the pictogram's own entry. It is added even when no text was found for it, in
    // which case the text is empty.
    ghsItems_.AddGHSItem(code, code, -1, j, text);
  }
  combination3_ = UserFormBox(gbGhs_, "chck_combination3", Text("chck_combination3", "Pouze tuto kombinaci"));
  contain3_ = UserFormBox(gbGhs_, "chck_contain3", Text("chck_contain3", "Bez piktogramu GHS"));
  grid->addWidget(combination3_, 6, 0);
  grid->addWidget(contain3_, 6, 1, 1, 2);
  connect(combination3_, &QCheckBox::clicked, this, [this] { Changed(); });
  connect(contain3_, &QCheckBox::clicked, this, [this] { ContainClicked(contain3_); });
  // The filter groups scroll when the designer would not fit the screen; the
  // name, the output and the Ok row stay in view.
  filters_ = new QWidget(this);
  filters_->setObjectName(QStringLiteral("pn_filters"));
  auto* filters = new QVBoxLayout(filters_);
  filters->setContentsMargins(0, 0, 0, 0);
  filters->addWidget(gbGhs_);
  ghsScroll_ = new QScrollArea(this);
  ghsScroll_->setObjectName(QStringLiteral("scr_ghs"));
  ghsScroll_->setFrameShape(QFrame::NoFrame);
  ghsScroll_->setWidgetResizable(true);
  ghsScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area takes ownership of filters_. Groups added to its layout later scroll along
  // with it.
  ghsScroll_->setWidget(filters_);
  AddGroup(ghsScroll_);
}

void TReportUserForm::showEvent(QShowEvent* event) {
  TReportForm::showEvent(event);
  // The fitting waits until the base has handled the show event, and is repeated on every show, so
  // a change of screen in between is taken into account.
  if (QScreen* where = screen()) FitIntoArea(where->availableGeometry());
}

// Gives the filter area as much height as the screen leaves after the frame and the other groups,
// then sizes and places the window inside the area. In run mode the scroll area is hidden and the
// size set by the constructor stays.
void TReportUserForm::FitIntoArea(const QRect& area) {
  if (!ghsScroll_ || ghsScroll_->isHidden()) return;
  const int frame = std::max(0, frameGeometry().height() - height());
  const int frameWidth = std::max(0, frameGeometry().width() - width());
  const int whole = filters_->sizeHint().height();
  // The minimum set by an earlier call is dropped and the layout renewed before measuring;
  // otherwise the old height could count into the size of the rest.
  ghsScroll_->setMinimumHeight(0);
  layout()->activate();
  const int others = layout()->sizeHint().height() - ghsScroll_->sizeHint().height();
  // On a low screen the filters keep a few lines in view and scroll.
  const int least = std::min(whole, fontMetrics().height() * 3);
  // With an area of 700, a frame of 30, other groups of 300 and filters of 500, the filters get
  // 700 - 30 - 300 = 370 and scroll.
  const int shown = std::clamp(area.height() - frame - others, least, whole);
  // The horizontal bar is switched off, so the width of the vertical one is added; without it the
  // bar would take its room from the fields.
  ghsScroll_->setMinimumSize(filters_->sizeHint().width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent), shown);
  layout()->activate();
  const QSize size = sizeHint().expandedTo(minimumSizeHint()).boundedTo(area.size() - QSize(frameWidth, frame));
  resize(size);
  // Whole inside the area, frame included, as near the placement Qt chose as that allows.
  QRect placed(frameGeometry().topLeft(), QSize(size.width() + frameWidth, size.height() + frame));
  // QRect::right() is left + width - 1, hence the + 1: in an area from 0 to 999 a window of 400
  // may start at 600 at most. The inner std::max keeps the upper bound from falling below the
  // lower one when the window is wider than the area.
  placed.moveLeft(std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() - placed.width() + 1)));
  placed.moveTop(std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() - placed.height() + 1)));
  move(placed.topLeft());
}

// The name serves both as object name and as translation key, and the fallback is the label when
// there is no translation. What the field holds is in its control entry: Value keeps the chosen
// ids, while the edit shows their texts. A change marks the definition as modified, unless the
// caller sets another handler, as ConnectOutputGroup does for the view and the workplaces.
TEditBtn* TReportUserForm::AddPickField(QWidget* group, const char* name, const char* fallback, LoadData table,
                                        const std::string& lookupKey) {
  auto* edit = new TEditBtn(group);
  edit->setObjectName(QLatin1String(name));
  edit->SetLabelText(Text(name, fallback));
  // A read-only pick field: its button opens the list.
  SetupEditBtn(edit, ekPick, 0);
  edit->Button()->setToolTip(edit->LabelText());
  TControlData* entry = AllControls().GetObject(edit);
  entry->SetLookupTable(table);
  entry->LookupKey = lookupKey;
  entry->OnValueChanged = [this](QObject*) { Changed(); };
  connect(edit, &TEditBtn::ButtonClicked, this, [edit] { OpenLookupList(edit); });
  return edit;
}

// Sets the ids and the shown text together. They have to match, because CreateFilters takes the
// ids from the entry and the description of the filter from the text.
void TReportUserForm::SetPickValue(TEditBtn* edit, const std::string& ids) {
  TControlData* entry = AllControls().GetObject(edit);
  entry->Value = ids;
  edit->setText(ids.empty() ? QString()
                            : QString::fromStdString(ResolveIdListText(registry_, ids, entry->FieldName,
                                                                       entry->LookupTable, state_.GetLanguage())));
}

std::string TReportUserForm::PickValue(TEditBtn* edit) const {
  return edit ? AllControls().GetObject(edit)->Value : std::string();
}

// Builds the statement, class and substance filters from a small table of rows. The table holds
// the addresses of the member pointers, so one lambda can create the controls and store them in
// their members.
void TReportUserForm::BuildCopyGroups() {
  gbCopy_ = new QGroupBox(this);
  gbCopy_->setObjectName(QStringLiteral("gb_copy"));
  auto* grid = new QGridLayout(gbCopy_);
  struct TGroupRow {
    TEditBtn** edit;
    const char* name;
    const char* fallback;
    LoadData table;
    const char* key;
    QCheckBox** combination;
    const char* combinationName;
    QCheckBox** contain;
    const char* containName;
    const char* containFallback;
  };
  const TGroupRow rows[] = {
      {&edtH_, "edt_h", "H věty", ldGHSHP, "H", &combination_, "chck_combination", &contain_, "chck_contain", "Neobsahuje H věty"},
      {&edtP_, "edt_p", "P věty", ldGHSHP, "P", &combination1_, "chck_combination1", &contain1_, "chck_contain1", "Neobsahuje P věty"},
      {&edtClass_, "edt_class", "Třídy nebezpečnosti", ldClass, "", &combination5_, "chck_combination5", &contain5_,
       "chck_contain5", "Neobsahuje třídy"},
  };
  int row = 0;
  // The row counter is captured by reference and moves on with every call; it is set back to 0
  // before the second grid is filled.
  auto addRow = [&](QGroupBox* group, QGridLayout* layout, const TGroupRow& r) {
    *r.edit = AddPickField(group, r.name, r.fallback, r.table, r.key);
    *r.combination = UserFormBox(group, r.combinationName, Text(r.combinationName, "Pouze tuto kombinaci"));
    *r.contain = UserFormBox(group, r.containName, Text(r.containName, r.containFallback));
    layout->addWidget(*r.edit, row, 0);
    layout->addWidget(*r.combination, row, 1);
    layout->addWidget(*r.contain, row, 2);
    // The pointer is copied into a local because the handler outlives r. In the call for the
    // substances, r is a temporary that is gone when the statement ends.
    QCheckBox* contain = *r.contain;
    connect(*r.combination, &QCheckBox::clicked, this, [this] { Changed(); });
    connect(contain, &QCheckBox::clicked, this, [this, contain] { ContainClicked(contain); });
    ++row;
  };
  for (const auto& r : rows) addRow(gbCopy_, grid, r);
  grid->setColumnStretch(0, 1);
  filters_->layout()->addWidget(gbCopy_);

  gbEccs_ = new QGroupBox(this);
  gbEccs_->setObjectName(QStringLiteral("gb_eccs"));
  auto* eccs = new QGridLayout(gbEccs_);
  row = 0;
  addRow(gbEccs_, eccs, {&edtEin_, "edt_ein", "Látka", ldEccs, "", &combination2_, "chck_combination2", &contain2_,
                         "chck_contain2", "Neobsahuje látky"});
  // This field has no combination or does-not-contain box, and CreateFilters accordingly passes
  // false for both. It takes the row after the one addRow has just filled.
  edtSvhc_ = AddPickField(gbEccs_, "edt_svhc", "Rizikové látky", ldSVHC, "");
  eccs->addWidget(edtSvhc_, row, 0);
  eccs->setColumnStretch(0, 1);
  filters_->layout()->addWidget(gbEccs_);
}

void TReportUserForm::BuildOutputGroup() {
  gbOutput_ = new QGroupBox(this);
  gbOutput_->setObjectName(QStringLiteral("gb_output"));
  auto* form = new QFormLayout(gbOutput_);
  // The view and the sort column are pick fields: the sort column's list is
  // the chosen view's columns, prepared when it opens.
  viewCaption_ = Text("edt_view", "Zobrazení");
  edtView_ = AddPickField(gbOutput_, "edt_view", "Zobrazení", ldView, "");
  // The label is emptied only after AddPickField has copied it into the button's tooltip, which
  // StatusHint uses as the field's caption.
  edtView_->SetLabelText(QString());
  edtView_->Label()->hide();  // the form row names it
  form->addRow(viewCaption_, edtView_);

  auto* sortRow = new QHBoxLayout;
  sortCaption_ = Text("edt_sort", "Setřídit");
  edtSort_ = AddPickField(gbOutput_, "edt_sort", "Setřídit", ldTemp, "");
  edtSort_->SetLabelText(QString());
  edtSort_->Label()->hide();  // the form row names it
  // The columns are written to the temporary table right before each lookup, since the view may
  // have changed since the last one.
  AllControls().GetObject(edtSort_)->OnBeforeLookup = [this](QObject*) { InitColumnList(); };
  cmbAsc_ = new QComboBox(gbOutput_);
  cmbAsc_->setObjectName(QStringLiteral("cmb_asc"));
  const auto directions = UserFormListTexts(registry_, "cmb_asc");
  // Only the position counts: the index goes to the run as its direction, where 0 is ascending,
  // and is stored with the definition. A translated list must therefore keep the order of the
  // built-in one.
  for (const auto& t : directions.empty() ? std::vector<std::string>{"Vzestupně", "Sestupně"} : directions)
    cmbAsc_->addItem(QString::fromStdString(t));
  sortRow->addWidget(edtSort_, 1);
  sortRow->addWidget(cmbAsc_);
  form->addRow(sortCaption_, sortRow);

  cmbTotal_ = new QComboBox(gbOutput_);
  cmbTotal_->setObjectName(QStringLiteral("cmb_total"));
  const auto totals = UserFormListTexts(registry_, "cmb_total");
  // The index is passed on as the run's total mode and saved as a number, so the order of the
  // entries is part of the stored format.
  for (const auto& t : totals.empty() ? std::vector<std::string>{"Podle jednotky", "Vše v kg", "Vše v l"} : totals)
    cmbTotal_->addItem(QString::fromStdString(t));
  form->addRow(Text("cmb_total", "Skupenství"), cmbTotal_);
  edtRound_ = new QSpinBox(gbOutput_);
  edtRound_->setObjectName(QStringLiteral("edt_round"));
  // The spin box limits any value set on it to this range, which also covers the rounding read
  // from a stored definition.
  edtRound_->setRange(0, 6);
  edtRound_->setValue(2);
  form->addRow(Text("edt_round", "Zaokrouhlení"), edtRound_);

  // The active file's own workplace list, or the first one when no file is active. CreateFilters
  // makes the same choice, so the ids are looked up in the list they were picked from.
  edtAou_ = AddPickField(gbOutput_, "edt_aou", "Provoz", files_.activeList == ldNone ? ldaou0 : files_.activeList, "");
  edtAou_->SetLabelText(QString());
  edtAou_->Label()->hide();  // the form row names it
  form->addRow(Text("edt_aou", "Provoz"), edtAou_);
  combination4_ = UserFormBox(gbOutput_, "chck_combination4", Text("chck_combination4", "Pouze tuto kombinaci"));
  aouSolo_ = UserFormBox(gbOutput_, "chck_aousolo", Text("chck_aousolo", "Pro každý provoz report zvlášť"));
  // Becomes available once more than one workplace is chosen; see the handler in
  // ConnectOutputGroup.
  aouSolo_->setEnabled(false);
  allFiles_ = UserFormBox(gbOutput_, "chck_allfiles", Text("chck_allfiles", "Report ze všech otevřených souborů"));
  allFiles_->setEnabled(files_.openCount > 1);
  form->addRow(combination4_);
  form->addRow(aouSolo_);
  form->addRow(allFiles_);
  AddGroup(gbOutput_);
  ConnectOutputGroup();
}

void TReportUserForm::ConnectOutputGroup() {
  // Replaces the plain handler from AddPickField, because another view also makes the chosen sort
  // column meaningless.
  AllControls().GetObject(edtView_)->OnValueChanged = [this](QObject*) { ViewChanged(); };
  // The saved views are kept without column definitions until a list shows them.
  AllControls().GetObject(edtView_)->OnBeforeLookup = [this](QObject*) {
    TBasicData* views = registry_.GetObject(ldView);
    if (views && views->ColumnsInfo().empty()) views->SetColumnsInfo(registry_.LoadColumns("view", state_.GetLanguage()));
  };
  // Unlike clicked, these signals also fire when code sets a value. While LoadReport fills the
  // form, the initializing_ test in Changed keeps that from marking the definition as modified.
  for (QComboBox* combo : {cmbAsc_, cmbTotal_})
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
  connect(edtRound_, &QSpinBox::valueChanged, this, [this] { Changed(); });
  connect(combination4_, &QCheckBox::clicked, this, [this] { Changed(); });
  connect(allFiles_, &QCheckBox::clicked, this, [this] { AllFilesClicked(); });
  connect(aouSolo_, &QCheckBox::clicked, this, [this] {
    // A sheet for each workplace and a match on the exact combination of workplaces exclude each
    // other.
    if (aouSolo_->isChecked()) combination4_->setChecked(false);
    combination4_->setEnabled(!aouSolo_->isChecked());
    Changed();
  });
  AllControls().GetObject(edtAou_)->OnValueChanged = [this](QObject*) {
    // A choice of [3,5] enables the box, [3] alone does not, and a run over all files rules it
    // out. A box that is disabled is also cleared, because BuildReport looks only at whether it is
    // ticked.
    aouSolo_->setEnabled(!allFiles_->isChecked() && JSONDocToTexts(PickValue(edtAou_)).size() > 1);
    if (!aouSolo_->isEnabled()) aouSolo_->setChecked(false);
    Changed();
  };
}

void TReportUserForm::ViewChanged() {
  // Another view: the sort column chosen among the old one's columns goes.
  AllControls().GetObject(edtSort_)->Value = "[-1]";
  edtSort_->setText(QString());
  Changed();
}

std::int64_t TReportUserForm::ChosenView() const {
  const std::vector<std::string> ids = JSONDocToTexts(PickValue(edtView_));
  std::int64_t id = -1;
  // Only the first id counts. An empty choice or a text that is not a number gives -1, and callers
  // take anything not above 0 as "no view".
  if (ids.empty() || !TryTextToInt64(ids.front(), id)) return -1;
  return id;
}

int TReportUserForm::ChosenSortRow() const {
  const std::vector<std::string> ids = JSONDocToTexts(PickValue(edtSort_));
  std::int64_t row = -1;
  if (ids.empty() || !TryTextToInt64(ids.front(), row)) return -1;
  // The row counts from 1; 0 and -1 both stand for no sort column.
  return static_cast<int>(row);
}

// Runs before the sort list opens. Accepted is set to 0 when no view is chosen, with a message at
// the view field, and when the view has no columns to offer. The empty language passed on means
// captions in the data language.
void TReportUserForm::InitColumnList() {
  TControlData* entry = AllControls().GetObject(edtSort_);
  const std::int64_t view = ChosenView();
  if (view <= 0) {
    entry->Accepted = 0;
    ShowRequired(edtView_->Edit(), viewCaption_);
    return;
  }
  if (PrepareViewColumnList(registry_, view, std::string()) == 0) entry->Accepted = 0;
}

void TReportUserForm::Changed() {
  if (initializing_) return;
  modified_ = true;
}

void TReportUserForm::PictogramBoxClicked(int pictogram) {
  if (initializing_) return;
  const bool checked = pictogramBoxes_[static_cast<std::size_t>(pictogram - 1)]->isChecked();
  // The list shows the ticks and ghsItems_ keeps them for the definition and the filters, so both
  // have to be set together.
  pictogramLists_[static_cast<std::size_t>(pictogram - 1)]->SetAllChecked(checked);
  ghsItems_.CheckGHSPictogram(pictogram, checked);
  modified_ = true;
}

// Carries a tick from the list into ghsItems_ and sets its code in bold. The pictogram's box then
// follows the list: it is ticked as long as at least one code is. Clearing the last ticked code
// brings the count to 0 and clears the box and the pictogram's own entry.
void TReportUserForm::PictogramListClicked(int pictogram, int row) {
  THTMLCheckList* list = pictogramLists_[static_cast<std::size_t>(pictogram - 1)];
  const int index = ghsItems_.FindGHSItemByRow(pictogram, row);
  if (index >= 0) {
    const bool checked = list->IsChecked(row);
    ghsItems_.SetChecked(index, checked);
    const QString code = QString::fromStdString(ghsItems_.At(index).Code).toHtmlEscaped();
    list->SetItemHtml(row, checked ? QStringLiteral("<b>%1</b>").arg(code) : code);
  }
  const int count = list->CheckedCount();
  pictogramBoxes_[static_cast<std::size_t>(pictogram - 1)]->setChecked(count > 0);
  // The pictogram's own entry follows its box.
  const int own = ghsItems_.FindGHSItemByRow(pictogram, -1);
  if (own >= 0) ghsItems_.SetChecked(own, count > 0);
  modified_ = true;
}

// A ticked does-not-contain box locks the field it belongs to and empties it, so no ids remain
// from before. The pictogram box only locks: the ticks stay and can be used again once it is
// cleared.
void TReportUserForm::ContainClicked(QCheckBox* box) {
  if (initializing_) return;
  const bool enable = !box->isChecked();
  if (box == contain3_) {
    for (int i = 0; i < reporting::kUserReportPictograms; ++i) {
      pictogramBoxes_[static_cast<std::size_t>(i)]->setEnabled(enable);
      pictogramLists_[static_cast<std::size_t>(i)]->setEnabled(enable);
    }
  } else {
    // The class field is the last resort of this chain, so a further box of this kind needs its
    // own case or it would act on the classes.
    TEditBtn* edit = box == contain_ ? edtH_ : box == contain1_ ? edtP_ : box == contain2_ ? edtEin_ : edtClass_;
    edit->setEnabled(enable);
    if (!enable) SetPickValue(edit, std::string());
  }
  modified_ = true;
}

// Workplaces are picked from the list of the active file, so a run over all files drops the choice
// and locks the fields that depend on it.
void TReportUserForm::AllFilesClicked() {
  const bool all = allFiles_->isChecked();
  if (all) {
    SetPickValue(edtAou_, std::string());
    combination4_->setChecked(false);
    aouSolo_->setChecked(false);
  }
  edtAou_->setEnabled(!all);
  combination4_->setEnabled(!all);
  aouSolo_->setEnabled(!all && JSONDocToTexts(PickValue(edtAou_)).size() > 1);
  Changed();
}

void TReportUserForm::LoadReport() {
  const auto& document = definitionData_->GetObject(0).Document;
  // A document that is not a JSON object is treated as an empty definition, so a new record opens
  // with default values.
  const reporting::TUserReportDefinition def =
      document.is_object() ? reporting::ReadUserReportDefinition(document.as_object()) : reporting::TUserReportDefinition{};
  edtN_->setText(QString::fromStdString(def.Name));
  // A stored empty list is turned into an empty value, so the field is cleared without a lookup of
  // its text.
  SetPickValue(edtH_, def.H == "[]" ? std::string() : def.H);
  SetPickValue(edtP_, def.P == "[]" ? std::string() : def.P);
  SetPickValue(edtEin_, def.Eccs == "[]" ? std::string() : def.Eccs);
  SetPickValue(edtClass_, def.Cl == "[]" ? std::string() : def.Cl);
  SetPickValue(edtSvhc_, def.Ecd == "[]" ? std::string() : def.Ecd);
  const std::pair<const reporting::TUserReportGroup*, std::pair<QCheckBox*, QCheckBox*>> groups[] = {
      {&def.Ghs, {combination3_, contain3_}},        {&def.HGroup, {combination_, contain_}},
      {&def.PGroup, {combination1_, contain1_}},     {&def.ClassGroup, {combination5_, contain5_}},
      {&def.EccsGroup, {combination2_, contain2_}}};
  for (const auto& [group, boxes] : groups) {
    boxes.first->setChecked(group->Combination);
    boxes.second->setChecked(group->NotContain);
  }
  // A does-not-contain box keeps its field disabled.
  for (QCheckBox* box : {contain_, contain1_, contain2_, contain5_, contain3_}) {
    // ContainClicked does nothing while initializing_ is set, so the flag is lifted for this call
    // and put back. The call comes after the fields were filled: ids stored beside a ticked box
    // are cleared again. It also sets modified_, which the constructor decides only after
    // LoadReport has returned.
    const bool was = initializing_;
    initializing_ = false;
    if (box->isChecked()) ContainClicked(box);
    initializing_ = was;
  }
  boost::json::array stored;
  for (const auto& codes : def.Pictograms) {
    boost::json::array one;
    for (const auto& c : codes) one.emplace_back(c);
    stored.emplace_back(std::move(one));
  }
  // ghsItems_ takes the selection as one JSON text, an array with a list of codes for each
  // pictogram.
  ghsItems_.ApplyGHSSelection(boost::json::serialize(stored));
  for (int i = 0; i < ghsItems_.Count(); ++i) {
    const auto& item = ghsItems_.At(i);
    // Entries with row -1 have no line in a list. They are set through their codes: one ticked
    // code is enough to tick the pictogram's entry and its box, the same rule as in
    // PictogramListClicked.
    if (!item.Checked || item.Row < 0) continue;
    const int own = ghsItems_.FindGHSItemByRow(item.Pictogram, -1);
    if (own >= 0) ghsItems_.SetChecked(own, true);
    pictogramBoxes_[static_cast<std::size_t>(item.Pictogram - 1)]->setChecked(true);
    THTMLCheckList* list = pictogramLists_[static_cast<std::size_t>(item.Pictogram - 1)];
    list->SetChecked(item.Row, true);
    list->SetItemHtml(item.Row, QStringLiteral("<b>%1</b>").arg(QString::fromStdString(item.Code).toHtmlEscaped()));
  }
  // Sort column, direction, total mode and rounding are stored only together with a view; without
  // one the controls keep their defaults.
  if (def.View > 0) {
    SetPickValue(edtView_, "[" + std::to_string(def.View) + "]");
    if (def.Sort) {
      // A stored position past the view's columns (the view changed since) shows no sort column.
      const TColViewItems columns = UserReportColumns(registry_, def.View, state_.GetLanguage(),
                                                      TUserReportScope::OneFile);
      const int row = reporting::SortRowFromStored((*def.Sort)[0], static_cast<int>(columns.size()));
      AllControls().GetObject(edtSort_)->Value = "[" + std::to_string(row) + "]";
      // The row counts from 1 and the columns from 0: row 3 shows the caption of columns[2].
      if (row > 0) {
        const TColViewItem& column = columns[static_cast<std::size_t>(row - 1)];
        edtSort_->setText(QString::fromStdString(column.Caption.empty() ? column.FieldName : column.Caption));
      }
      // The stored array holds sort column, direction, total mode and rounding, in that order. An
      // index beyond the list is pulled back to its last entry, and the inner std::max keeps the
      // upper bound at 0 or above for an empty list.
      cmbAsc_->setCurrentIndex(std::clamp((*def.Sort)[1], 0, std::max(0, cmbAsc_->count() - 1)));
      cmbTotal_->setCurrentIndex(std::clamp((*def.Sort)[2], 0, std::max(0, cmbTotal_->count() - 1)));
      edtRound_->setValue((*def.Sort)[3]);
    }
  }
}

void TReportUserForm::PreselectView() {
  if (files_.activeItems == ldNone) return;
  // The view the file is shown in, else the first one: a report of its columns runs at once.
  const std::vector<TNamedRow> views = NamedRows(registry_.GetObject(ldView), "n");
  if (views.empty()) return;
  // The active view may not be among the listed ones, so it is looked up before it is used.
  const bool shown = std::any_of(views.begin(), views.end(), [this](const TNamedRow& v) { return v.id == files_.activeView; });
  SetPickValue(edtView_, "[" + std::to_string(shown ? files_.activeView : views.front().id) + "]");
}

// The counterpart of LoadReport: every value read here is put back there, so a new control has to
// be added to both.
reporting::TUserReportDefinition TReportUserForm::CurrentDefinition() const {
  reporting::TUserReportDefinition def;
  def.Name = StrToUTF8(edtN_->text().trimmed());
  def.H = PickValue(edtH_);
  def.P = PickValue(edtP_);
  def.Eccs = PickValue(edtEin_);
  def.Ecd = PickValue(edtSvhc_);
  def.Cl = PickValue(edtClass_);
  def.Ghs = {combination3_->isChecked(), contain3_->isChecked()};
  def.HGroup = {combination_->isChecked(), contain_->isChecked()};
  def.PGroup = {combination1_->isChecked(), contain1_->isChecked()};
  def.ClassGroup = {combination5_->isChecked(), contain5_->isChecked()};
  def.EccsGroup = {combination2_->isChecked(), contain2_->isChecked()};
  for (int i = 1; i <= reporting::kUserReportPictograms; ++i)
    def.Pictograms[static_cast<std::size_t>(i - 1)] = ghsItems_.GHSCheckedCodes(i);
  def.View = ChosenView();
  // Same order as LoadReport reads it. The sort row is converted by StoredSortColumn, and
  // SortRowFromStored turns it back.
  if (def.View > 0)
    def.Sort = std::array<int, 4>{reporting::StoredSortColumn(ChosenSortRow()), cmbAsc_->currentIndex(),
                                  cmbTotal_->currentIndex(), edtRound_->value()};
  return def;
}

// Turns the controls into the run's filters. Each gets its ids, the shown text for the subtitle,
// and two flags at the end: does not contain, then exactly this combination.
reporting::TReportRecords TReportUserForm::CreateFilters() const {
  reporting::TReportRecords filters;
  auto text = [](TEditBtn* edit) { return StrToUTF8(edit->text()); };
  // With a sheet for each workplace the workplace filter is left out here; PerWorkplacePreview
  // adds one for each workplace in turn.
  if (!aouSolo_->isChecked())
    reporting::AddReportFilter(filters, files_.activeList == ldNone ? ldaou0 : files_.activeList, "aou",
                               PickValue(edtAou_), text(edtAou_), false, combination4_->isChecked());
  const auto hazards = reporting::LoadHazardPictogramRows(registry_);
  // "Without pictogram" is a single negated filter made with -1 in place of a pictogram number.
  // Otherwise each pictogram gets a filter of its own, and all of them share the combination flag.
  if (contain3_->isChecked()) {
    reporting::AddReportFilter(filters, ldGHSHP, "GHS", reporting::GHSFilterCodes(ghsItems_, -1, hazards), "GHS", true,
                               false);
  } else {
    for (int i = 1; i <= reporting::kUserReportPictograms; ++i)
      reporting::AddReportFilter(filters, ldGHSHP, "GHS", reporting::GHSFilterCodes(ghsItems_, i, hazards),
                                 ghsItems_.GHSFilterText(i), false, combination3_->isChecked());
  }
  reporting::AddReportFilter(filters, ldClass, "class", PickValue(edtClass_), text(edtClass_), contain5_->isChecked(),
                             combination5_->isChecked());
  reporting::AddReportFilter(filters, ldGHSHP, "H", PickValue(edtH_), text(edtH_), contain_->isChecked(),
                             combination_->isChecked());
  reporting::AddReportFilter(filters, ldGHSHP, "P", PickValue(edtP_), text(edtP_), contain1_->isChecked(),
                             combination1_->isChecked());
  reporting::AddReportFilter(filters, ldEccs, "items", PickValue(edtEin_), text(edtEin_), contain2_->isChecked(),
                             combination2_->isChecked());
  reporting::AddReportFilter(filters, ldSVHC, "svhc", PickValue(edtSvhc_), text(edtSvhc_), false, false);
  return filters;
}

bool TReportUserForm::ConfirmSave() {
  // An unchanged definition closes without a name check and without a write.
  if (!modified_) return true;
  const QString name = edtN_->text().trimmed();
  // A definition is listed by its name: it cannot be saved without one.
  if (name.isEmpty()) {
    ShowRequired(edtN_, nameCaption_);
    return false;
  }
  // Names are compared trimmed and with regard to case. The definition's own id is left out, so it
  // can be saved again under its present name.
  for (const auto& [id, saved] : SavedUserReports(registry_))
    if (QString::fromStdString(saved).trimmed() == name && id != definitionId_) {
      ETolvaException(TError::Err_Unique_Value, {StrToUTF8(nameCaption_)}).ShowError();
      SetFocusSafe(edtN_);
      return false;
    }
  return SaveReport();
}

bool TReportUserForm::SaveReport() {
  auto record = definitionData_->GetObject(0);
  if (!record.Document.is_object()) record.Document = boost::json::object();
  // The definition is written into the record's existing document, and the changed record is then
  // put back with SetObject before the update.
  reporting::WriteUserReportDefinition(CurrentDefinition(), record.Document.as_object());
  definitionData_->SetObject(0, record);
  if (!definitionData_->Update(true)) return false;
  // Cleared only after the update succeeded, so after a failure another Ok tries to save again.
  modified_ = false;
  return true;
}

// Needs no check of its own: BuildReport asks for the view, the one choice it cannot do without.
void TReportUserForm::ValidateAndRun() { BuildReport(); }

// Gathers everything the run needs from the controls, then builds either one sheet per workplace
// or one sheet over the files, and hands the preview to the exporter. The captions are taken from
// the same columns the rows are built from, so the two match in number and order.
void TReportUserForm::BuildReport() {
  if (ChosenView() <= 0) {
    ShowRequired(edtView_->Edit(), viewCaption_);
    return;
  }
  RunBuild([&] {
    TUserReportBuild build;
    build.run = CurrentRun();
    build.marks = reporting::LoadRegulatedMarks(registry_);
    // Together with a sheet per workplace this is OneFile, because AllFilesClicked clears and
    // locks that box.
    build.scope = allFiles_->isChecked() ? TUserReportScope::AllFiles : TUserReportScope::OneFile;
    build.definitionName = StoredDefinitionName();
    build.columns = UserReportColumns(registry_, build.run.viewId, reportLanguage_, build.scope);
    for (const auto& c : build.columns) build.captions.push_back(c.Caption);
    ReportProgressNotification(0, 10);
    std::unique_ptr<reporting::TPreview> preview = aouSolo_->isChecked() ? PerWorkplacePreview(build) : FilesPreview(build);
    Exporter().ReportName = ReplaceInvalidFileChars(StrToUTF8(ReportCaption()), '_');
    Exporter().SetPreview(std::move(preview));
  });
}

TUserReportRun TReportUserForm::CurrentRun() {
  TUserReportRun run;
  run.filters = CreateFilters();
  run.viewId = ChosenView();
  run.language = reportLanguage_;
  run.direction = cmbAsc_->currentIndex();
  // Turns the row counted from 1 into a position counted from 0: row 3 gives column 2, while 0 and
  // -1 both give -1, which keeps the table's order.
  run.sortColumn = std::max(ChosenSortRow(), 0) - 1;
  run.totalMode = cmbTotal_->currentIndex();
  run.rounding = edtRound_->value();
  return run;
}

// A saved definition is named by its stored name, also when run with other output choices.
std::string TReportUserForm::StoredDefinitionName() const {
  // An unsaved definition has no stored name; the empty text makes SetUserReportLayout describe
  // the filters instead.
  if (definitionId_ <= 0) return {};
  const auto& stored = definitionData_->GetObject(0).Document;
  const auto* n = stored.is_object() ? stored.as_object().if_contains("n") : nullptr;
  return n && n->is_string() ? std::string(n->as_string()) : std::string();
}

std::unique_ptr<reporting::TPreview> TReportUserForm::NewPreview() {
  auto preview = std::make_unique<reporting::TPreview>(ReportServices(), reportLanguage_, std::string());
  preview->TemplateSet = templateAccount_;
  return preview;
}

// One sheet per chosen workplace, named after it; workplaces without rows add none.
std::unique_ptr<reporting::TPreview> TReportUserForm::PerWorkplacePreview(const TUserReportBuild& build) {
  TSumarizationRecord sums;
  std::unique_ptr<reporting::TPreview> main;
  for (const auto& aou : JSONDocToTexts(PickValue(edtAou_))) {
    TUserReportRun one = build.run;
    // Each workplace works on its own copy of the run, so its filter does not stay behind for the
    // next one.
    reporting::RemoveReportFilter(one.filters, files_.activeList, "aou");
    const std::string name = ResolveIdListText(registry_, "[" + aou + "]", "aou", files_.activeList, state_.GetLanguage());
    reporting::AddReportFilter(one.filters, files_.activeList, "aou", "[" + aou + "]", name, false, false);
    // The filter only picks the products; this narrows their amounts to the workplace, so that
    // sums and cells leave out what is kept elsewhere.
    one.workplace = aou;
    TUserReportTables tables =
        BuildUserReportTables(registry_, one, build.marks, sums, TUserReportScope::OneFile, files_.activeItems);
    // The footer has already been made into a table, so the sums can go. They are cleared before
    // the test for rows, so that a skipped workplace leaves nothing for the next one either.
    sums.Clear();
    if (!tables.rows || tables.rows->RowCount() == 0) continue;
    auto preview = NewPreview();
    SetUserReportLayout(*preview, registry_, build.columns, TUserReportScope::OneFile, build.definitionName, one.filters,
                        reportLanguage_, files_.activeName);
    // Every page says which workplace it covers (a filter description names it already).
    if (preview->Subtitle.find(name) == std::string::npos)
      preview->Subtitle += (preview->Subtitle.empty() ? "" : "\n") + Text("edt_aou", "Provoz").toStdString() + ": " + name;
    preview->CreateTablePreview({tables.rows.get(), tables.sums.get()}, preview->Title, preview->Subtitle, {name},
                                build.captions, templateName_, false, false);
    // The first workplace with rows provides the document, and later ones are appended to it as
    // further sheets. If none has rows, main stays empty and the run ends with the error for no
    // data.
    if (!main) {
      main = std::move(preview);
    } else {
      main->AppendPreview(preview.get(), name);
    }
  }
  if (!main) throw ETolvaException(TError::Err_no_report_data);
  return main;
}

// One sheet over the active file, or over every open data file.
std::unique_ptr<reporting::TPreview> TReportUserForm::FilesPreview(const TUserReportBuild& build) {
  std::vector<LoadData> sources;
  if (build.scope == TUserReportScope::AllFiles) {
    // A table kind without an object in the registry is not open and is skipped. The files follow
    // one another in the order of their kinds.
    for (int t = ldtable0; t <= ldtable49; ++t)
      if (registry_.GetObject(static_cast<LoadData>(t))) sources.push_back(static_cast<LoadData>(t));
  } else {
    sources.push_back(files_.activeItems);
  }
  TUserReportTables tables = BuildUserReportOverTables(registry_, build.run, build.marks, sources, build.scope);
  // Thrown before a preview is made, so the exporter is not given an empty document.
  if (!tables.rows || tables.rows->RowCount() == 0) throw ETolvaException(TError::Err_no_report_data);
  auto preview = NewPreview();
  SetUserReportLayout(*preview, registry_, build.columns, build.scope, build.definitionName, build.run.filters,
                      reportLanguage_, files_.activeName);
  preview->CreateTablePreview({tables.rows.get(), tables.sums.get()}, preview->Title, preview->Subtitle, {"Report"},
                              build.captions, templateName_, false, false);
  return preview;
}
