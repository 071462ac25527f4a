#include "screens/substances/substance_editor.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <boost/json.hpp>

#include "client/service_result.h"
#include "foundation/json_writing.h"
#include "foundation/text_conversion.h"
#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "records/cell_texts.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/json_data.h"
#include "store/result_table.h"
#include "store/user_rights.h"
#include "ui/controls/office_controls.h"
#include "ui/editor/editor_field.h"
#include "ui/form_ptr.h"
#include "ui/lists/write_refusal.h"
#include "ui/open_external.h"
#include "ui/translation_rows.h"
#include "ui/window_services.h"

namespace json = boost::json;

namespace {

// Where an information field goes: page (4 to 6) and box on it.
struct TInfoPlace {
  int page;
  int box;
};

TInfoPlace InfoPlaceOf(const std::string& field) {
  if (field == "r" || field == "t4") return {4, 0};
  if (field == "ph" || field == "color" || field == "state") return {4, 1};
  if (field.rfind("dnw", 0) == 0) return {5, 0};
  if (field.rfind("dnu", 0) == 0) return {5, 1};
  if (field == "pnsoil" || field == "pnoral" || field == "pnair") return {6, 1};
  if (field.rfind("pn", 0) == 0) return {6, 0};
  return {4, 2};
}

int StackIndexOf(TSubstancePage page) {
  switch (page) {
    case TSubstancePage::Identity: return 0;
    case TSubstancePage::Overview: return 1;
    case TSubstancePage::Health:
    case TSubstancePage::Environment: return 2;
    case TSubstancePage::Information: return 3;
    case TSubstancePage::Dnel: return 4;
    case TSubstancePage::Pnec: return 5;
  }
  return 0;
}

bool KindsHold(const std::string& kinds, char kind) {
  return kinds.find(std::string("\"") + kind + "\"") != std::string::npos;
}

}  // namespace

TvtEccsEditDetailForm::TvtEccsEditDetailForm(QWidget* owner, std::uint16_t flags, TBasicData* data,
                                             const QString& caption, const std::string& schema, std::int64_t id)
    : TvtEditDetailForm(owner, (flags | EditorFlag::efSaveCallback) & ~EditorFlag::efShowIfRefused, data, caption,
                        schema, id),
      registry_(data->Registry()) {
  SetHelpContext(1850);
  if (!Loaded()) return;
  inbox_ = new TMessageWindow([this](TWindowMessage& m) { HandleServiceMessage(m); }, this);
  texts_.ClassTitle = PageText(0, 1, "Klasifikace");
  texts_.AnnexHeading = PageText(1, 0, "Harmonizovaná klasifikace");
  texts_.DossierHeading = PageText(1, 1, "Registrační dossier");
  texts_.NoData = PageText(1, 2, "Žádné údaje");
  texts_.Remarks = PageText(1, 3, "Poznámky");
  texts_.PhysicalTitle = PickListEntry(registry_, "eccsinfotxt", 7, "");
  const TColumnsInfo columns = data->ColumnsInfo();
  texts_.ColorCaption = PickListEntry(registry_, "eccsinfotxt", 6, "");
  texts_.IndexCaption = GetColumnCaption(columns, "i");
  texts_.RegCaption = GetColumnCaption(columns, "r");
  texts_.PHeading = TranslatedText(&registry_, "btn_p");

  // The substance's own row of the register may be shared: then only its information record is edited.
  editMode_ = registry_.State().HasRight(TUserRights{TUserRight::urCiselnik}, true) ? 1 : 2;
  const bool identityLocked = editMode_ == 2 || !WriteRefusal(*data, id).isEmpty();
  if (identityLocked)
    for (QWidget* c : Controls()) c->setEnabled(false);
  if (QWidget* url = ControlOf("url")) url->hide();

  if (!IsNew()) {
    if (TBasicData* info = registry_.GetObject(ldECCSInfo)) {
      auto rows = info->Select({"eccsid"}, {std::to_string(id)}, {"id", "du"}, SelectOption::Typed, "");
      if (rows && rows->HasData()) {
        TryTextToInt64(rows->GetU(1, 0), infoId_);
        if (KindsHold(std::string(rows->GetU(1, 1)), 'D')) hasDossier_ = true;
      }
    }
    const std::string kinds = GetValue("d");
    hasDossier_ = hasDossier_ || KindsHold(kinds, 'D');
    if (KindsHold(kinds, 'C')) {
      LoadEccsClasses(registry_, annex_, id);
      hasAnnex_ = AnnexHasClasses(annex_);
    }
  }
  BuildPages();
  if (hasDossier_) WindowServices().RequestDossier(GetValue("url"), id, inbox_->Handle(), this);
  setMinimumSize(663, 600);
}

TvtEccsEditDetailForm::~TvtEccsEditDetailForm() {
  closing_ = true;
  WindowServices().DropRequests(this);
}

std::string TvtEccsEditDetailForm::PageText(int list, int index, const char* fallback) const {
  static const char* const kFields[] = {"v", "v2", "v3"};
  const std::string text = PickListEntry(registry_, "eccspages", index, "", kFields[list]);
  return text.empty() ? std::string(fallback) : text;
}

void TvtEccsEditDetailForm::BuildPages() {
  QWidget* outer = MainBox()->parentWidget();
  QVBoxLayout* layout = FormLayout();
  const int at = layout->indexOf(outer);
  layout->removeWidget(outer);
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("Pages"));
  pages_->addWidget(outer);

  overview_ = new QTextBrowser(this);
  overview_->setObjectName(QStringLiteral("OverviewView"));
  overview_->setOpenLinks(false);
  connect(overview_, &QTextBrowser::anchorClicked, this, &TvtEccsEditDetailForm::OpenLink);
  auto* overviewPage = new QWidget(this);
  auto* overviewLayout = new QVBoxLayout(overviewPage);
  overviewLayout->setContentsMargins(12, 8, 12, 8);
  overviewLayout->addWidget(overview_);
  pages_->addWidget(overviewPage);

  auto* dossierPage = new QWidget(this);
  auto* dossierLayout = new QVBoxLayout(dossierPage);
  dossierLayout->setContentsMargins(12, 8, 12, 8);
  dossierTabs_ = new TOfficeTabSet(dossierPage);
  dossierTabs_->setObjectName(QStringLiteral("DossierTabs"));
  dossierView_ = new QTextBrowser(dossierPage);
  dossierView_->setObjectName(QStringLiteral("DossierView"));
  dossierView_->setOpenLinks(false);
  connect(dossierView_, &QTextBrowser::anchorClicked, this, &TvtEccsEditDetailForm::OpenLink);
  connect(dossierTabs_, &QTabBar::currentChanged, this, [this] { ShowDossierView(); });
  dossierLayout->addWidget(dossierTabs_);
  dossierLayout->addWidget(dossierView_, 1);
  pages_->addWidget(dossierPage);
  for (int page = 4; page <= 6; ++page) {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("InfoPage%1").arg(page));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    infoPages_.push_back(scroll);
    pages_->addWidget(scroll);
  }

  pageTabs_ = new TOfficeTabSet(this);
  pageTabs_->setObjectName(QStringLiteral("PageTabs"));
  static const char* const kFallbacks[] = {"Identifikace", "Klasifikace", "Zdraví", "Životní prostředí",
                                           "Informace", "DNEL", "PNEC"};
  for (int i = 0; i < 7; ++i) pageTabs_->addTab(UTF8ToStr(PageText(0, i, kFallbacks[i])));
  pageTabs_->setTabVisible(1, hasAnnex_ || hasDossier_);
  pageTabs_->setTabVisible(2, false);
  pageTabs_->setTabVisible(3, false);
  connect(pageTabs_, &QTabBar::currentChanged, this, [this](int i) { ShowPage(static_cast<TSubstancePage>(i)); });
  layout->insertWidget(at, pageTabs_);
  layout->insertWidget(at + 1, pages_, 1);
}

void TvtEccsEditDetailForm::ShowPage(TSubstancePage page) {
  const int index = static_cast<int>(page);
  if (!pageTabs_->isTabVisible(index)) return;
  {
    const QSignalBlocker block(pageTabs_);
    pageTabs_->setCurrentIndex(index);
  }
  // The page shows first: what it fills is laid out on a visible page.
  pages_->setCurrentIndex(StackIndexOf(page));
  switch (page) {
    case TSubstancePage::Overview: RefreshOverview(); break;
    case TSubstancePage::Health:
    case TSubstancePage::Environment: RebuildDossierTabs(); break;
    case TSubstancePage::Information:
    case TSubstancePage::Dnel:
    case TSubstancePage::Pnec: BuildInfoPages(); break;
    default: break;
  }
}

void TvtEccsEditDetailForm::RefreshOverview() {
  overview_->setHtml(UTF8ToStr(ClassificationOverviewHTML(registry_, annex_, hasAnnex_, dossier_, hasDossier_, texts_,
                                                          GetValue("i"), dossier_.Url.empty() ? GetValue("url")
                                                                                             : dossier_.Url)));
}

void TvtEccsEditDetailForm::RebuildDossierTabs() {
  const bool health = pageTabs_->currentIndex() == static_cast<int>(TSubstancePage::Health);
  const QSignalBlocker block(dossierTabs_);
  while (dossierTabs_->count() > 0) dossierTabs_->removeTab(0);
  for (const std::string& kind : dossier_.StudyKinds) {
    if (!IsStudyKindOfGroup(dossier_, kind, health)) continue;
    for (std::size_t k = 0; k < kStudyKinds.size(); ++k)
      if (kind == kStudyKinds[k]) dossierTabs_->setTabData(dossierTabs_->addTab(UTF8ToStr(kind)), static_cast<int>(k));
  }
  if (health && HasDnelValues(dossier_, 0, 17)) dossierTabs_->setTabData(dossierTabs_->addTab(QStringLiteral("DNEL")), 100);
  if (!health && HasPnecValues(dossier_, 0, 8)) dossierTabs_->setTabData(dossierTabs_->addTab(QStringLiteral("PNEC")), 50);
  dossierTabs_->setCurrentIndex(dossierTabs_->count() > 0 ? 0 : -1);
  // The bar was measured empty: its height follows the new tabs now, not at the next layout pass.
  if (QLayout* layout = dossierTabs_->parentWidget()->layout()) layout->activate();
  ShowDossierView();
}

void TvtEccsEditDetailForm::ShowDossierView() {
  const int tab = dossierTabs_->currentIndex();
  const int view = tab < 0 ? -1 : dossierTabs_->tabData(tab).toInt();
  std::string html;
  if (view == 50 || view == 100) {
    const TColumnsInfo columns = registry_.LoadColumns("eccsinfo", registry_.State().GetLanguage());
    std::vector<std::string> captions;
    if (view == 100)
      for (const char* key : kDnelKeys) captions.push_back(GetColumnCaption(columns, key));
    else
      for (const char* key : kPnecKeys) captions.push_back(GetColumnCaption(columns, key));
    html = DossierValuesHTML(dossier_, view, captions, texts_);
  } else {
    html = DossierStudiesHTML(dossier_, view, texts_);
  }
  dossierView_->setHtml(UTF8ToStr(html));
}

bool TvtEccsEditDetailForm::TakeDossierAnswer(const std::string& answer) {
  if (closing_) return false;
  TDossierInfo taken;
  if (!DossierFromAnswer(registry_, taken, answer, IsNew() ? -1 : Data()->ID)) return false;
  dossier_ = std::move(taken);
  hasDossier_ = true;
  if (QWidget* r = ControlOf("r"); r && !dossier_.RegNo.empty() && ControlText(r) != UTF8ToStr(dossier_.RegNo))
    SetControlText(r, UTF8ToStr(dossier_.RegNo));
  pageTabs_->setTabVisible(1, true);
  pageTabs_->setTabVisible(2, DossierHasStudyGroup(dossier_, true) || HasDnelValues(dossier_, 0, 17));
  pageTabs_->setTabVisible(3, DossierHasStudyGroup(dossier_, false) || HasPnecValues(dossier_, 0, 8));
  const auto page = static_cast<TSubstancePage>(pageTabs_->currentIndex());
  if (page == TSubstancePage::Overview || page == TSubstancePage::Health || page == TSubstancePage::Environment)
    ShowPage(page);
  return true;
}

void TvtEccsEditDetailForm::BuildInfoPages() {
  if (infoBuilt_) return;
  TBasicData* table = registry_.GetObject(ldECCSInfo);
  if (!table) return;
  info_ = TJSONData::CreateFromTemplate(this, table->GetSchema(1), table, infoId_, false, inbox_->Handle(), "tolva");
  if (!info_ || !info_->Valid) {
    info_.reset();
    return;
  }
  infoBuilt_ = true;
  const bool locked = editMode_ == 2 || !WriteRefusal(*table, infoId_).isEmpty();
  const json::value& document = info_->Records.front().Document;
  static const char* const kBoxes[3][3] = {{"BoxIdentification", "BoxPhysical", "BoxClassification"},
                                           {"BoxDnelWorkers", "BoxDnelPopulation", nullptr},
                                           {"BoxPnec", "BoxPnecOther", nullptr}};
  const std::string physical = PickListEntry(registry_, "eccsinfotxt", 7, "");
  const std::string titles[3][3] = {{PickListEntry(registry_, "eccsinfotxt", 1, ""), physical, texts_.ClassTitle},
                                    {PickListEntry(registry_, "eccsinfotxt", 9, ""),
                                     PickListEntry(registry_, "eccsinfotxt", 10, ""), ""},
                                    {PickListEntry(registry_, "eccsinfotxt", 11, ""), "", ""}};
  QGridLayout* grids[3][3] = {};
  const auto gridOf = [&](TInfoPlace place) {
    QGridLayout*& grid = grids[place.page - 4][place.box];
    if (grid) return grid;
    auto* scroll = static_cast<QScrollArea*>(infoPages_[static_cast<std::size_t>(place.page - 4)]);
    if (!scroll->widget()) {
      auto* content = new QWidget;
      auto* column = new QVBoxLayout(content);
      column->setContentsMargins(12, 8, 12, 8);
      column->addStretch(1);
      scroll->setWidget(content);
    }
    auto* column = static_cast<QVBoxLayout*>(scroll->widget()->layout());
    auto* box = new QGroupBox(UTF8ToStr(titles[place.page - 4][place.box]), scroll->widget());
    box->setObjectName(QString::fromLatin1(kBoxes[place.page - 4][place.box]));
    grid = new QGridLayout(box);
    column->insertWidget(column->count() - 1, box);
    return grid;
  };
  const int unit = fontMetrics().horizontalAdvance(QStringLiteral("XX"));
  std::map<QGridLayout*, int> filled;
  for (const TColumnInfo& column : table->ColumnsInfo()) {
    if (column.FieldName == "eccsid") continue;
    const TColumnType type = ColumnTypeOf(column);
    if (type == TColumnType::None || type == TColumnType::Calculated) continue;
    const TInfoPlace place = InfoPlaceOf(column.FieldName);
    QGridLayout* grid = gridOf(place);
    TFieldSetup setup;
    setup.column = column;
    setup.parent = grid->parentWidget();
    setup.label = UTF8ToStr(column.Caption);
    std::unique_ptr<TEditorField> field = MakeEditorField(setup);
    if (!field) continue;
    field->Write(JsonMemberText(document, column.FieldName));
    field->Control()->setObjectName(UTF8ToStr("info_" + column.FieldName));
    const bool wide = column.FieldName == "t4" || column.FieldName == "u";
    field->SizeTo(10 * unit, (wide ? 20 : 8) * unit);
    int& n = filled[grid];
    if (wide) {
      if (n % 2) ++n;
      field->PlaceInRow(*grid, n / 2, 0, 2);
      n += 2;
    } else {
      field->PlaceInRow(*grid, n / 2, n % 2, 1);
      ++n;
    }
    if (locked) field->Control()->setEnabled(false);
    QWidget* control = field->Control();
    if (auto* edit = control->findChild<QLineEdit*>())
      connect(edit, &QLineEdit::textEdited, this, [this, control] { OnChange(control); });
    infoFields_.push_back(std::move(field));
  }
}

QWidget* TvtEccsEditDetailForm::InfoControl(const std::string& fieldName) const {
  for (const auto& field : infoFields_)
    if (field->FieldName() == fieldName) return field->Control();
  return nullptr;
}

void TvtEccsEditDetailForm::OnChange(QWidget* control) {
  for (const auto& field : infoFields_)
    if (field->Control() == control) {
      infoChanged_ = true;
      return;
    }
  TvtEditDetailForm::OnChange(control);
}

void TvtEccsEditDetailForm::btn_okClick() {
  if (infoSaving_ || (Data() && Data()->Operation != joNone)) return;
  // The substance first; its end saves the information record (EndSave).
  if (Modified() && !IsReadOnly() && (!infoChanged_ || Controls().empty() || Controls().front()->isEnabled())) {
    TvtEditDetailForm::btn_okClick();
    return;
  }
  if (!infoChanged_ || IsNew()) {
    TvtEditDetailForm::btn_okClick();
    return;
  }
  StartInfoSave(Data()->ID);
}

void TvtEccsEditDetailForm::EndSave(bool saved) {
  if (saved && infoChanged_ && info_) {
    StartInfoSave(Data()->ID);
    return;
  }
  TvtEditDetailForm::EndSave(saved);
}

bool TvtEccsEditDetailForm::StartInfoSave(std::int64_t substanceId) {
  if (!info_) return false;
  for (const auto& field : infoFields_)
    if (const std::optional<std::string> why = field->Refusal()) {
      ETolvaException e(TError::Err_invalid_value, {field->Label().toStdString(), *why});
      e.ShowError();
      ShowPage(static_cast<TSubstancePage>(InfoPlaceOf(field->FieldName()).page));
      field->Control()->setFocus();
      return false;
    }
  for (const auto& field : infoFields_) info_->SetValue(0, field->FieldName(), field->Read());
  info_->SetValue(0, "eccsid", substanceId);
  info_->SetProgressWindow(inbox_->Handle());
  infoSaving_ = true;
  info_->Update(false);
  return true;
}

void TvtEccsEditDetailForm::InfoSaveEnded(TWindowMessage& message) {
  TThreadProgressInfo progress;
  ReadProgressMessage(message, progress);
  if (progress.Kind != pkDone && progress.Kind != pkFailed) return;
  if (!info_ || !infoSaving_) return;
  infoSaving_ = false;
  const std::uint8_t failed = info_->Failed();
  if (failed == 0) {
    info_->ApplyResponse();
    infoId_ = info_->ID;
    infoChanged_ = false;
    SetModalResult(kModalOk);
    close();
    return;
  }
  info_->Operation = joNone;
  if (failed == 1) {
    // Not sent: the values stay for another try once the service answers.
    info_->NotSent = false;
    ETolvaException e(TError::Err_no_connection);
    e.ShowError();
    return;
  }
  try {
    info_->RaiseUpdateError();
  } catch (ETolvaException& e) {
    e.LogError();
    e.ShowError();
  }
}

void TvtEccsEditDetailForm::HandleServiceMessage(TWindowMessage& message) {
  if (message.message == WM_SAVE_PROGRESS) {
    InfoSaveEnded(message);
    return;
  }
  if (message.message != WM_ASYNC_RESULT) return;
  TThreadProgressInfo progress;
  ReadProgressMessage(message, progress);
  if (progress.Caption != "dossier") return;
  // Parts of a long dossier come first; the thread stays until its end.
  const auto state = static_cast<TServiceResult>(progress.State);
  if (state == TServiceResult::Pending || state == TServiceResult::Partial) return;
  const std::optional<std::string> answer = WindowServices().TakeAnswer(progress.ThreadIndex);
  if (answer && state == TServiceResult::Ok) TakeDossierAnswer(*answer);
}

void TvtEccsEditDetailForm::OpenLink(const QUrl& url) {
  const std::string safe = SafeLink(url.toString().toStdString());
  if (!safe.empty()) OpenExternal(safe, TOpenKind::Link, this);
}

void TvtEccsEditDetailForm::closeEvent(QCloseEvent* event) {
  if (infoSaving_) {
    event->ignore();
    return;
  }
  TvtEditDetailForm::closeEvent(event);
  if (event->isAccepted()) closing_ = true;
}

void TvtEccsEditDetailForm::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() & Qt::ControlModifier && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
    const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
    const int count = pageTabs_->count();
    for (int step = 1; step < count; ++step) {
      const int next = (pageTabs_->currentIndex() + (back ? count - step : step)) % count;
      if (!pageTabs_->isTabVisible(next)) continue;
      ShowPage(static_cast<TSubstancePage>(next));
      event->accept();
      return;
    }
  }
  TvtEditDetailForm::keyPressEvent(event);
}

bool EditSubstance(const TRecordEditorCall& call) {
  if (!call.table) return false;
  TFormPtr<TvtEccsEditDetailForm> form =
      MakeForm<TvtEccsEditDetailForm>(call.owner, call.flags, call.table, call.caption, call.schema, call.id);
  if (!form->Loaded()) return false;
  return form->ShowModal() == kModalOk;
}
