/*
 * Runs the editor window of one substance: its own fields, a classification overview, the studies
 * and value tables of its dossier, and a separate information record. The constructor settles what
 * may be edited and builds the pages, then asks for the dossier; the answer comes back as a
 * message to inbox_, and TakeDossierAnswer stores it and reveals the tabs it fills. ShowPage is
 * the common way to a page and fills it from annex_, dossier_ or info_ as it is shown. Saving has
 * two stages, the substance first and then the information record, whose end arrives through the
 * same inbox and closes the window.
 */
#include "screens/substances/substance_editor.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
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
#include <array>
#include <boost/json.hpp>

#include "foundation/json_writing.h"
#include "foundation/text_conversion.h"
#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "records/cell_texts.h"
#include "records/dossier_info.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/json_data.h"
#include "store/result_table.h"
#include "store/user_rights.h"
#include "ui/control_registry.h"
#include "ui/dialogs/modal_run.h"
#include "ui/dossier_end.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/office_controls.h"
#include "ui/lists/lookup_list.h"
#include "ui/lists/edit_form_pool.h"
#include "ui/lists/edit_list_options.h"
#include "ui/measure_helpers.h"
#include "ui/window_services.h"
#include "ui/editor/edit_setup.h"
#include "ui/small_helpers.h"
#include "records/dossier_studies.h"
#include <QTreeView>
#include <QItemSelectionModel>
#include "ui/theme/picture_store.h"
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
  // Equals the tab index of the page, so StartInfoSave can cast it straight to TSubstancePage.
  int page;
  // Counts from 0 within the page; page 4 has three boxes, pages 5 and 6 have two.
  int box;
};

// Exact names are tested before prefixes. "pnair" gives {6, 1}, while another name starting with
// "pn" gives {6, 0}. A field that no test knows lands in {4, 2}, the box that BuildClassControls
// later extends.
TInfoPlace InfoPlaceOf(const std::string& field) {
  if (field == "r" || field == "t4") return {4, 0};
  if (field == "ph" || field == "color" || field == "state") return {4, 1};
  if (field.rfind("dnw", 0) == 0) return {5, 0};
  if (field.rfind("dnu", 0) == 0) return {5, 1};
  if (field == "pnsoil" || field == "pnoral" || field == "pnair") return {6, 1};
  // Must stay below the test for the three full names, which this prefix would otherwise swallow.
  if (field.rfind("pn", 0) == 0) return {6, 0};
  return {4, 2};
}

// The group boxes of the information pages, each made when its first field needs it.
struct TInfoBoxes {
  // A reference: the vector must outlive this object and hold the areas of pages 4, 5 and 6 in
  // that order.
  const std::vector<QWidget*>& pages;  // the pages' scroll areas
  // Indexed like grids, by page minus 4 and then by box; UTF-8, empty where no title is given.
  std::array<std::array<std::string, 3>, 3> titles;
  std::array<std::array<QGridLayout*, 3>, 3> grids{};

  // Returns the cached grid or builds what is missing on the way: the page's content widget and
  // column at its first box, then the box itself. For {5, 1} the indexes are 1 and 1, which gives
  // BoxDnelPopulation. Boxes stand in the order in which they are first asked for.
  QGridLayout* GridOf(TInfoPlace place) {
    static const char* const kBoxes[3][3] = {{"BoxIdentification", "BoxPhysical", "BoxClassification"},
                                             {"BoxDnelWorkers", "BoxDnelPopulation", nullptr},
                                             {"BoxPnec", "BoxPnecOther", nullptr}};
    const auto page = static_cast<std::size_t>(place.page - 4), at = static_cast<std::size_t>(place.box);
    // A reference into the cache, so the assignment further down is what later calls find.
    QGridLayout*& grid = grids[page][at];
    if (grid) return grid;
    auto* scroll = static_cast<QScrollArea*>(pages[page]);
    if (!scroll->widget()) {
      auto* content = new QWidget;
      auto* column = new QVBoxLayout(content);
      column->setContentsMargins(12, 8, 12, 8);
      // The stretch stays last in the column and pushes the boxes to the top.
      column->addStretch(1);
      scroll->setWidget(content);
    }
    // The cast relies on the content widget having been given a QVBoxLayout above.
    auto* column = static_cast<QVBoxLayout*>(scroll->widget()->layout());
    auto* box = new QGroupBox(UTF8ToStr(titles[page][at]), scroll->widget());
    box->setObjectName(QString::fromLatin1(kBoxes[page][at]));
    grid = new QGridLayout(box);
    // The last item is the stretch, so count minus 1 inserts just before it: the first box goes to
    // 0, the second to 1.
    column->insertWidget(column->count() - 1, box);
    return grid;
  }
};

// Seven tabs map to six stacked widgets, because Health and Environment share the dossier page.
// The numbers must follow the order of the addWidget calls in BuildPages.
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

// A translated text, or the built-in Czech one while the row is missing.
QString SubstanceEditorText(const std::string& translated, const char* fallback) {
  // The fallback is a UTF-8 literal, hence fromUtf8 and not fromLatin1.
  return translated.empty() ? QString::fromUtf8(fallback) : UTF8ToStr(translated);
}

// Searches the list's text for the letter with its quotes instead of parsing it: ["C","D"] holds
// D, a single entry "CD" does not.
bool KindsHold(const std::string& kinds, char kind) {
  return kinds.find(std::string("\"") + kind + "\"") != std::string::npos;
}

}  // namespace

// The save callback is forced on and efShowIfRefused taken out, whatever the caller passed. If the
// base class could not load the record, the constructor stops before any page exists, so a caller
// must check Loaded() before it uses the form.
TvtEccsEditDetailForm::TvtEccsEditDetailForm(QWidget* owner, std::uint16_t flags, TBasicData* data,
                                             const QString& caption, const std::string& schema, std::int64_t id)
    : TvtEditDetailForm(owner, (flags | EditorFlag::efSaveCallback) & ~EditorFlag::efShowIfRefused, data, caption,
                        schema, id),
      registry_(data->Registry()) {
  SetHelpContext(1850);
  if (!Loaded()) return;
  // Made before anything that needs its handle: the dossier request below and the information
  // record both report to it.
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
  // The note table may be absent; the caption then comes from the fallback below.
  if (TBasicData* notes = registry_.GetObject(ldDossierNote))
    texts_.NoteCaption = GetColumnCaption(notes->ColumnsInfo(), "note");
  if (texts_.NoteCaption.empty()) texts_.NoteCaption = "Poznámky";

  // The substance's own row of the register may be shared: then only its information record is edited.
  editMode_ = registry_.State().HasRight(TUserRights{TUserRight::urCiselnik}, TReport::Silent) ? 1 : 2;
  // Two separate locks: a missing right sets editMode_ to 2, which locks the information fields as
  // well, while a refusal for this row alone leaves editMode_ at 1, so the information record can
  // still be open to editing.
  const bool identityLocked = editMode_ == 2 || !WriteRefusal(*data, id).isEmpty();
  if (identityLocked)
    for (QWidget* c : Controls()) c->setEnabled(false);
  // Only the control is hidden; its value is still read for the dossier request and the overview.
  if (QWidget* url = ControlOf("url")) url->hide();

  // A new substance has no stored information record or kinds to look up, so infoId_ and both
  // flags keep their initial values.
  if (!IsNew()) {
    if (const std::optional<TSubstanceInfoRow> info = SubstanceInfoRowOf(registry_, id)) {
      infoId_ = info->id;
      if (KindsHold(info->kinds, 'D')) hasDossier_ = true;
    }
    const std::string kinds = GetValue("d");
    // A D in either the information record or the substance itself is enough for a dossier.
    hasDossier_ = hasDossier_ || KindsHold(kinds, 'D');
    if (KindsHold(kinds, 'C')) {
      LoadEccsClasses(registry_, annex_, id);
      // The letter C alone is not enough: the annex counts only if the loaded data really holds
      // classes.
      hasAnnex_ = AnnexHasClasses(annex_);
    }
  }
  // Comes after the annex and dossier flags are settled, since they decide whether the overview
  // tab shows.
  BuildPages();
  // The answer comes later as a message to inbox_. The last argument is the key under which the
  // destructor drops the request.
  if (hasDossier_) WindowServices().RequestDossier(GetValue("url"), id, inbox_->Handle(), this);
  setMinimumSize(SizeInFontUnits(*this, 41, 43));
}

// The flag goes up first, so an answer that still gets through during teardown is turned away by
// TakeDossierAnswer.
TvtEccsEditDetailForm::~TvtEccsEditDetailForm() {
  closing_ = true;
  WindowServices().DropRequests(this);
}

// The list number picks the column and the index picks the row: PageText(1, 2, ...) reads "v2" of
// entry 2. The list must be 0 to 2; an empty text gives the fallback.
std::string TvtEccsEditDetailForm::PageText(int list, int index, const char* fallback) const {
  static const char* const kFields[] = {"v", "v2", "v3"};
  const std::string text = PickListEntry(registry_, "eccspages", index, "", kFields[list]);
  return text.empty() ? std::string(fallback) : text;
}

// Lifts the base form's box out of its layout and puts it back as the first widget of a stack,
// with the tabs and the edit bar above it.
void TvtEccsEditDetailForm::BuildPages() {
  QWidget* outer = MainBox()->parentWidget();
  QVBoxLayout* layout = FormLayout();
  // Taken before the box is removed, so that tabs, edit bar and stack can go to this place and the
  // two after it.
  const int at = layout->indexOf(outer);
  layout->removeWidget(outer);
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("Pages"));
  // The order of the addWidget calls from here on is the numbering that StackIndexOf returns.
  pages_->addWidget(outer);
  pages_->addWidget(BuildOverviewPage());
  pages_->addWidget(BuildDossierPage());
  // The dossier's working tables are local; a store that has not made them yet gets them now.
  for (LoadData table : {ldDossierStudy, ldDossierStudyD, ldDnel, ldPNEC})
    if (!registry_.GetObject(table)) registry_.AddTable(table);
  // These areas stay empty until BuildInfoPages runs; infoPages_ keeps them in page order, so page
  // 4 is entry 0.
  for (int page = 4; page <= 6; ++page) {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("InfoPage%1").arg(page));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    infoPages_.push_back(scroll);
    pages_->addWidget(scroll);
  }
  BuildPageTabs();
  layout->insertWidget(at, pageTabs_);
  BuildEditBar();
  layout->insertWidget(at + 1, editBar_);
  editBar_->hide();
  layout->insertWidget(at + 2, pages_, 1);
}

QWidget* TvtEccsEditDetailForm::BuildOverviewPage() {
  overview_ = new QTextBrowser(this);
  overview_->setObjectName(QStringLiteral("OverviewView"));
  // The browser must not follow links itself: it would try to load the target as its own document.
  // Clicks go to OpenLink instead.
  overview_->setOpenLinks(false);
  connect(overview_, &QTextBrowser::anchorClicked, this, &TvtEccsEditDetailForm::OpenLink);
  overview_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(overview_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ShowViewerMenu(overview_, at); });
  auto* overviewPage = new QWidget(this);
  auto* overviewLayout = new QVBoxLayout(overviewPage);
  overviewLayout->setContentsMargins(12, 8, 12, 8);
  overviewLayout->addWidget(overview_, 1);
  // Its contents are thrown away and rebuilt by RefreshOverviewPictures, so nothing else should
  // keep labels from it.
  pictureRow_ = new QWidget(overviewPage);
  pictureRow_->setObjectName(QStringLiteral("OverviewPictures"));
  pictureLayout_ = new QHBoxLayout(pictureRow_);
  pictureLayout_->setContentsMargins(0, 4, 0, 4);
  overviewLayout->addWidget(pictureRow_);
  return overviewPage;
}

// The list holder has no stretch, while the text view and the detail holder have equal shares.
// ShowDossierView and ShowStudyDetails hide or show the parts that a view needs.
QWidget* TvtEccsEditDetailForm::BuildDossierPage() {
  auto* dossierPage = new QWidget(this);
  auto* dossierLayout = new QVBoxLayout(dossierPage);
  dossierLayout->setContentsMargins(12, 8, 12, 8);
  dossierTabs_ = new TOfficeTabSet(dossierPage);
  dossierTabs_->setObjectName(QStringLiteral("DossierTabs"));
  dossierView_ = new QTextBrowser(dossierPage);
  dossierView_->setObjectName(QStringLiteral("DossierView"));
  dossierView_->setOpenLinks(false);
  connect(dossierView_, &QTextBrowser::anchorClicked, this, &TvtEccsEditDetailForm::OpenLink);
  dossierView_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(dossierView_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ShowViewerMenu(dossierView_, at); });
  connect(dossierTabs_, &QTabBar::currentChanged, this, [this] { ShowDossierView(); });
  listHolder_ = new QWidget(dossierPage);
  listHolder_->setObjectName(QStringLiteral("DossierListHolder"));
  (new QVBoxLayout(listHolder_))->setContentsMargins(0, 0, 0, 0);
  detailHolder_ = new QWidget(dossierPage);
  detailHolder_->setObjectName(QStringLiteral("DossierDetailHolder"));
  (new QVBoxLayout(detailHolder_))->setContentsMargins(0, 0, 0, 0);
  dossierLayout->addWidget(dossierTabs_);
  dossierLayout->addWidget(listHolder_);
  dossierLayout->addWidget(dossierView_, 1);
  dossierLayout->addWidget(detailHolder_, 1);
  return dossierPage;
}

// Every tab is added, and the ones without content are hidden rather than removed, because a tab's
// index is cast to TSubstancePage throughout the form.
void TvtEccsEditDetailForm::BuildPageTabs() {
  pageTabs_ = new TOfficeTabSet(this);
  pageTabs_->setObjectName(QStringLiteral("PageTabs"));
  static const char* const kFallbacks[] = {"Identifikace", "Klasifikace", "Zdraví", "Životní prostředí",
                                           "Informace", "DNEL", "PNEC"};
  for (int i = 0; i < 7; ++i) pageTabs_->addTab(UTF8ToStr(PageText(0, i, kFallbacks[i])));
  pageTabs_->setTabVisible(1, hasAnnex_ || hasDossier_);
  // Health and Environment wait for the dossier itself; TakeDossierAnswer shows them once it knows
  // which studies and values there are.
  pageTabs_->setTabVisible(2, false);
  pageTabs_->setTabVisible(3, false);
  // Connected after the tabs are added: the first addTab selects a tab, which would otherwise call
  // ShowPage while the form is half built.
  connect(pageTabs_, &QTabBar::currentChanged, this, [this](int i) { ShowPage(static_cast<TSubstancePage>(i)); });
}

// The edit bar of the information pages: the import of a classification.
void TvtEccsEditDetailForm::BuildEditBar() {
  editBar_ = new QWidget(this);
  editBar_->setObjectName(QStringLiteral("EditBar"));
  auto* bar = new QHBoxLayout(editBar_);
  bar->setContentsMargins(12, 4, 12, 0);
  importButton_ = new QToolButton(editBar_);
  importButton_->setObjectName(QStringLiteral("btn_import"));
  importButton_->setText(SubstanceEditorText(TranslatedText(&registry_, "btn_import"), "Převzít"));
  importButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // The button has no action of its own, so a click opens the menu at once.
  importButton_->setPopupMode(QToolButton::InstantPopup);
  if (HasPicture(QStringLiteral("MERGE"))) importButton_->setIcon(PictureIcon(QStringLiteral("MERGE")));
  auto* menu = new QMenu(importButton_);
  static const char* const kImportFallbacks[] = {"Z harmonizované klasifikace", "Z registračního dossier"};
  // The loop number is both the TClassSource value passed on and the action's position, by which
  // UpdateEditBar finds it: 0 annex, 1 dossier.
  for (int source = 0; source < 2; ++source) {
    QAction* action = menu->addAction(SubstanceEditorText(PickListEntry(registry_, "btn_import", source, ""), kImportFallbacks[source]));
    action->setObjectName(source == 0 ? QStringLiteral("ImportAnnex") : QStringLiteral("ImportDossier"));
    connect(action, &QAction::triggered, this,
            [this, source] { ImportClassification(static_cast<TClassSource>(source)); });
  }
  importButton_->setMenu(menu);
  bar->addWidget(importButton_);
  bar->addStretch(1);
}

// Brings the bar in line with the current tab, the available sources and the edit mode. It must
// run again whenever one of these or infoBuilt_ changes.
void TvtEccsEditDetailForm::UpdateEditBar() {
  const int page = pageTabs_->currentIndex();
  // The information, DNEL and PNEC tabs are the last three, so one comparison covers them.
  const bool infoPage = page >= static_cast<int>(TSubstancePage::Information);
  editBar_->setVisible(infoPage && (hasAnnex_ || hasDossier_));
  importButton_->setEnabled(editMode_ == 1 && infoBuilt_);
  if (QMenu* menu = importButton_->menu()) {
    const QList<QAction*> actions = menu->actions();
    actions[0]->setVisible(hasAnnex_);
    actions[1]->setVisible(hasDossier_);
  }
}

// Reached from a tab click and also called directly by the keyboard, by an arriving dossier and by
// a refused field. A request for a hidden tab does nothing.
void TvtEccsEditDetailForm::ShowPage(TSubstancePage page) {
  const int index = static_cast<int>(page);
  if (!pageTabs_->isTabVisible(index)) return;
  {
    // Without the blocker, setting the index would emit currentChanged and enter ShowPage a second
    // time.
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
  // Last, because building the information pages may just have set infoBuilt_, which enables the
  // import button.
  UpdateEditBar();
}

// Rebuilt from the current data each time the page is shown, so edits to the index field appear.
// The dossier's own address goes before the one in the field.
void TvtEccsEditDetailForm::RefreshOverview() {
  overview_->setHtml(UTF8ToStr(ClassificationOverviewHTML(registry_, annex_, hasAnnex_, dossier_, hasDossier_, texts_,
                                                          GetValue("i"), dossier_.Url.empty() ? GetValue("url")
                                                                                             : dossier_.Url)));
  RefreshOverviewPictures();
}

void TvtEccsEditDetailForm::RefreshOverviewPictures() {
  // takeAt hands over the item but not its widget, so both are deleted. For gaps and the stretch
  // the widget is null, which delete accepts.
  while (QLayoutItem* item = pictureLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const TOverviewPictures pictures = OverviewPictures(registry_, annex_, hasAnnex_, dossier_, hasDossier_);
  // Four text lines high, so the pictures grow with the font.
  const int size = fontMetrics().height() * 4;
  const auto add = [&](const std::string& picture, const std::string& hint, int side) {
    auto* label = new QLabel(pictureRow_);
    label->setObjectName(UTF8ToStr("Picture_" + picture));
    QPixmap pixmap = PictureByName(UTF8ToStr(picture), side);
    // A dossier variant that is missing: the pictogram itself.
    if (pixmap.isNull() && picture.size() > 1 && picture.back() == 'D')
      pixmap = PictureByName(UTF8ToStr(picture.substr(0, picture.size() - 1)), side);
    // Neither the variant nor the plain picture exists: the hint is written out, so the hazard is
    // still shown.
    if (pixmap.isNull()) label->setText(UTF8ToStr(hint));
    else label->setPixmap(pixmap);
    label->setToolTip(UTF8ToStr(hint));
    label->setAccessibleName(UTF8ToStr(hint));
    pictureLayout_->addWidget(label, 0, Qt::AlignBottom);
  };
  for (const std::string& code : pictures.Annex) add(code, PictogramHint(code), size);
  if (!pictures.Annex.empty()) pictureLayout_->addSpacing(12);
  // The added D asks for the dossier variant of the pictogram; the hint is looked up by the plain
  // code.
  for (const std::string& code : pictures.Dossier) add(code + "D", PictogramHint(code), size);
  // The flags have no drawings of their own: a framed short word stands for each.
  for (const auto& [flag, text] : pictures.Flags) {
    // The caption drops the flag's first two characters, and the object name keeps them all. A
    // flag shorter than two characters would make substr throw.
    auto* label = new QLabel(UTF8ToStr(flag.substr(2)), pictureRow_);
    label->setObjectName(UTF8ToStr("Flag_" + flag));
    label->setFrameShape(QFrame::Box);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumSize(size / 2, size / 2);
    label->setToolTip(UTF8ToStr(text));
    label->setAccessibleName(UTF8ToStr(text));
    pictureLayout_->addWidget(label, 0, Qt::AlignBottom);
  }
  pictureLayout_->addStretch(1);
  // The stretch just added always counts as one item, so a count of 1 means there is nothing to
  // show and the row is hidden.
  pictureRow_->setVisible(pictureLayout_->count() > 1);
}

// Labels come in display order: annex, dossier, flags. Gaps have no widget and are skipped. The
// pointers die with the next RefreshOverviewPictures.
std::vector<QLabel*> TvtEccsEditDetailForm::OverviewPictureLabels() const {
  std::vector<QLabel*> labels;
  for (int i = 0; i < pictureLayout_->count(); ++i)
    if (auto* label = qobject_cast<QLabel*>(pictureLayout_->itemAt(i)->widget())) labels.push_back(label);
  return labels;
}

// The page tab in front decides the group, so ShowPage must have set it before. Each dossier tab
// carries a number for ShowDossierView: the index in kStudyKinds, 50 for PNEC or 100 for DNEL. The
// numbers stay distinct only while kStudyKinds has at most 50 entries.
void TvtEccsEditDetailForm::RebuildDossierTabs() {
  const bool health = pageTabs_->currentIndex() == static_cast<int>(TSubstancePage::Health);
  // Each removed or added tab could emit currentChanged and draw a view from a half-filled bar;
  // with signals blocked, the single call at the end does it.
  const QSignalBlocker block(dossierTabs_);
  while (dossierTabs_->count() > 0) dossierTabs_->removeTab(0);
  for (const std::string& kind : dossier_.StudyKinds) {
    if (!IsStudyKindOfGroup(dossier_, kind, health ? TStudyGroup::Human : TStudyGroup::Environment)) continue;
    for (std::size_t k = 0; k < kStudyKinds.size(); ++k)
      if (kind == kStudyKinds[k]) dossierTabs_->setTabData(dossierTabs_->addTab(UTF8ToStr(kind)), static_cast<int>(k));
  }
  // The value range must match the one in TakeDossierAnswer, which uses it to decide whether the
  // page tab is shown at all.
  if (health && HasDnelValues(dossier_, 0, 17)) dossierTabs_->setTabData(dossierTabs_->addTab(QStringLiteral("DNEL")), 100);
  if (!health && HasPnecValues(dossier_, 0, 8)) dossierTabs_->setTabData(dossierTabs_->addTab(QStringLiteral("PNEC")), 50);
  dossierTabs_->setCurrentIndex(dossierTabs_->count() > 0 ? 0 : -1);
  // The bar was measured empty: its height follows the new tabs now, not at the next layout pass.
  if (QLayout* layout = dossierTabs_->parentWidget()->layout()) layout->activate();
  ShowDossierView();
}

// Shows the selected dossier tab in one of three ways: a value table alone, a study list with the
// details of its current row, or a text when there are no studies. What the previous tab left
// behind is cleared first.
void TvtEccsEditDetailForm::ShowDossierView() {
  const int tab = dossierTabs_->currentIndex();
  const int view = tab < 0 ? -1 : dossierTabs_->tabData(tab).toInt();
  const std::string language = registry_.State().GetLanguage();
  dossierView_->clear();
  dossierView_->show();
  delete detailList_;
  // Assignvtw frees whatever the slot holds, so a deleted tree must not stay in it.
  detailList_ = nullptr;
  detailHolder_->hide();
  if (view == 50 || view == 100) {
    const bool dnel = view == 100;
    // Frees the old tree and puts a new one into dossierList_, which is why the wiring has to be
    // repeated after each call.
    Assignvtw(dossierList_, listHolder_, registry_, dnel ? ldDnel : ldPNEC,
              dnel ? TDossierListKind::Dnel : TDossierListKind::Pnec,
              LoadDossierStudies(registry_, dossier_, 0, dnel ? dgDnel : dgPnec, language));
    WireDossierList(dossierList_, dnel ? TDossierListKind::Dnel : TDossierListKind::Pnec);
    dossierView_->hide();
    // The selection starts at row 1 for DNEL and row 2 for PNEC, and only if the table has that
    // row.
    if (QAbstractItemModel* model = dossierList_->model(); model && model->rowCount() > (dnel ? 1 : 2))
      dossierList_->setCurrentIndex(model->index(dnel ? 1 : 2, 0));
    dossierList_->setFocus();
    return;
  }
  // The studies of the kind: their index among the kinds the dossier lists.
  int position = -1;
  // The tab's number counts in kStudyKinds, but the loader wants the place in the dossier's own
  // list. If the known kinds are A, B, C and the dossier lists C, A, the tab of C has view 2 and
  // position 0.
  if (view >= 0 && view < static_cast<int>(kStudyKinds.size()))
    for (std::size_t k = 0; k < dossier_.StudyKinds.size(); ++k)
      if (dossier_.StudyKinds[k] == kStudyKinds[static_cast<std::size_t>(view)]) position = static_cast<int>(k);
  std::unique_ptr<TSQLTolvaTableDB> rows =
      position < 0 ? nullptr : LoadDossierStudies(registry_, dossier_, position, dgStudies, language);
  if (!rows || !rows->HasData()) {
    // The old list belongs to another tab and must go, or it would stay above the text.
    delete dossierList_;
    dossierList_ = nullptr;
    dossierView_->setHtml(UTF8ToStr(DossierStudiesHTML(dossier_, -1, texts_)));
    return;
  }
  Assignvtw(dossierList_, listHolder_, registry_, ldDossierStudy, TDossierListKind::Studies, std::move(rows));
  WireDossierList(dossierList_, TDossierListKind::Studies);
  // The selection model is new with each tree, so this comes after Assignvtw; it also comes before
  // the first row is chosen, so that this choice already fills the details.
  connect(dossierList_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { ShowStudyDetails(current); });
  dossierList_->setCurrentIndex(dossierList_->model()->index(0, 0));
  dossierList_->setFocus();
}

// Expects a fresh tree whose parent has a layout, as both holders do. The connections need no
// undoing: they end when the tree, their sender, is deleted.
void TvtEccsEditDetailForm::WireDossierList(QTreeView* list, TDossierListKind kind) {
  list->setObjectName(kind == TDossierListKind::StudyResults ? QStringLiteral("DossierDetailList")
                                                             : QStringLiteral("DossierList"));
  list->parentWidget()->layout()->addWidget(list);
  list->show();
  connect(list, &QWidget::customContextMenuRequested, this,
          [this, list, kind](const QPoint& at) { ShowListMenu(list, kind, at); });
  if (kind != TDossierListKind::Studies) return;
  // The study's name is its link: the pointer says so, a click opens it.
  list->setMouseTracking(true);
  // The view emits this signal only with mouse tracking on, or while a button is pressed.
  connect(list, &QAbstractItemView::entered, list, [list](const QModelIndex& index) {
    list->viewport()->setCursor(index.column() == 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
  });
  connect(list, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (index.column() == 0) OpenLink(QUrl(index.data(kDossierLinkRole).toString()));
  });
}

// The row carries the study's index in the dossier, and that one number selects both the text
// above and the results below. Without a valid row both are emptied.
void TvtEccsEditDetailForm::ShowStudyDetails(const QModelIndex& node) {
  delete detailList_;
  detailList_ = nullptr;
  if (!node.isValid()) {
    dossierView_->clear();
    detailHolder_->hide();
    return;
  }
  const int study = node.data(kDossierRowRole).toInt();
  dossierView_->setHtml(UTF8ToStr(StudyDetailsHTML(dossier_, study, texts_)));
  Assignvtw(detailList_, detailHolder_, registry_, ldDossierStudyD, TDossierListKind::StudyResults,
            LoadDossierStudies(registry_, dossier_, study, dgStudyResults, registry_.State().GetLanguage()));
  WireDossierList(detailList_, TDossierListKind::StudyResults);
  detailHolder_->show();
}

// Builds one menu for lists and text views. The link entries appear only if SafeLink accepts the
// address, and they use the text it returned, not the raw one. The copy entry is always there, but
// disabled for an empty text.
void TvtEccsEditDetailForm::ShowMenuFor(const QString& text, const std::string& link, const QPoint& at) {
  // A handle, not the stack: should this window go while the menu is open, the handle frees the menu.
  TFormPtr<QMenu> menu(new QMenu(this));
  menu->setObjectName(QStringLiteral("DossierMenu"));
  static const char* const kFallbacks[] = {"Kopírovat", "Kopírovat odkaz", "Otevřít odkaz"};
  const auto caption = [this](int i) { return SubstanceEditorText(PickListEntry(registry_, "dossiermenu", i, ""), kFallbacks[i]); };
  const std::string safe = SafeLink(link);
  if (!safe.empty()) {
    menu->addAction(caption(2), this, [this, safe] { OpenLink(QUrl(UTF8ToStr(safe))); })->setObjectName(QStringLiteral("OpenLink"));
    menu->addAction(caption(1), this, [safe] { CopyToClipboard(UTF8ToStr(safe)); })->setObjectName(QStringLiteral("CopyLink"));
    menu->addSeparator();
  }
  // The caption holds a shortened text, at most 30 characters, while the action copies the full
  // one from its own copy.
  QAction* copy = menu->addAction(caption(0) + QStringLiteral("   ") + DossierMenuCaptionText(text), this,
                                 [text] { CopyToClipboard(text); });
  copy->setObjectName(QStringLiteral("CopyText"));
  copy->setEnabled(!text.isEmpty());
  // Keeps the captions of the latest menu without the separators, even when the menu is not
  // opened.
  lastMenuTexts_.clear();
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) lastMenuTexts_.push_back(a->text());
  // With menuShowing_ off, the menu is built and recorded but never runs.
  if (menuShowing_) RunModal(*menu, at, this);
}

// For a scroll area Qt gives the menu position in viewport coordinates, which is what indexAt
// expects and what is mapped to the screen. Only the name column of the study list passes a link.
void TvtEccsEditDetailForm::ShowListMenu(QTreeView* list, TDossierListKind kind, const QPoint& at) {
  const QModelIndex index = list->indexAt(at);
  if (!index.isValid()) return;
  const std::string link =
      kind == TDossierListKind::Studies && index.column() == 0 ? index.data(kDossierLinkRole).toString().toStdString() : "";
  ShowMenuFor(index.data().toString(), link, list->viewport()->mapToGlobal(at));
}

void TvtEccsEditDetailForm::ShowViewerMenu(QTextBrowser* viewer, const QPoint& at) {
  QString text = viewer->textCursor().selectedText();
  // Qt marks paragraph breaks in selected text with a special character; as spaces they give a
  // one-line text.
  text.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
  ShowMenuFor(text, viewer->anchorAt(at).toStdString(), viewer->viewport()->mapToGlobal(at));
}

// Returns true only if the answer was read and taken over. A closing window or an unreadable
// answer leaves everything as it was.
bool TvtEccsEditDetailForm::TakeDossierAnswer(const std::string& answer) {
  if (closing_) return false;
  // Read into a local first, so a failure halfway cannot damage the dossier on display.
  TDossierInfo taken;
  if (!DossierFromAnswer(registry_, taken, answer, IsNew() ? -1 : Data()->ID)) return false;
  dossier_ = std::move(taken);
  hasDossier_ = true;
  // An empty number does not wipe the field, and an equal one does not touch it.
  if (QWidget* r = ControlOf("r"); r && !dossier_.RegNo.empty() && ControlText(r) != UTF8ToStr(dossier_.RegNo))
    SetControlText(r, UTF8ToStr(dossier_.RegNo));
  pageTabs_->setTabVisible(1, true);
  pageTabs_->setTabVisible(2, DossierHasStudyGroup(dossier_, TStudyGroup::Human) || HasDnelValues(dossier_, 0, 17));
  pageTabs_->setTabVisible(3, DossierHasStudyGroup(dossier_, TStudyGroup::Environment) || HasPnecValues(dossier_, 0, 8));
  // Only a visible page built from the dossier is redrawn; the others read dossier_ when they are
  // next shown.
  const auto page = static_cast<TSubstancePage>(pageTabs_->currentIndex());
  if (page == TSubstancePage::Overview || page == TSubstancePage::Health || page == TSubstancePage::Environment)
    ShowPage(page);
  return true;
}

// Builds all three information pages in one go and only once. If the table or the record cannot be
// had, infoBuilt_ stays false, and the next visit tries again.
void TvtEccsEditDetailForm::BuildInfoPages() {
  if (infoBuilt_) return;
  TBasicData* table = registry_.GetObject(ldECCSInfo);
  if (!table) return;
  info_ = TJSONData::CreateFromTemplate(this, table->GetSchema(1), table, infoId_, TRecordLanguages::One, inbox_->Handle(), "tolva");
  if (!info_ || !info_->Valid) {
    // Dropped so that a non-null info_ means a usable record, which EndSave and StartInfoSave rely
    // on.
    info_.reset();
    return;
  }
  infoBuilt_ = true;
  // The information record has its own refusal check, separate from the substance's.
  const bool locked = editMode_ == 2 || !WriteRefusal(*table, infoId_).isEmpty();
  const json::value& document = info_->Records.front().Document;
  TInfoBoxes boxes{infoPages_,
                   {{{PickListEntry(registry_, "eccsinfotxt", 1, ""), PickListEntry(registry_, "eccsinfotxt", 7, ""),
                      texts_.ClassTitle},
                     {PickListEntry(registry_, "eccsinfotxt", 9, ""), PickListEntry(registry_, "eccsinfotxt", 10, ""), ""},
                     {PickListEntry(registry_, "eccsinfotxt", 11, ""), "", ""}}}};
  const int unit = fontMetrics().horizontalAdvance(QStringLiteral("XX"));
  // Cells used so far in each grid, two to a row: n / 2 is the row, n % 2 the column.
  std::map<QGridLayout*, int> filled;
  // Made on demand, the table may predate its column definitions (they can
  // come from the snapshot before the pull): read them now.
  if (table->ColumnsInfo().empty()) table->RefreshColumnsInfo();
  for (const TColumnInfo& column : table->ColumnsInfo()) {
    // The link to the substance is no field for the user; StartInfoSave writes it.
    if (column.FieldName == "eccsid") continue;
    const TColumnType type = ColumnTypeOf(column);
    if (type == TColumnType::None || type == TColumnType::Calculated) continue;
    const TInfoPlace place = InfoPlaceOf(column.FieldName);
    QGridLayout* grid = boxes.GridOf(place);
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
      // A wide field needs a row of its own. With n = 3 the next cell is the right half of row 1;
      // n becomes 4, the field fills row 2, and n = 6 sends the next one to row 3.
      if (n % 2) ++n;
      field->PlaceInRow(*grid, n / 2, 0, 2);
      n += 2;
    } else {
      field->PlaceInRow(*grid, n / 2, n % 2, 1);
      ++n;
    }
    if (locked) field->Control()->setEnabled(false);
    QWidget* control = field->Control();
    // textEdited reports typing only, not values set by code, so filling the fields does not mark
    // the record as changed.
    if (auto* edit = control->findChild<QLineEdit*>())
      connect(edit, &QLineEdit::textEdited, this, [this, control] { OnChange(control); });
    infoFields_.push_back(std::move(field));
  }
  // After the loop, so that the classification controls come below the fields already placed in
  // the same box.
  BuildClassControls(boxes.GridOf({4, 2}), document, locked ? TInfoAccess::Locked : TInfoAccess::Editable);
  // Needed here too, since the import can build the pages without going through ShowPage.
  UpdateEditBar();
}

void TvtEccsEditDetailForm::BuildClassControls(QGridLayout* grid, const json::value& document, TInfoAccess access) {
  // Gives a member as text: a string as it is, another value serialised, so the number 1 becomes
  // "1", and a missing one as empty.
  const auto member = [&](const char* name) {
    const json::value* v = document.is_object() ? document.as_object().if_contains(name) : nullptr;
    return v ? (v->is_string() ? std::string(v->as_string()) : json::serialize(*v)) : std::string();
  };
  classRows_ = BuildClassLimitRows(registry_, member("CL"), member("h"), registry_.State().GetLanguage());
  hList_.clear();
  for (const std::string& code : SplitDossierList(member("h"))) hList_.push_back(code);
  static const char* const kLabels[] = {"Klasifikace", "H-věty", "Zdroj klasifikace"};
  const auto label = [&](int i) { return SubstanceEditorText(PickListEntry(registry_, "eccsclass", i, ""), kLabels[i]); };
  int row = grid->rowCount();
  classEdit_ = new TEditBtn(grid->parentWidget());
  classEdit_->setObjectName(QStringLiteral("info_cl"));
  classEdit_->SetLabelText(label(0));
  classEdit_->SetLabelPosition(TLabeledField::LabelPosition::Left);
  SetupEditBtn(classEdit_, ekPick, 0);
  // The text is derived from classRows_; changes are made in the list behind the button.
  classEdit_->Edit()->setReadOnly(true);
  TControlData* entry = AllControls().GetObject(classEdit_);
  entry->FieldName = "cl";
  entry->LookupTable = ldClassI;
  // The pick list edits the working rows; it is neither a full list nor kept in the history.
  entry->ListOptionsRemove |= 0x2 | 0x4;
  // The working rows must match classRows_ before a lookup reads them.
  entry->OnBeforeLookup = [this](QObject*) { FillClassRows(); };
  connect(classEdit_, &TEditBtn::ButtonClicked, this, [this] { EditClassRows(); });
  grid->addWidget(classEdit_, row++, 0, 1, 2);
  hEdit_ = new QLineEdit(grid->parentWidget());
  hEdit_->setObjectName(QStringLiteral("info_h"));
  hEdit_->setReadOnly(true);
  auto* hLabel = new QLabel(label(1), grid->parentWidget());
  hLabel->setBuddy(hEdit_);
  grid->addWidget(hLabel, row, 0);
  grid->addWidget(hEdit_, row++, 1);
  classKind_ = new QComboBox(grid->parentWidget());
  classKind_->setObjectName(QStringLiteral("info_cltyp"));
  static const char* const kKinds[] = {"Vlastní klasifikace", "Harmonizovaná klasifikace", "Registrační dossier"};
  // The number is stored with each entry, because positions shift when entries are removed below.
  for (int i = 0; i < 3; ++i) classKind_->addItem(SubstanceEditorText(PickListEntry(registry_, "cltyp", i, ""), kKinds[i]), i);
  // Without a dossier (or annex data) its entry is not offered.
  if (!hasDossier_) classKind_->removeItem(2);
  // Entry 2 has to be removed before entry 1, or the dossier entry would already have moved up to
  // position 1.
  if (!hasAnnex_) classKind_->removeItem(1);
  // Looks for the stored number, not the position. A missing value reads as 0, and a kind that is
  // not offered falls back to the first entry.
  const int kind = classKind_->findData(std::atoi(member("cltyp").c_str()));
  classKind_->setCurrentIndex(kind < 0 ? 0 : kind);
  // This signal comes from the user's choice only, so setting the index above does not count as a
  // change.
  connect(classKind_, &QComboBox::activated, this, [this] { infoChanged_ = true; });
  auto* kindLabel = new QLabel(label(2), grid->parentWidget());
  kindLabel->setBuddy(classKind_);
  grid->addWidget(kindLabel, row, 0);
  grid->addWidget(classKind_, row++, 1);
  if (access == TInfoAccess::Locked)
    for (QWidget* w : std::initializer_list<QWidget*>{classEdit_, classKind_}) w->setEnabled(false);
  ShowClassRows();
}

// Brings both fields in line with classRows_ and hList_ and must follow every change to them.
// Before the controls exist it does nothing.
void TvtEccsEditDetailForm::ShowClassRows() {
  if (!classEdit_) return;
  classEdit_->setText(UTF8ToStr(ClassLimitRowsText(registry_, classRows_)));
  AllControls().GetObject(classEdit_)->Value = ClassLimitRowsJSON(classRows_);
  std::string text;
  for (const std::string& h : hList_) text += (text.empty() ? "" : ", ") + h;
  hEdit_->setText(UTF8ToStr(text));
}

// The leading :: is needed: the plain name would find this method and call it without end.
void TvtEccsEditDetailForm::FillClassRows() { ::FillClassRows(registry_, classRows_); }

void TvtEccsEditDetailForm::EditClassRows() {
  // The rows are changed in the list itself (add, change, delete), so it opens
  // as an edit list: a pick list would wait for rows to be checked. Without
  // its working table the classification stays as it is.
  TBasicData* table = registry_.GetObject(ldClassI);
  if (!table) return;
  // The list works on the table and not on classRows_, so the rows are copied there first and read
  // back by TakeClassRows.
  FillClassRows();
  TOwnedListForm list = WindowServices().MakeListForm(table, eoEditStrip, 0, nullptr);
  if (!list) return;
  // This window may be destroyed while the list runs modally; the pointer then turns null and the
  // rows are left alone.
  QPointer<TvtEccsEditDetailForm> self(this);
  list.form->PoolShowModal();
  if (self) TakeClassRows();
}

void TvtEccsEditDetailForm::TakeClassRows() {
  std::vector<TClassLimitRow> rows = ::TakeClassRows(registry_);
  // Opening and closing the list without a change must not mark the record as changed.
  if (rows == classRows_) return;
  classRows_ = std::move(rows);
  // The H list follows the rows from here on, in their order, leaving out rows without a code.
  hList_.clear();
  for (const TClassLimitRow& row : classRows_)
    if (!row.H.empty()) hList_.push_back(row.H);
  ShowClassRows();
  infoChanged_ = true;
}

// Takes a classification into the form only; nothing is stored until OK. Rows and H list are
// replaced outright, even by empty ones, while the single fields keep their value when the source
// has none.
void TvtEccsEditDetailForm::ImportClassification(TClassSource source) {
  if (editMode_ != 1) return;
  if (!infoBuilt_) BuildInfoPages();
  // Still not built means there is no record to import into.
  if (!infoBuilt_) return;
  const TImportedClassification taken =
      source == TClassSource::Dossier ? ClassificationFromDossier(dossier_) : ClassificationFromAnnex(annex_);
  classRows_ = taken.Rows;
  hList_ = taken.H;
  ShowClassRows();
  // An empty value is not written: an empty dossier keeps what the record holds.
  const auto write = [this](const char* field, const std::string& value) {
    if (value.empty()) return;
    for (const auto& f : infoFields_)
      if (f->FieldName() == field) f->Write(value);
  };
  if (source == TClassSource::Dossier) {
    write("color", taken.Color);
    write("r", taken.RegNo);
    write("ph", taken.PH);
    // Keys and values are matched by position, so both arrays must keep the same order.
    for (std::size_t i = 0; i < kDnelKeys.size(); ++i) write(kDnelKeys[i], taken.Dnel[i]);
    for (std::size_t i = 0; i < kPnecKeys.size(); ++i) write(kPnecKeys[i], taken.Pnec[i]);
    // The state has no control, so it waits in importedState_ for StartInfoSave; -1 means the
    // source gave none.
    if (taken.State != -1) importedState_ = taken.State;
  }
  // The first entry, the substance's own classification, is never removed, so position 0 always
  // exists.
  classKind_->setCurrentIndex(0);
  infoChanged_ = true;
}

// Finds only controls made from the column definitions, not the classification ones; null for an
// unknown name or before the pages are built.
QWidget* TvtEccsEditDetailForm::InfoControl(const std::string& fieldName) const {
  for (const auto& field : infoFields_)
    if (field->FieldName() == fieldName) return field->Control();
  return nullptr;
}

// Splits changes between the two records: an information field sets infoChanged_ and stops here,
// and any other control goes to the base class as a change of the substance.
void TvtEccsEditDetailForm::OnChange(QWidget* control) {
  for (const auto& field : infoFields_)
    if (field->Control() == control) {
      infoChanged_ = true;
      return;
    }
  TvtEditDetailForm::OnChange(control);
}

// A changed, writable substance is saved through the base class, and EndSave then continues with
// the information record. If only that record changed, it is saved directly. With nothing to save
// there, or for a new substance without an ID to link to, the base class decides.
void TvtEccsEditDetailForm::btn_okClick() {
  // A second click during either save is ignored.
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

// When information is still waiting, the base class is not called: the window stays open and
// InfoSaveEnded closes it later. The ID is read here, after the substance has been saved.
void TvtEccsEditDetailForm::EndSave(bool saved) {
  if (saved && infoChanged_ && info_) {
    StartInfoSave(Data()->ID);
    return;
  }
  TvtEditDetailForm::EndSave(saved);
}

// Checks every field before it writes any, so a refused value leaves info_ untouched. True means
// only that the save has started; its result comes to InfoSaveEnded.
bool TvtEccsEditDetailForm::StartInfoSave(std::int64_t substanceId) {
  if (!info_) return false;
  for (const auto& field : infoFields_)
    if (const std::optional<std::string> why = field->Refusal()) {
      ETolvaException e(TError::Err_invalid_value, {field->Label().toStdString(), *why});
      e.ShowError();
      // The refused field may be on another page, which must be shown before the control can take
      // the focus.
      ShowPage(static_cast<TSubstancePage>(InfoPlaceOf(field->FieldName()).page));
      field->Control()->setFocus();
      return false;
    }
  for (const auto& field : infoFields_) info_->SetValue(0, field->FieldName(), field->Read());
  info_->SetValue(0, "eccsid", substanceId);
  // Without the classification controls their members are not written, so the record keeps what it
  // has.
  if (classEdit_) {
    info_->SetValue(0, "CL", json::parse(ClassLimitRowsJSON(classRows_)));
    json::array h;
    for (const std::string& code : hList_) h.emplace_back(code);
    info_->SetValue(0, "h", std::move(h));
    // The entry's stored number, not its position: without annex data the dossier stands at
    // position 1 but still means 2.
    info_->SetValue(0, "cltyp", classKind_->currentData().toInt());
    if (importedState_ != -1) info_->SetValue(0, "State", importedState_);
  }
  info_->SetProgressWindow(inbox_->Handle());
  // Set before the update starts, because InfoSaveEnded ignores an end that arrives while the flag
  // is off.
  infoSaving_ = true;
  info_->Update(false);
  return true;
}

// Waits for the end of the save and skips messages about its progress. Failed() then decides: 0 is
// stored, 1 is not sent, and other values show the record's own error. Both failures leave the
// window open and infoChanged_ set.
void TvtEccsEditDetailForm::InfoSaveEnded(TWindowMessage& message) {
  TThreadProgressInfo progress;
  ReadProgressMessage(message, progress);
  if (progress.Kind != pkDone && progress.Kind != pkFailed) return;
  if (!info_ || !infoSaving_) return;
  // Cleared before close() is called below, since closeEvent refuses to close while it is set.
  infoSaving_ = false;
  const std::uint8_t failed = info_->Failed();
  if (failed == 0) {
    info_->ApplyResponse();
    // Read after the response is applied, so that a record saved for the first time brings its new
    // ID.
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
  info_->ShowUpdateError();
}

// The inbox serves two senders: save progress is told apart by its message number, and anything
// else is tried as the end of a dossier request. An end without an answer changes nothing.
void TvtEccsEditDetailForm::HandleServiceMessage(TWindowMessage& message) {
  if (message.message == WM_SAVE_PROGRESS) {
    InfoSaveEnded(message);
    return;
  }
  if (const std::optional<TDossierEnd> end = TakeDossierEnd(message); end && end->Answered())
    TakeDossierAnswer(*end->answer);
}

// Links from the text views, the study list and the menu all pass here; one that SafeLink turns
// into an empty text is silently not opened.
void TvtEccsEditDetailForm::OpenLink(const QUrl& url) {
  const std::string safe = SafeLink(url.toString().toStdString());
  if (!safe.empty()) OpenExternal(safe, TOpenKind::Link, this);
}

// The window must outlive a running save, whose end is delivered to its inbox.
void TvtEccsEditDetailForm::closeEvent(QCloseEvent* event) {
  if (infoSaving_) {
    event->ignore();
    return;
  }
  TvtEditDetailForm::closeEvent(event);
  // Only after the base class agreed: a refused close must leave the form able to take its
  // dossier.
  if (event->isAccepted()) closing_ = true;
}

void TvtEccsEditDetailForm::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() & Qt::ControlModifier && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
    // Qt reports Shift+Tab as its own key, Backtab, so both forms are accepted.
    const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
    const int count = pageTabs_->count();
    for (int step = 1; step < count; ++step) {
      // Adding count - step goes backwards without a negative remainder: of 7 tabs, one step back
      // from 0 is (0 + 6) % 7 = 6. Hidden tabs are passed over, so with 2 and 3 hidden, forward
      // from 1 leads to 4.
      const int next = (pageTabs_->currentIndex() + (back ? count - step : step)) % count;
      if (!pageTabs_->isTabVisible(next)) continue;
      ShowPage(static_cast<TSubstancePage>(next));
      event->accept();
      return;
    }
  }
  TvtEditDetailForm::keyPressEvent(event);
}

// True only if the window was closed with an accepted result; a missing table, a record that did
// not load and a cancelled edit all give false.
bool EditSubstance(const TRecordEditorCall& call) {
  if (!call.table) return false;
  TFormPtr<TvtEccsEditDetailForm> form =
      MakeForm<TvtEccsEditDetailForm>(call.owner, call.flags, call.table, call.caption, call.schema, call.id);
  if (!form->Loaded()) return false;
  return RunModal(form).Accepted();
}
