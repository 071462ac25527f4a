/*
 * Lets the user choose products, workplace, first aid and date, and turns the checked rows into a
 * preview of safety cards. The constructor builds the top group, the list and the bottom group;
 * ApplyHFilter then decides which rows show, from the picked workplaces and hFilter_. The picked
 * workplaces are kept in the registry entry of edt_aou_ and read through PickedPlaces, both for
 * filtering and for printing. While running_ is set, the handlers for picking, filtering and typed
 * first aid do nothing.
 */
#include "screens/registers/safety_card_form.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/json_list_texts.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "records/aou_list.h"
#include "records/cell_texts.h"
#include "records/hazard_consistency.h"
#include "records/hghs_info.h"
#include "records/lookup_texts.h"
#include "records/row_fields.h"
#include "reporting/preview.h"
#include "reporting/safety_card_source.h"
#include "reports/exporter.h"
#include "screens/registers/register_product_list.h"
#include "screens/registers/safety_card_rules.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/aou_row_selection.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/office_controls.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/editor/edit_setup.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/grid_view.h"
#include "ui/lists/list_window.h"
#include "ui/lists/lookup_list.h"
#include "ui/measure_helpers.h"
#include "ui/translation_rows.h"

namespace {

// The toggles in the order of the card's equipment letters.
constexpr const char* kSafetyCardToggleNames[] = {"btn_glove", "btn_resp",   "btn_mask",   "btn_shoe",
                                                  "btn_glass", "btn_shield", "btn_appron", "btn_clothing"};
// Runs parallel to kSafetyCardToggleNames: BuildBottomGroup reads both with one index, so entries
// must be moved or added in both.
constexpr const char* kSafetyCardToggleFallbacks[] = {"Rukavice", "Respirátor", "Maska", "Obuv",
                                                      "Brýle",    "Štít",       "Zástěra", "Oděv"};
// The position is the combo box index, which BuildReport passes on as the category and
// CategoryClick compares with 1. Reordering the texts alone would mislabel the categories.
constexpr const char* kSafetyCardCategoryFallbacks[] = {"Kategorie podle H vět", "Obecná karta",
                                                        "Karcinogenní, mutagenní, toxické pro reprodukci",
                                                        "Vysoce toxické a toxické", "Žíravé"};

std::string SafetyCardText(TAllData& registry, const std::string& key, const char* fallback) {
  const std::string text = TranslatedText(&registry, key);
  return text.empty() ? std::string(fallback) : text;
}

// "[[id,0,0,0],...]": the workplace list form the card texts are read from.
std::string SafetyCardAouList(const std::vector<std::int64_t>& places) {
  // Places {5, 8} become "[[5,0,0,0],[8,0,0,0]]"; no places give "[]".
  std::string list = "[";
  for (std::size_t i = 0; i < places.size(); ++i) list += (i ? ",[" : "[") + std::to_string(places[i]) + ",0,0,0]";
  return list + "]";
}

// A table that is not there and a field without a value both come back as empty text, so callers
// can't tell the two apart.
std::string SafetyCardRowField(TAllData& registry, LoadData table, std::int64_t id, const char* field) {
  TBasicData* data = registry.GetObject(table);
  return data ? RowTextField(*data, id, field).value_or(std::string()) : std::string();
}

}  // namespace

TvtSafetyCardForm::TvtSafetyCardForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state,
                                     bool khs, std::int64_t productId, LoadData items, LoadData places,
                                     std::int64_t companyId)
    : TReportForm(owner, client, registry, state, khs ? "btn_khs" : "btn_safcard", "safetycard.xlsx",
                  static_cast<std::uint8_t>(71)),
      khs_(khs),
      items_(items),
      places_(places),
      companyId_(companyId),
      firstProduct_(productId) {
  setObjectName(QStringLiteral("vtSafetyCardForm"));
  // Ends before any child exists when the window can't show. The list, toggles and edits then stay
  // null, which is why Equipment, CheckProduct and ApplyHFilter test for that.
  if (!CanShow()) return;
  Exporter().SetKey(khs_ ? "khs" : "safetycard");
  if (khs_) {
    // Without a client the lists stay empty, the merged filter is empty too, and ApplyHFilter then
    // hides no product for its H codes.
    std::array<std::vector<std::string>, 3> lists;
    if (client_) {
      const reporting::TSafetyCardSource source =
          reporting::MakeSafetyCardSource(*client_, this, {items_, companyId_, true});
      lists = reporting::SafetyCardFilterLists(
          source.cardRows({"filterkhs0", "filterkhs1", "filterkhs2"}, source.dataLanguage));
    }
    hFilter_ = SafetyCardDefaultHFilter(lists);
    // Not changed after this: it is the fallback for an empty pick and the limit of what the
    // filter buttons offer, while hFilter_ follows the user's picks.
    defaultHFilter_ = hFilter_;
  }
  BuildTopGroup();
  // The products of the data file, checked for printing.
  QWidget* host = NewProductListHost(this);
  AddGroup(host, 1);
  list_ = EmbedRegisterProductList(host, registry_.GetObject(items_), {"prod_id", "nazev_prod", "h", "class"});
  BuildBottomGroup();
  setMinimumSize(SizeInFontUnits(*this, 55, 46));

  // The filter comes first because it ends by unchecking every row; the other way round, the
  // opener's product would lose its check. Both calls need the list and the workplace control
  // built above.
  if (khs_) ApplyHFilter();
  if (productId > 0) CheckProduct(productId);
}

// Top: the category (category cards only), the workplace and its first aid.
void TvtSafetyCardForm::BuildTopGroup() {
  auto* top = new TOfficeGroupBox(this);
  top->setObjectName(QStringLiteral("pnl_top"));
  auto* topGrid = new QGridLayout(top);
  if (khs_) {
    cmb_khs_ = new QComboBox(top);
    cmb_khs_->setObjectName(QStringLiteral("cmb_khs"));
    // The count must match kSafetyCardCategoryFallbacks, which is read with the same index when
    // the pick list has no text for a category.
    for (int i = 0; i < 5; ++i)
      cmb_khs_->addItem(QString::fromStdString(
          [&] {
            const std::string entry = PickListEntry(registry_, "sc_list", i, "", "v");
            return entry.empty() ? std::string(kSafetyCardCategoryFallbacks[i]) : entry;
          }()));
    auto* label = new QLabel(QString::fromStdString(SafetyCardText(registry_, "cmb_khs", "Kategorie")), top);
    label->setBuddy(cmb_khs_);
    topGrid->addWidget(label, 0, 0);
    topGrid->addWidget(cmb_khs_, 0, 1, 1, 3);
    // Connected only after the entries are in. Adding the first one moves the current index from
    // -1 to 0, and CategoryClick would then use equipment_, which BuildBottomGroup has yet to
    // create.
    connect(cmb_khs_, &QComboBox::currentIndexChanged, this, [this](int index) { CategoryClick(index); });
  }
  edt_aou_ = new TEditBtn(top);
  edt_aou_->setObjectName(QStringLiteral("edt_aou"));
  SetupEditBtn(edt_aou_, ekPick, 0);
  // Read-only, because the text merely shows the pick; the IDs are in the registry entry's Value.
  edt_aou_->Edit()->setReadOnly(true);
  AllControls().GetObject(edt_aou_)->SetFieldName("aou");
  AllControls().GetObject(edt_aou_)->LookupTable = places_;
  connect(edt_aou_, &TEditBtn::ButtonClicked, this, [this] { WorkplacePicked(); });
  edt_faid_ = new QLineEdit(top);
  edt_faid_->setObjectName(QStringLiteral("edt_faid"));
  // QLineEdit sends textEdited for the user's typing but not for setText, so FillWorkplaceTexts
  // can fill this field without dropping the pick it shows.
  connect(edt_faid_, &QLineEdit::textEdited, this, [this] { FirstAidEdited(); });
  auto* aouLabel = new QLabel(QString::fromStdString(SafetyCardText(registry_, "edt_aou", "Pracoviště")), top);
  aouLabel->setBuddy(edt_aou_->Edit());
  auto* faidLabel = new QLabel(QString::fromStdString(SafetyCardText(registry_, "edt_faid", "První pomoc")), top);
  faidLabel->setBuddy(edt_faid_);
  topGrid->addWidget(aouLabel, 1, 0);
  topGrid->addWidget(edt_aou_, 1, 1);
  topGrid->addWidget(faidLabel, 1, 2);
  topGrid->addWidget(edt_faid_, 1, 3);
  topGrid->setColumnStretch(1, 1);
  topGrid->setColumnStretch(3, 1);
  // The general card gets no filter panel, so btn_h_ and btn_class_ stay null there.
  if (khs_) topGrid->addWidget(BuildFilterButtons(top), 0, 4, 2, 1);
  AddGroup(top);
}

// The user's own H filter, picked within the category lists.
QWidget* TvtSafetyCardForm::BuildFilterButtons(QWidget* top) {
  auto* filter = new QWidget(top);
  filter->setObjectName(QStringLiteral("pnl_filter"));
  auto* filterLine = new QHBoxLayout(filter);
  filterLine->setContentsMargins(0, 0, 12, 0);
  auto makeButton = [&](const char* name, const char* fallback, LoadData table, const char* key, TCardFilter kind) {
    auto* button = new QToolButton(filter);
    button->setObjectName(QLatin1String(name));
    button->setText(QString::fromStdString(SafetyCardText(registry_, name, fallback)));
    button->setToolTip(QString::fromStdString(TranslatorFieldText(&registry_, name, "t2")));
    // Three and a half text lines high. Multiplying before dividing keeps the half: 16 * 7 / 2 is
    // 56, whereas 7 / 2 alone would be cut to 3 and give 48.
    button->setMinimumSize(QSize(FontUnits(*button, 4), button->fontMetrics().height() * 7 / 2));
    TControlData* entry = AllControls().GetObject(button);
    entry->LookupTable = table;
    entry->LookupKey = key;
    entry->SetFieldName(kind == TCardFilter::Classes ? "class" : "h");
    // Narrows the opened list to what the category lists allow. The kind is captured by value,
    // since the parameter is gone when the callback runs.
    entry->OnPick = [this, kind](QObject* window) { RestrictLookupList(window, kind); };
    connect(button, &QToolButton::clicked, this, [this, button] { FilterButtonClick(button); });
    filterLine->addWidget(button);
    return button;
  };
  btn_h_ = makeButton("btn_h", "H věty", ldGHSHP, "H", TCardFilter::Statements);
  btn_class_ = makeButton("btn_class", "Třídy", ldClass, "", TCardFilter::Classes);
  return filter;
}

// Bottom: the equipment toggles and the issue date.
void TvtSafetyCardForm::BuildBottomGroup() {
  auto* bottom = new TOfficeGroupBox(this);
  bottom->setObjectName(QStringLiteral("pnl_bottom"));
  auto* bottomLine = new QHBoxLayout(bottom);
  equipment_ = new QWidget(bottom);
  auto* toggleLine = new QHBoxLayout(equipment_);
  toggleLine->setContentsMargins(0, 0, 0, 0);
  // One index links the name, the text, the start state, the slot in toggles_ and the position in
  // TEquipment that the rules in SafetyCardEquipmentClick refer to.
  for (int i = 0; i < 8; ++i) {
    auto* toggle = new QToolButton(equipment_);
    toggle->setObjectName(QLatin1String(kSafetyCardToggleNames[i]));
    toggle->setText(QString::fromStdString(SafetyCardText(registry_, kSafetyCardToggleNames[i], kSafetyCardToggleFallbacks[i])));
    toggle->setCheckable(true);
    toggle->setChecked(kSafetyCardEquipmentStart[static_cast<std::size_t>(i)]);
    toggle->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toggle->setMinimumSize(QSize(FontUnits(*toggle, 4), toggle->fontMetrics().height() * 7 / 2));
    // Uses clicked and not toggled: setChecked does not send clicked, so EquipmentClick can write
    // the states back without calling itself again.
    connect(toggle, &QToolButton::clicked, this, [this, i] { EquipmentClick(i); });
    toggles_[static_cast<std::size_t>(i)] = toggle;
    toggleLine->addWidget(toggle);
  }
  bottomLine->addWidget(equipment_);
  bottomLine->addStretch(1);
  auto* dateLabel = new QLabel(QString::fromStdString(SafetyCardText(registry_, "edt_dateissue", "Datum vydání")), bottom);
  edt_dateissue_ = new QDateEdit(QDate::currentDate(), bottom);
  edt_dateissue_->setObjectName(QStringLiteral("edt_dateissue"));
  edt_dateissue_->setCalendarPopup(true);
  edt_dateissue_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  dateLabel->setBuddy(edt_dateissue_);
  bottomLine->addWidget(dateLabel);
  bottomLine->addWidget(edt_dateissue_);
  AddGroup(bottom);
  // The toggles belong to the general card (category 1).
  equipment_->setVisible(!khs_);
}

// Takes the controls out of the registry while they still exist; Qt deletes the child widgets
// later, in the base class destructor.
TvtSafetyCardForm::~TvtSafetyCardForm() { AllControls().Unregister({edt_aou_, btn_h_, btn_class_}); }

reporting::TEquipment TvtSafetyCardForm::Equipment() const {
  reporting::TEquipment equipment{};
  // A toggle that was never built counts as off.
  for (std::size_t i = 0; i < toggles_.size(); ++i) equipment[i] = toggles_[i] && toggles_[i]->isChecked();
  return equipment;
}

void TvtSafetyCardForm::EquipmentClick(int index) {
  // Qt has already flipped the clicked toggle, so this reads its new state. With the respirator
  // (1) on, a click that turns the mask (2) on arrives with both on, and the rule switches 1 off.
  reporting::TEquipment equipment = Equipment();
  SafetyCardEquipmentClick(equipment, index);
  for (std::size_t i = 0; i < toggles_.size(); ++i) toggles_[i]->setChecked(equipment[i]);
}

// Index 1 is the general card, the one category whose equipment the user chooses.
void TvtSafetyCardForm::CategoryClick(int index) { equipment_->setVisible(index == 1); }

void TvtSafetyCardForm::CheckProduct(std::int64_t productId) {
  if (!list_ || !list_->Binder()) return;
  TVgWrap* binder = list_->Binder();
  const int row = binder->NodeOfID(productId);
  if (row >= 0) {
    binder->RequestCheck(row, Qt::Checked);
    binder->SelectNode(row);
  } else if (binder->RowCount() > 0) {
    binder->SelectIndex(0);
  }
  list_->UpdateCheckState();
}

std::vector<std::int64_t> TvtSafetyCardForm::PickedPlaces() const {
  // Reads the stored value and not the visible text, so a workplace text left in the edit after
  // FirstAidEdited doesn't count as a pick.
  return WorkplaceIDs(AllControls().GetObject(edt_aou_)->Value);
}

void TvtSafetyCardForm::ApplyHFilter() {
  if (!list_ || !list_->Binder()) return;
  TVgWrap* binder = list_->Binder();
  std::vector<std::int64_t> all;
  // Table rows count from 1, and rows without a positive ID are passed over.
  for (int row = 1; row <= binder->Model()->TableRowCount(); ++row)
    if (const std::int64_t id = binder->RowID(row); id > 0) all.push_back(id);
  // Shows everything again first, since the H filter below only hides rows; without this, rows
  // hidden by an earlier filter would stay hidden.
  binder->ShowIDs(all);
  const std::vector<std::int64_t> places = PickedPlaces();
  if (!places.empty()) SelectRowsByAouIDs(registry_.GetObject(items_), places);
  // Skipped for the general card, whose hFilter_ is never filled. With a filter set, a product
  // without H codes is hidden as well.
  if (!hFilter_.empty()) {
    std::vector<std::int64_t> hide;
    for (std::int64_t id : all)
      if (!SafetyCardHFilterKeeps(SafetyCardRowField(registry_, items_, id, "h"), hFilter_)) hide.push_back(id);
    binder->HideIDs(hide);
  }
  // A row hidden by the filter must not print: every filter change starts unchecked.
  binder->UncheckAll();
  list_->UpdateCheckState();
}

void TvtSafetyCardForm::WorkplacePicked() {
  if (running_) return;
  running_ = true;
  // The window may be destroyed while the lookup is open. After that no member may be touched, not
  // even running_.
  QPointer<TvtSafetyCardForm> self(this);
  OpenLookupList(edt_aou_);
  if (!self) return;
  FillWorkplaceTexts(PickedPlaces());
  running_ = false;
  // Runs after every lookup, also one that left the pick as it was, so the checks are cleared in
  // that case too.
  ApplyHFilter();
}

void TvtSafetyCardForm::FillWorkplaceTexts(const std::vector<std::int64_t>& places) {
  // With nothing picked both texts stay, so first aid typed by hand is not wiped.
  if (places.empty()) return;
  // These are the texts for the screen, in the program's language; BuildReport parses the places
  // again in the language of the report.
  const TAouList parsed = ParseAouList(registry_, SafetyCardAouList(places), places_, state_.GetLanguage());
  edt_aou_->setText(AouListText(parsed));
  edt_faid_->setText(AouFaText(parsed));
}

void TvtSafetyCardForm::StartAtWorkplace(std::int64_t aouId) {
  if (aouId <= 0) return;
  TBasicData* places = registry_.GetObject(places_);
  // Ignores a workplace that this data file's list does not hold.
  if (!places || !RowExists(*places, aouId)) return;
  // Stored as a JSON array, as PickedPlaces reads it: ID 12 becomes "[12]".
  AllControls().GetObject(edt_aou_)->Value = "[" + std::to_string(aouId) + "]";
  running_ = true;
  FillWorkplaceTexts({aouId});
  running_ = false;
  ApplyHFilter();
  // The filter unchecks every row; the opener's product stays checked when the workplace uses it.
  if (firstProduct_ > 0 && list_ && list_->Binder() && list_->Binder()->Model()->VisibleRowOf(list_->Binder()->NodeOfID(firstProduct_)) >= 0)
    CheckProduct(firstProduct_);
}

void TvtSafetyCardForm::FilterButtonClick(QToolButton* button) {
  if (running_ || !button) return;
  TControlData* entry = AllControls().GetObject(button);
  // A copy, because the lookup changes the entry's Value in place; equal values afterwards mean
  // that there is nothing new to apply.
  const std::string before = entry->Value;
  QPointer<TvtSafetyCardForm> self(this);
  OpenLookupList(button);
  // The window has to be tested first: entry belongs to one of its buttons and may be gone
  // together with it.
  if (!self || entry->Value == before) return;
  std::vector<std::string> codes;
  if (button == btn_h_) {
    // Only one of the two buttons holds a pick at a time, and the latest one replaces the other.
    AllControls().GetObject(btn_class_)->Value.clear();
    codes = JSONArrayToTexts(entry->Value);
  } else {
    AllControls().GetObject(btn_h_)->Value.clear();
    THGHSInfo records;
    // An emptied class pick loads no records, so no codes result and the category lists apply
    // again. Otherwise the picked classes are translated into their H codes, the only form
    // hFilter_ knows.
    if (!IsEmptyJSON(entry->Value)) LoadHGHSInfo(registry_, records, entry->Value, state_.GetLanguage(), THazardTexts::Skip);
    codes = HGHSHCodes(registry_, records, 0);
  }
  // A pick that names no statement falls back to the category lists.
  hFilter_ = codes.empty() ? defaultHFilter_ : codes;
  ApplyHFilter();
}

void TvtSafetyCardForm::RestrictLookupList(QObject* listWindow, TCardFilter filter) const {
  // A window of another type gives null here and is left unrestricted.
  auto* list = dynamic_cast<TvtForm*>(listWindow);
  TVgWrap* binder = list ? list->Binder() : nullptr;
  if (!binder) return;
  std::vector<std::string> allowed = defaultHFilter_;
  LoadData table = ldGHSHP;
  const char* field = "veta";
  if (filter == TCardFilter::Classes) {
    THGHSInfo records;
    // Classes are matched by ID: the category lists' H codes are turned into class IDs, kept as
    // text so that one comparison serves both kinds.
    LoadHGHSInfoFromArray(registry_, records, defaultHFilter_, state_.GetLanguage());
    allowed.clear();
    for (std::int32_t id : HGHSClassIDs(registry_, records, 0)) allowed.push_back(std::to_string(id));
    table = ldClass;
    // No field means that the row's own ID is the key, so class 7 is looked up as "7".
    field = nullptr;
  }
  std::vector<std::int64_t> hide;
  for (int row = 1; row <= binder->Model()->TableRowCount(); ++row) {
    const std::int64_t id = binder->RowID(row);
    // Rows without a record can't be judged and stay visible.
    if (id <= 0) continue;
    const std::string key = field ? SafetyCardRowField(registry_, table, id, field) : std::to_string(id);
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) hide.push_back(id);
  }
  binder->HideIDs(hide);
}

bool TvtSafetyCardForm::ConfirmProduct(std::int64_t productId) {
  const std::string notice = HazardMismatchNotice(registry_, items_, productId, state_.GetLanguage());
  // No notice means no mismatch, and the product passes without a question.
  if (notice.empty()) return true;
  const auto texts = GetMessageTexts(registry_, 25);
  const std::string question = texts[0].empty() ? std::string("H-věty neodpovídají klasifikaci. Pokračovat?") : texts[0];
  // Only an explicit yes lets the product through; any other way of closing the dialog counts as
  // no.
  return ShowTaskDialog(notice, question, {mrYes, mrNo}, this, {}, qiQuestion) == mrYes;
}

void TvtSafetyCardForm::FirstAidEdited() {
  // Typed first aid: the card prints the two edits' texts, not the picked workplaces.
  if (running_ || PickedPlaces().empty()) return;
  // Drops the IDs but leaves the workplace text in its edit. PickedPlaces is then empty, which
  // sends BuildReport to the texts of the two edits.
  AllControls().GetObject(edt_aou_)->Value.clear();
}

void TvtSafetyCardForm::ValidateAndRun() { BuildReport(); }

void TvtSafetyCardForm::BuildReport() {
  std::unique_ptr<TSQLTolvaTableDB> checked = CheckedProductsOrSay(list_.get());
  // The user has already been told by CheckedProductsOrSay.
  if (!checked) return;
  const QDate date = edt_dateissue_->date();
  if (!date.isValid()) {
    edt_dateissue_->setFocus();
    return;
  }
  // The lambda uses checked and date by reference, so it has to run before this method returns.
  RunBuild([&] {
    ReportProgressNotification(0, 1);
    reporting::TSafetyCardRequest request;
    for (int r = 1; r <= checked->RowCount(); ++r) {
      const std::int64_t id = checked->IDColumnHiddenValue(r);
      request.products.push_back({id, SafetyCardRowField(registry_, items_, id, "nazev_prod")});
    }
    // A language chosen for the report goes before the program's; date, workplace texts and
    // preview all follow this one value.
    request.language = reportLanguage_.empty() ? state_.GetLanguage() : reportLanguage_;
    request.date = reporting::SafetyCardDate(date.year(), date.month(), date.day(), request.language);
    const std::vector<std::int64_t> places = PickedPlaces();
    // Picked workplaces are read anew in the report's language, so the card may differ from the
    // texts on screen. Typed texts are printed as they stand.
    if (!places.empty()) {
      const TAouList parsed = ParseAouList(registry_, SafetyCardAouList(places), places_, request.language);
      request.workplace = StrToUTF8(AouListText(parsed));
      request.firstAid = StrToUTF8(AouFaText(parsed));
    } else {
      request.workplace = edt_aou_->Edit()->text().toStdString();
      request.firstAid = edt_faid_->text().toStdString();
    }
    // The combo box index is the category itself, 0 to 4; the general card is always 1.
    request.presetCategory = khs_ ? cmb_khs_->currentIndex() : 1;
    request.equipment = Equipment();
    request.variant = templateAccount_ != "tolva";
    request.check = true;
    reporting::TSafetyCardSource source = reporting::MakeSafetyCardSource(*client_, this, {items_, companyId_, true});
    // Lets the card builder put the H code mismatch question for a product through this window.
    source.checkProduct = [this](std::int64_t id) { return ConfirmProduct(id); };
    const auto cards = reporting::BuildSafetyCardData(request, source);
    // Without cards the exporter is not touched and keeps what it had.
    if (!cards || cards->empty()) return;
    const std::string title = ReportCaption().toStdString();
    auto preview = std::make_unique<reporting::TPreview>(ReportServices(), request.language, "karta", nullptr, title);
    preview->TemplateSet = templateAccount_;
    preview->CreateSafetyCardPreview(*cards, "safetycard.xlsx", title);
    // Thrown before the exporter takes the preview over, so a failed run doesn't replace the one
    // it holds.
    if (preview->RunFailed) throw ETolvaException(TError::Err_Template, {"safetycard.xlsx"});
    // Must be read before the move, which leaves preview null.
    Exporter().ReportName = preview->OutputFileName;
    Exporter().SetPreview(std::move(preview));
  });
}
