// TGenericSetupForm: the two pages, loading and saving the user's settings.
#include "shell/setup/generic_setup_form.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <boost/json.hpp>

#include "core/app_setting_json.h"
#include "core/data_module.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "records/lookup_texts.h"
#include "store/account_routines.h"
#include "store/file_data.h"
#include "shell/local_web_server.h"
#include "shell/setup/program_settings.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/editor/edit_setup.h"
#include "ui/form_translation.h"
#include "ui/lists/lookup_list.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

namespace json = boost::json;

namespace {

// Help context numbers, one per tab. The form and its window carry the number of the page shown in
// their "helpContext" property, updated on each tab change.
constexpr int kCommonPageHelp = 110;
constexpr int kProgramPageHelp = 120;

// One row ties a check box to its setting. The name is the widget's object name, by which
// LoadAppSetting and StoreAppSetting find the box; the fallback is the caption the box is built
// with; the member pointer says which bool of TAppSetting to read or write. A new option needs a
// row here and its name in one of the Build functions.
struct TSetupAppCheck {
  const char* name;
  const char* fallback;
  bool TAppSetting::*member;
};
// Check boxes of the user's settings; chck_http is apart (starting the server asks first).
constexpr TSetupAppCheck kSetupAppChecks[] = {
    {"chck_items", "Zobrazit podíl hmotnosti ve složení", &TAppSetting::ItemsWeight},
    {"chck_aouperson", "Zobrazit zodpovědnou osobu v názvu provozu", &TAppSetting::AouPerson},
    {"chck_adrsymbol", "Zobrazit ADR", &TAppSetting::ADRSymbol},
    {"chck_ghssymbol", "Zobrazit GHS", &TAppSetting::GHSSymbol},
    {"chck_enclass", "Používat anglické názvy klasifikací", &TAppSetting::EnClass},
    {"chck_modified", "Zvýraznit upravené položky", &TAppSetting::Modified},
    {"chck_mainedit", "Zmenšit hlavní okno při editaci položky", &TAppSetting::MinimizeMain},
    {"chck_guest", "Přihlašovat se jako Guest", &TAppSetting::Guest},
    {"chck_error", "Odesílat rozšířené informace o chybách", &TAppSetting::ExtendedError},
};

// The same scheme as TSetupAppCheck, but the members are integers. Loading therefore ticks the box
// for any nonzero value, so a stored 5 shows as ticked and is written back as 1 by the next save.
struct TSetupLabelCheck {
  const char* name;
  const char* fallback;
  std::int32_t TLabelSetup::*member;
};
// The label options store 1 for a ticked box, 0 otherwise.
constexpr TSetupLabelCheck kSetupLabelChecks[] = {
    {"chck_distributor", "Zobrazit distributora", &TLabelSetup::p},
    {"chck_distributorlogo", "Logo", &TLabelSetup::pl},
    {"chck_producer", "Zobrazit výrobce", &TLabelSetup::d},
    {"chck_producerlogo", "Logo", &TLabelSetup::dl},
    {"chck_prefixhp", "Zobrazit prefixy H a P vět", &TLabelSetup::hpprefix},
    {"chck_adr", "Zobrazit ADR", &TLabelSetup::adr},
    {"chck_clptext", "Zobrazit složky povinné dle CLP", &TLabelSetup::clp},
    {"chck_sarze", "Šarže etikety", &TLabelSetup::Sarze},
};

// Finds the row by comparing text; comparing the two char pointers directly would compare
// addresses.
const TSetupAppCheck& SetupAppCheckRow(const char* name) {
  for (const TSetupAppCheck& row : kSetupAppChecks)
    if (std::string_view(row.name) == name) return row;
  // An unknown name gets the first row instead of an error. A misspelt name in a Build function
  // would thus show the caption of chck_items, and the box would be neither loaded nor stored.
  return kSetupAppChecks[0];
}

const TSetupLabelCheck& SetupLabelCheckRow(const char* name) {
  for (const TSetupLabelCheck& row : kSetupLabelChecks)
    if (std::string_view(row.name) == name) return row;
  // An unknown name falls back to the first row, as in SetupAppCheckRow, so the names used in
  // BuildLabelGroup must match the table exactly.
  return kSetupLabelChecks[0];
}

QLineEdit* SetupEdit(QWidget* parent, const char* name, int maxLength) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setMaxLength(maxLength);
  return edit;
}

QGroupBox* SetupGroup(QWidget* parent, const char* name, const char* fallback) {
  auto* group = new QGroupBox(QString::fromUtf8(fallback), parent);
  group->setObjectName(QLatin1String(name));
  return group;
}

// The buddy is the control that takes the focus when the label's shortcut key is pressed, if its
// caption has one.
QLabel* SetupLabel(QWidget* parent, const char* name, const char* fallback, QWidget* buddy) {
  auto* label = new QLabel(QString::fromUtf8(fallback), parent);
  label->setObjectName(QLatin1String(name));
  label->setBuddy(buddy);
  return label;
}

std::string SetupEditText(const QLineEdit* edit) { return StrToUTF8(edit->text()); }

QIcon SetupColourSwatch(std::int32_t colour) {
  // The stored colour is blue-green-red, as the rest of the program keeps it.
  QPixmap swatch(14, 14);
  // The lowest byte is red, the next green, the third blue. For example 0xFF8040 gives red 0x40
  // (64), green 0x80 (128) and blue 0xFF (255). PickColourClick packs the bytes in the same order.
  swatch.fill(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
  return QIcon(swatch);
}

// A port: up to four digits.
QRegularExpression FourDigits() { return QRegularExpression(QStringLiteral("\\d{0,4}")); }

}  // namespace

// Builds both pages before connecting currentChanged, so the tab that becomes current during
// addTab does not reach pageChosen. That is why the help context of the first page is set by hand
// afterwards. Captions are translated last, when all the controls exist.
TGenericSetupForm::TGenericSetupForm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("GenericSetupForm"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pager_ = new QTabWidget(this);
  pager_->setObjectName(QStringLiteral("pager"));
  pager_->addTab(BuildCommonPage(), QStringLiteral("Ostatní"));
  pager_->addTab(BuildProgramPage(), QStringLiteral("Nastavení Programu"));
  layout->addWidget(pager_);
  const auto pageChosen = [this](int page) {
    const int context = page == 0 ? kCommonPageHelp : kProgramPageHelp;
    setProperty("helpContext", context);
    // When the form is itself the top-level window, window() returns the form, whose property has
    // just been set; the test skips the second write.
    if (QWidget* main = window(); main && main != this) main->setProperty("helpContext", context);
    if (QWidget* shown = pager_->widget(page)) shown->setFocus();
  };
  connect(pager_, &QTabWidget::currentChanged, this, pageChosen);
  setProperty("helpContext", kCommonPageHelp);
  TranslateCaptions();
  // The default connection tester. It looks up the data module when it is called, not when the
  // form is built, and answers with an empty string if there is no module or no client.
  // SetConnectionTester can replace it later.
  tester_ = [this]() -> std::string {
    TDataModul* dm = DataModul();
    TServiceClient* client = dm ? dm->Client().ServiceClient() : nullptr;
    return client ? TestConnection(*client, this, TReport::Silent) : std::string();
  };
}

// The registry entries of these five edits hold callbacks that capture this form, so they are
// removed here, while the edits still exist; Qt deletes child widgets after this body has run. An
// edit newly made with AddLookupEdit must be added to the list.
TGenericSetupForm::~TGenericSetupForm() {
  AllControls().Unregister({edt_distributor_, edt_producer_, edt_webcolumns_, edt_webcompany_, edt_webfile_});
}

// Makes an edit whose real value is the id list in its registry entry; the text in the box is just
// its readable form. The table comes as an int, since the header does not declare LoadData, and is
// cast back here.
TEditBtn* TGenericSetupForm::AddLookupEdit(QWidget* parent, const char* name, const char* fallback, int table) {
  TEditBtn* edit = MakeEditBtn(parent, name, fallback, ekPick);
  TControlData* entry = AllControls().GetObject(edit);
  entry->SetLookupTable(static_cast<LoadData>(table));
  // A changed value goes through LookupChanged, not straight to MarkSettings, because two of these
  // edits must clear each other.
  entry->OnValueChanged = [this](QObject* sender) { LookupChanged(sender); };
  connect(edit, &TEditBtn::ButtonClicked, this, [edit] { OpenLookupList(edit); });
  return edit;
}

// The groups must be built before the signals are connected: findChildren sees only the check
// boxes that already exist under the page, and the combo and spin pointers are set by the Build
// functions.
QWidget* TGenericSetupForm::BuildCommonPage() {
  auto* page = new QWidget(pager_);
  page->setObjectName(QStringLiteral("page_common"));
  auto* columns = new QHBoxLayout(page);
  auto* left = new QVBoxLayout();
  auto* right = new QVBoxLayout();
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  left->addWidget(BuildReportGroup(page));
  left->addWidget(BuildGridGroup(page));
  left->addWidget(BuildOtherGroup(page));
  left->addStretch(1);
  right->addWidget(BuildLabelGroup(page));
  right->addStretch(1);
  // Every control of the common page marks the user's settings changed.
  for (QCheckBox* box : page->findChildren<QCheckBox*>())
    connect(box, &QCheckBox::toggled, this, &TGenericSetupForm::MarkSettings);
  // These signals also fire when code sets the value, so loading the page would mark it changed if
  // loading_ did not hold MarkSettings back.
  for (QComboBox* combo : {cmb_column_, cmb_sltyp_})
    connect(combo, &QComboBox::currentIndexChanged, this, &TGenericSetupForm::MarkSettings);
  for (QSpinBox* spin : {spin_horizontal_, spin_vertical_})
    connect(spin, &QSpinBox::valueChanged, this, &TGenericSetupForm::MarkSettings);
  return page;
}

QWidget* TGenericSetupForm::BuildReportGroup(QWidget* page) {
  auto* report = SetupGroup(page, "gb_report", "Reporty");
  auto* reportLayout = new QVBoxLayout(report);
  edt_path_ = new TEditBtn(report);
  edt_path_->setObjectName(QStringLiteral("edt_path"));
  edt_path_->SetLabelText(QStringLiteral("Výstupní adresář"));
  SetupEditBtn(edt_path_, ekFilePath, 0);
  connect(edt_path_, &TEditBtn::ButtonClicked, this, &TGenericSetupForm::ChooseFolderClick);
  // textChanged is needed here, not textEdited: ChooseFolderClick sets the text from code, and
  // that must count as a change too.
  connect(edt_path_->Edit(), &QLineEdit::textChanged, this, &TGenericSetupForm::MarkSettings);
  reportLayout->addWidget(edt_path_);
  return report;
}

QWidget* TGenericSetupForm::BuildGridGroup(QWidget* page) {
  auto* grid = SetupGroup(page, "gb_grid", "Datová tabulka");
  auto* gridForm = new QFormLayout(grid);
  cmb_column_ = new QComboBox(grid);
  cmb_column_->setObjectName(QStringLiteral("cmb_column"));
  // The position of an entry is what gets saved in AutoColumn, and TranslateCaptions replaces the
  // texts by position as well. Reordering the entries would change the meaning of settings already
  // stored.
  cmb_column_->addItems({QStringLiteral("Přizpůsobit šířce"), QStringLiteral("Ručně"),
                         QStringLiteral("Poslední sloupec automaticky")});
  gridForm->addRow(SetupLabel(grid, "lbl_column", "Sloupce", cmb_column_), cmb_column_);
  // Each name must have a row in kSetupAppChecks, which supplies the caption here and the member
  // to load and store.
  for (const char* name : {"chck_items", "chck_aouperson", "chck_adrsymbol", "chck_ghssymbol", "chck_enclass"}) {
    auto* box = new QCheckBox(QString::fromUtf8(SetupAppCheckRow(name).fallback), grid);
    box->setObjectName(QLatin1String(name));
    gridForm->addRow(box);
  }
  return grid;
}

// The two boxes come from kSetupAppChecks and are wired by BuildCommonPage. The colour is not a
// widget value: it lives in colour_, and the button just shows it as an icon.
QWidget* TGenericSetupForm::BuildOtherGroup(QWidget* page) {
  auto* other = SetupGroup(page, "gb_other1", "Ostatní");
  auto* otherLayout = new QVBoxLayout(other);
  auto* modified = new QCheckBox(QString::fromUtf8(SetupAppCheckRow("chck_modified").fallback), other);
  modified->setObjectName(QStringLiteral("chck_modified"));
  otherLayout->addWidget(modified);
  btn_colormodified_ = new QPushButton(QStringLiteral("Barva zvýrazněné položky"), other);
  btn_colormodified_->setObjectName(QStringLiteral("btn_colormodified"));
  otherLayout->addWidget(btn_colormodified_, 0, Qt::AlignLeft);
  connect(btn_colormodified_, &QPushButton::clicked, this, &TGenericSetupForm::PickColourClick);
  auto* mainEdit = new QCheckBox(QString::fromUtf8(SetupAppCheckRow("chck_mainedit").fallback), other);
  mainEdit->setObjectName(QStringLiteral("chck_mainedit"));
  otherLayout->addWidget(mainEdit);
  return other;
}

QWidget* TGenericSetupForm::BuildLabelGroup(QWidget* page) {
  auto* label = SetupGroup(page, "gb_label", "Etiketa");
  auto* labelForm = new QFormLayout(label);
  // Builds a box from its kSetupLabelChecks row and gives it the row's name, so the load and store
  // loops can find it again. No signal is connected here; BuildCommonPage does that for the whole
  // page.
  const auto labelCheck = [label](const char* name) {
    auto* box = new QCheckBox(QString::fromUtf8(SetupLabelCheckRow(name).fallback), label);
    box->setObjectName(QLatin1String(name));
    return box;
  };
  auto* distributorRow = new QHBoxLayout();
  distributorRow->addWidget(labelCheck("chck_distributor"));
  distributorRow->addWidget(labelCheck("chck_distributorlogo"));
  distributorRow->addStretch(1);
  labelForm->addRow(distributorRow);
  edt_distributor_ = AddLookupEdit(label, "edt_distributor", "Distributor", ldDistributor);
  labelForm->addRow(edt_distributor_);
  auto* producerRow = new QHBoxLayout();
  producerRow->addWidget(labelCheck("chck_producer"));
  producerRow->addWidget(labelCheck("chck_producerlogo"));
  producerRow->addStretch(1);
  labelForm->addRow(producerRow);
  // Producers are picked from the same table as distributors, so the column filter set in
  // ShowSettingsPage applies to both edits.
  edt_producer_ = AddLookupEdit(label, "edt_producer", "Výrobce", ldDistributor);
  labelForm->addRow(edt_producer_);
  for (const char* name : {"chck_prefixhp", "chck_adr", "chck_clptext", "chck_sarze"}) labelForm->addRow(labelCheck(name));
  cmb_sltyp_ = new QComboBox(label);
  cmb_sltyp_->setObjectName(QStringLiteral("cmb_sltyp"));
  // The index, 0 to 3, is stored as slformat, so the order of the entries must stay.
  // LoadAppSetting clamps to the same range and has to change with the list.
  cmb_sltyp_->addItems({QStringLiteral("Ethanol, CAS: 64-17-5, 50%"), QStringLiteral("Ethanol (CAS: 64-17-5), 50%"),
                        QStringLiteral("Ethanol CAS: 64-17-5"), QStringLiteral("Ethanol (CAS: 64-17-5)")});
  labelForm->addRow(SetupLabel(label, "lbl_sltyp", "Formát složení", cmb_sltyp_), cmb_sltyp_);
  spin_horizontal_ = new QSpinBox(label);
  spin_horizontal_->setObjectName(QStringLiteral("spin_horizontal"));
  spin_vertical_ = new QSpinBox(label);
  spin_vertical_->setObjectName(QStringLiteral("spin_vertical"));
  // QSpinBox forces a value into its range, so a stored offset of 15 is shown as 10, and 10 is
  // what the next save writes.
  for (QSpinBox* spin : {spin_horizontal_, spin_vertical_}) spin->setRange(-10, 10);
  labelForm->addRow(SetupLabel(label, "lbl_horizontal", "Horizontální posun", spin_horizontal_), spin_horizontal_);
  labelForm->addRow(SetupLabel(label, "lbl_vertical", "Vertikální posun", spin_vertical_), spin_vertical_);
  return label;
}

// Unlike the common page, this page connects no signals itself. Each group wires its own controls,
// because server values must call MarkConnection while the rest call MarkSettings.
QWidget* TGenericSetupForm::BuildProgramPage() {
  auto* page = new QWidget(pager_);
  page->setObjectName(QStringLiteral("page_program"));
  auto* columns = new QHBoxLayout(page);
  auto* left = new QVBoxLayout();
  auto* right = new QVBoxLayout();
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  left->addWidget(BuildServerGroup(page));
  left->addWidget(BuildCacheGroup(page));
  left->addStretch(1);
  right->addWidget(BuildWebGroup(page));
  right->addWidget(BuildOtherSettingsGroup(page));
  right->addStretch(1);
  return page;
}

QWidget* TGenericSetupForm::BuildServerGroup(QWidget* page) {
  auto* server = SetupGroup(page, "gb_server", "  Server  ");
  auto* form = new QFormLayout(server);
  edt_url_ = SetupEdit(server, "edt_url", 50);
  edt_spin_ = new QSpinBox(server);
  edt_spin_->setObjectName(QStringLiteral("edt_spin"));
  edt_spin_->setRange(0, 3600);
  chck_useproxy_ = new QCheckBox(QStringLiteral("Používat proxy"), server);
  chck_useproxy_->setObjectName(QStringLiteral("chck_useproxy"));
  edt_proxy_ = SetupEdit(server, "edt_proxy", 50);
  edt_proxyport_ = SetupEdit(server, "edt_proxyport", 4);
  // The pattern allows zero to four digits, so an empty port can be typed and the highest is 9999.
  // The text is checked once more with PortTextValid when saving.
  edt_proxyport_->setValidator(new QRegularExpressionValidator(FourDigits(), edt_proxyport_));
  edt_proxyuser_ = SetupEdit(server, "edt_proxyuser", 30);
  edt_proxypass_ = SetupEdit(server, "edt_proxypass", 30);
  // This masks the display only; text() still returns the password as typed.
  edt_proxypass_->setEchoMode(QLineEdit::Password);
  btn_connect_ = new QPushButton(QStringLiteral("Test spojení"), server);
  btn_connect_->setObjectName(QStringLiteral("btn_connect"));
  form->addRow(SetupLabel(server, "lbl_url", "URL", edt_url_), edt_url_);
  form->addRow(SetupLabel(server, "lbl_spin", "Refresh (s)", edt_spin_), edt_spin_);
  form->addRow(QString(), chck_useproxy_);
  form->addRow(SetupLabel(server, "lbl_proxy", "Proxy", edt_proxy_), edt_proxy_);
  form->addRow(SetupLabel(server, "lbl_proxyport", "Port", edt_proxyport_), edt_proxyport_);
  form->addRow(SetupLabel(server, "lbl_proxyuser", "Uživatel", edt_proxyuser_), edt_proxyuser_);
  form->addRow(SetupLabel(server, "lbl_proxypass", "Heslo", edt_proxypass_), edt_proxypass_);
  form->addRow(QString(), btn_connect_);
  // textEdited reports typing by the user and stays quiet on setText. The spin box and check box
  // below have signals that also fire from code, so they depend on loading_ while the page is
  // filled.
  for (QLineEdit* e : {edt_url_, edt_proxy_, edt_proxyport_, edt_proxyuser_, edt_proxypass_})
    connect(e, &QLineEdit::textEdited, this, &TGenericSetupForm::MarkConnection);
  connect(edt_spin_, &QSpinBox::valueChanged, this, &TGenericSetupForm::MarkConnection);
  connect(chck_useproxy_, &QCheckBox::toggled, this, &TGenericSetupForm::MarkConnection);
  connect(btn_connect_, &QPushButton::clicked, this, &TGenericSetupForm::TestConnectionClick);
  return server;
}

QWidget* TGenericSetupForm::BuildCacheGroup(QWidget* page) {
  auto* cache = SetupGroup(page, "gb_cache", "  Cache  ");
  auto* cacheRow = new QHBoxLayout(cache);
  auto* clearCache = new QPushButton(QStringLiteral("Vyčistit cache"), cache);
  clearCache->setObjectName(QStringLiteral("btn_cache"));
  auto* resetCol = new QPushButton(QStringLiteral("Reset sloupců"), cache);
  resetCol->setObjectName(QStringLiteral("btn_resetcol"));
  cacheRow->addWidget(clearCache);
  cacheRow->addWidget(resetCol);
  cacheRow->addStretch(1);
  // These buttons run their handlers at once. They are not connected to MarkSettings or
  // MarkConnection, so a click does not by itself go through the save question.
  connect(clearCache, &QPushButton::clicked, this, &TGenericSetupForm::ClearCacheClick);
  connect(resetCol, &QPushButton::clicked, this, &TGenericSetupForm::ResetLayoutsClick);
  return cache;
}

QWidget* TGenericSetupForm::BuildWebGroup(QWidget* page) {
  // The web API group: its own name, "gb_webapi" already titles the web API configuration.
  auto* web = SetupGroup(page, "gb_setupwebapi", "Web API");
  auto* webForm = new QFormLayout(web);
  chck_http_ = new QCheckBox(QStringLiteral("Zapnout WebAPI"), web);
  chck_http_->setObjectName(QStringLiteral("chck_http"));
  webForm->addRow(chck_http_);
  edt_webport_ = SetupEdit(web, "edt_webport", 4);
  edt_webport_->setValidator(new QRegularExpressionValidator(FourDigits(), edt_webport_));
  webForm->addRow(SetupLabel(web, "lbl_webport", "Port", edt_webport_), edt_webport_);
  edt_webcolumns_ = AddLookupEdit(web, "edt_webcolumns", "Sloupce webu", ldWebColumns);
  edt_webcompany_ = AddLookupEdit(web, "edt_webcompany", "Zobrazené firmy", ldCompany);
  edt_webfile_ = AddLookupEdit(web, "edt_webfile", "Zobrazené soubory", ldFiles);
  for (TEditBtn* edit : {edt_webcolumns_, edt_webcompany_, edt_webfile_}) webForm->addRow(edit);
  // The box has no row in kSetupAppChecks and is handled by name: LoadAppSetting fills it,
  // StoreAppSetting leaves it out and SaveAppSetting acts on it. The three lookup edits need no
  // connection here, as AddLookupEdit already routes their changes.
  connect(chck_http_, &QCheckBox::toggled, this, &TGenericSetupForm::MarkSettings);
  connect(edt_webport_, &QLineEdit::textEdited, this, &TGenericSetupForm::MarkSettings);
  return web;
}

QWidget* TGenericSetupForm::BuildOtherSettingsGroup(QWidget* page) {
  auto* other = SetupGroup(page, "gb_other", "Další nastavení");
  auto* otherLayout = new QVBoxLayout(other);
  for (const char* name : {"chck_guest", "chck_error"}) {
    auto* box = new QCheckBox(QString::fromUtf8(SetupAppCheckRow(name).fallback), other);
    box->setObjectName(QLatin1String(name));
    // Connected here because the sweep over check boxes in BuildCommonPage covers the common page
    // alone.
    connect(box, &QCheckBox::toggled, this, &TGenericSetupForm::MarkSettings);
    otherLayout->addWidget(box);
  }
  return other;
}

// The flag is set only for changes made by the user; the signals raised while ShowSettingsPage
// fills the controls are ignored.
void TGenericSetupForm::MarkSettings() {
  if (!loading_) settingsModified_ = true;
}

// The server group's values are settings of the file and of the page both.
void TGenericSetupForm::MarkConnection() {
  // Both flags are set, so that SaveSettings runs SaveAppSetting as well as SaveConnection after a
  // change in the server group.
  if (loading_) return;
  settingsModified_ = true;
  connectionModified_ = true;
}

// Without tables the captions given at construction stay. The tab titles and the entries of
// cmb_column are set here one by one, each keeping a usable text when its translation is missing.
void TGenericSetupForm::TranslateCaptions() {
  TAllData* tables = UiTables();
  if (!tables) return;
  TranslateForm(this, tables->GetObject(ldTranslator));
  const auto title = [tables](const char* row, const QString& fallback) {
    const std::string text = TranslatedText(tables, row);
    return text.empty() ? fallback : UTF8ToStr(text);
  };
  pager_->setTabText(0, title("mtr_common", QStringLiteral("Ostatní")));
  pager_->setTabText(1, title("mtr_othersetting", QStringLiteral("Nastavení Programu")));
  json::error_code ec;
  // With an error code, parse reports bad or empty text instead of throwing, and the built-in
  // entries then stay.
  const json::value items = json::parse(TranslatorFieldText(tables, "cmb_column", "v"), ec);
  if (!ec && items.is_array()) {
    const json::array& list = items.as_array();
    // Stops at the shorter of the two lists and skips entries that are not strings. With three
    // entries in the box, a translated list of five uses its first three, and a list of two leaves
    // the third entry as it was.
    for (std::size_t i = 0; i < list.size() && static_cast<int>(i) < cmb_column_->count(); ++i)
      if (list[i].is_string()) cmb_column_->setItemText(static_cast<int>(i), UTF8ToStr(std::string(list[i].as_string())));
  }
}

// Fills the program page from the Settings document and the rest from AppSetting. Everything
// between setting and clearing loading_ changes controls without marking them; the modified flags
// are reset at the end, so the page starts unchanged.
void TGenericSetupForm::ShowSettingsPage() {
  TAllData* tables = UiTables();
  if (!tables) return;
  const json::value& doc = tables->State().Settings;
  loading_ = true;
  edt_url_->setText(UTF8ToStr(SettingsText(doc, "url")));
  edt_spin_->setValue(static_cast<int>(SettingsInt(doc, "spin")));
  chck_useproxy_->setChecked(SettingsBool(doc, "useproxy"));
  edt_proxy_->setText(UTF8ToStr(SettingsText(doc, "proxy")));
  edt_proxyport_->setText(UTF8ToStr(SettingsText(doc, "proxyport")));
  edt_proxyuser_->setText(UTF8ToStr(SettingsText(doc, "proxyuser")));
  edt_proxypass_->setText(UTF8ToStr(SettingsText(doc, "proxypass")));
  // The label lookups offer producers and distributors alike while the page is loaded.
  if (TBasicData* distributors = tables->GetObject(ldDistributor)) {
    // The columns are edited in a local variable and handed back with SetColumnsInfo. The filter
    // stays on the table until SaveSettings takes it off, so leaving the page must go through that
    // call.
    TColumnsInfo cols = distributors->ColumnsInfo();
    if (!cols.empty()) {
      SetColumnsFilter(cols, {"dtyp"}, {"(0,1,2,3)"});
      distributors->SetColumnsInfo(cols);
    }
  }
  LoadAppSetting(tables->State().AppSetting);
  loading_ = false;
  ClearModified();
}

// The caller must have checked that the tables exist and set loading_, because the setters below
// raise the change signals.
void TGenericSetupForm::LoadAppSetting(const TAppSetting& s) {
  TAllData* tables = UiTables();
  const std::string language = tables->State().GetLanguage();
  edt_path_->setText(UTF8ToStr(s.ReportPath));
  // An index outside the list would leave the box without a valid choice. With three entries, a
  // stored 7 becomes 2 and a stored -1 becomes 0.
  cmb_column_->setCurrentIndex(std::clamp(s.AutoColumn, 0, cmb_column_->count() - 1));
  for (const TSetupAppCheck& row : kSetupAppChecks)
    if (auto* box = findChild<QCheckBox*>(QLatin1String(row.name))) box->setChecked(s.*row.member);
  colour_ = s.Mod_color;
  btn_colormodified_->setIcon(SetupColourSwatch(colour_));
  const TLabelSetup& label = s.LabelSetting;
  for (const TSetupLabelCheck& row : kSetupLabelChecks)
    if (auto* box = findChild<QCheckBox*>(QLatin1String(row.name))) box->setChecked(label.*row.member != 0);
  cmb_sltyp_->setCurrentIndex(std::clamp(label.slformat, 0, 3));
  spin_horizontal_->setValue(label.hs);
  spin_vertical_->setValue(label.vs);
  chck_http_->setChecked(s.Http);
  edt_webport_->setText(UTF8ToStr(s.HTTPPort));
  // Sets the stored value and the shown text separately. If the table is not there the text is
  // blank, but the entry still holds the value, so a later save writes it back unchanged.
  const auto fill = [tables, &language](TEditBtn* edit, LoadData table, const std::string& value) {
    TControlData* entry = AllControls().GetObject(edit);
    entry->Value = value;
    edit->setText(tables->GetObject(table)
                      ? UTF8ToStr(ResolveIdListText(*tables, value, entry->FieldName, table, language))
                      : QString());
  };
  // The label keeps single ids while the lookup entries hold their own value format; this converts
  // one way and LabelIdOfLookupValue in StoreAppSetting converts back.
  fill(edt_distributor_, ldDistributor, LookupValueOfLabelId(label.pd));
  fill(edt_producer_, ldDistributor, LookupValueOfLabelId(label.dd));
  fill(edt_webcolumns_, ldWebColumns, s.WebColumns);
  fill(edt_webcompany_, ldCompany, s.WebCompany);
  fill(edt_webfile_, ldFiles, s.WebFile);
}

// The reverse of LoadAppSetting, writing into a setting the caller supplies. Http is left alone,
// as it depends on the server starting. A member whose check box is not found keeps the value it
// came with.
void TGenericSetupForm::StoreAppSetting(TAppSetting& s) const {
  s.ReportPath = ReportFolderWithDelimiter(StrToUTF8(edt_path_->text()));
  s.AutoColumn = cmb_column_->currentIndex();
  for (const TSetupAppCheck& row : kSetupAppChecks)
    if (auto* box = findChild<QCheckBox*>(QLatin1String(row.name))) s.*row.member = box->isChecked();
  s.Mod_color = colour_;
  TLabelSetup& label = s.LabelSetting;
  for (const TSetupLabelCheck& row : kSetupLabelChecks)
    if (auto* box = findChild<QCheckBox*>(QLatin1String(row.name))) label.*row.member = box->isChecked() ? 1 : 0;
  label.slformat = cmb_sltyp_->currentIndex();
  label.hs = spin_horizontal_->value();
  label.vs = spin_vertical_->value();
  const auto value = [](TEditBtn* edit) { return AllControls().GetObject(edit)->Value; };
  label.pd = LabelIdOfLookupValue(value(edt_distributor_));
  label.dd = LabelIdOfLookupValue(value(edt_producer_));
  // An empty choice of columns or companies is stored as an empty JSON array, "[]", whereas
  // WebFile below is stored empty as it is.
  s.WebColumns = value(edt_webcolumns_).empty() ? "[]" : value(edt_webcolumns_);
  s.WebCompany = value(edt_webcompany_).empty() ? "[]" : value(edt_webcompany_);
  s.WebFile = value(edt_webfile_);
  s.HTTPPort = SettingsTrimmedText(StrToUTF8(edt_webport_->text()));
}

// The web companies and the web data files exclude each other.
void TGenericSetupForm::LookupChanged(QObject* sender) {
  // Picking a file clears the companies and picking a company clears the files; for the other
  // lookups there is no counterpart. Emptying one edit leaves the other alone, so both may be
  // empty.
  TEditBtn* other = sender == edt_webfile_ ? edt_webcompany_ : sender == edt_webcompany_ ? edt_webfile_ : nullptr;
  if (other && !AllControls().GetObject(sender)->Value.empty()) {
    AllControls().GetObject(other)->Value.clear();
    other->setText(QString());
  }
  MarkSettings();
}

void TGenericSetupForm::PickColourClick() {
  const QColor current(colour_ & 0xFF, (colour_ >> 8) & 0xFF, (colour_ >> 16) & 0xFF);
  const QColor chosen = QColorDialog::getColor(current, this, btn_colormodified_->text());
  // A cancelled dialog returns an invalid colour, which leaves everything as it was.
  if (!chosen.isValid()) return;
  // Packs red into the lowest byte: red 64, green 128 and blue 255 give 64 + 32768 + 16711680 =
  // 16744512, which is 0xFF8040. Picking the colour already in use returns below without marking a
  // change.
  const std::int32_t colour = chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16);
  if (colour == colour_) return;
  colour_ = colour;
  btn_colormodified_->setIcon(SetupColourSwatch(colour_));
  MarkSettings();
}

void TGenericSetupForm::ChooseFolderClick() {
  const QString folder = QFileDialog::getExistingDirectory(this, edt_path_->LabelText(), edt_path_->text());
  // An empty name means the dialog was cancelled. Otherwise setText raises textChanged, which
  // marks the settings, so no explicit call is needed.
  if (folder.isEmpty() || folder == edt_path_->text()) return;
  edt_path_->setText(folder);
}

// The first steps run even when nothing was changed: the distributor filter comes off and an
// untaken connection test is rolled back. Only then are the flags checked, the ports validated,
// the user asked and the two parts saved.
void TGenericSetupForm::SaveSettings() {
  TAllData* tables = UiTables();
  if (!tables) return;
  if (TBasicData* distributors = tables->GetObject(ldDistributor)) {
    TColumnsInfo cols = distributors->ColumnsInfo();
    // Columns without a filter are not written back, so calling this twice does no extra work on
    // the table.
    if (!cols.empty() && !GetColumnsFilterFields(cols).empty()) {
      SetColumnsFilter(cols, {}, {});
      distributors->SetColumnsInfo(cols);
    }
  }
  // Moves the focus off the control being edited, before the modified flags are read below.
  if (isVisible()) pager_->setFocus();
  json::value& live = tables->State().Settings;
  if (!backup_.is_null()) {
    // Undo what a connection test put in force; the save below decides.
    live = backup_;
    // A null backup means that no test change is waiting to be undone, so it is reset as soon as
    // it has been used. ApplyProxy comes after the old settings are back in place.
    backup_ = nullptr;
    ApplyProxy();
  }
  if (!IsModified()) return;
  // Checked before the question is asked. One bad port ends the whole save: the flags are cleared,
  // the error names the control, and neither part is stored.
  for (QLineEdit* port : {edt_proxyport_, edt_webport_})
    if (!PortTextValid(SetupEditText(port))) {
      ClearModified();
      ETolvaException(TError::Err_invalid_value, {"TGenericSetupForm.SaveSettings", StrToUTF8(port->objectName())})
          .ShowError();
      return;
    }
  // Any answer but Yes drops the changes by clearing the flags. The controls keep the edited
  // values until ShowSettingsPage fills them again.
  if (ShowNumberedMessage(12, {}, {mrYes, mrNo}, this, "Uložit nastavení?", kQueryFirstButton) != mrYes) {
    ClearModified();
    return;
  }
  if (settingsModified_) SaveAppSetting();
  if (connectionModified_) SaveConnection();
  ClearModified();
}

// Works on copies, so the old and new settings can be compared before the live one is replaced.
// The order matters: compare, stop the server, put the new values in force, settle Http, then
// store.
void TGenericSetupForm::SaveAppSetting() {
  TAllData* tables = UiTables();
  TAppSetting& setting = tables->State().AppSetting;
  const TAppSetting before = setting;
  TAppSetting after = setting;
  StoreAppSetting(after);
  // Http keeps its old value for now, so the box plays no part in the comparison below; the block
  // on chck_http_ decides it later.
  after.Http = before.Http;
  // Added to a request an import made, never replacing it.
  if (SettingsNeedReload(before, after)) reloadRequest_ = true;
  ILocalWebServer* server = LocalWebServer();
  // A server still running on the old port has to stop first. Otherwise Running() would be true
  // further down and Start() would be skipped, so going from 8080 to 8081 would leave it on 8080.
  if (after.HTTPPort != before.HTTPPort && server && server->Running()) server->Stop();
  // The live setting must hold the new port before Start() can be called below.
  setting = after;
  if (!chck_http_->isChecked()) {
    setting.Http = false;
  } else if (ShowNumberedMessage(20, {}, {mrYes, mrNo}, this, "Spustit program jako webový server?",
                                 kQueryFirstButton) == mrYes) {
    // A server that is already running counts as success and is not started again. With no server
    // object, or when Start() fails, the error is shown with the port.
    if (server && (server->Running() || server->Start()))
      setting.Http = true;
    else
      ETolvaException(TError::Err_admin_http, {"TGenericSetupForm.SaveSettings", setting.HTTPPort}).ShowError();
  }
  // Stored last, once Http has its final value. This runs whatever the outcome of the server
  // question, so the other settings are kept even if the server did not start.
  tables->StoreLocalRow(AppSettingToJson(setting), "ls");
}
