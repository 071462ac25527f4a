// The label composer: its controls, the variants behind them, templates and export.
#include "reports/label_form.h"

#include <QApplication>
#include <QComboBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSpinBox>
#include <QToolButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <boost/json.hpp>

#include "foundation/json_list_texts.h"
#include "foundation/list_column_texts.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "records/cell_texts.h"
#include "records/label_template_rows.h"
#include "records/language_rows.h"
#include "records/report_output.h"
#include "reporting/label_data.h"
#include "reporting/label_template_data.h"
#include "reporting/label_template_names.h"
#include "reporting/preview.h"
#include "reporting/report_services.h"
#include "reports/preview_form.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "store/result_table.h"
#include "store/table_catalogue.h"
#include "store/user_rights.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/glow_button.h"
#include "ui/editor/edit_setup.h"
#include "ui/form_ptr.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/three_field_dialog.h"
#include "ui/lists/lookup_list.h"
#include "ui/text_units.h"
#include "ui/translation_rows.h"
#include "ui/widgets/html_check_list.h"
#include "ui/window_services.h"

namespace {

// Composes a product label from controls, language variants and saved templates, and ends in a
// template record or a print preview. Edits go from the controls into variants_, while
// FieldsFromVariant and SetupStatements carry the data back into the controls; restoring_ is
// raised during such filling so that change handlers do not write it back. Active variants are the
// label's languages, and currentLanguage_ names the one whose composition and note are on screen.
// Those two texts are stored by StoreEditors before a language change, a save or an export.
constexpr int kLabelVariants = 3;
// The position in the size list that allows several languages. It is the fifth of the fallback
// texts, and the translated list has to keep the same order, because the index itself is passed on
// as the size.
constexpr int kMultiLanguageSize = 4;
// Serves as both the visible sign of an edited statement and the marker LabelMarkAsEdited looks
// for.
const QString kLabelPencil = QString(QChar(0x270E));

std::vector<std::string> LabelFormListTexts(TAllData& registry, const char* key) {
  return JSONArrayToTexts(TranslatorFieldText(&registry, key, "v"));
}

// Appends a coloured pencil once; a caption that already has one comes back unchanged, so repeated
// edits do not add more. The lowest byte of the colour is red: 0x804020 splits into 20, 40 and 80
// and gives #204080.
QString LabelMarkAsEdited(const QString& caption, std::int32_t colour) {
  if (caption.contains(kLabelPencil)) return caption;
  const QString rgb = QStringLiteral("#%1%2%3")
                          .arg(colour & 0xFF, 2, 16, QLatin1Char('0'))
                          .arg((colour >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                          .arg((colour >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
  return caption + QStringLiteral("&nbsp;<font color=\"%1\">%2</font>").arg(rgb, kLabelPencil);
}

// The text of the first link of a statement text; the whole text without one.
QString LabelLinkText(const QString& text) {
  // For "See <a href=x>annex</a> below" this finds the tag, then the bracket that closes it, then
  // the end tag, and returns "annex". A tag that is never closed also gives back the whole text.
  const int open = text.indexOf(QStringLiteral("<a"), 0, Qt::CaseInsensitive);
  if (open < 0) return text;
  const int start = text.indexOf(QLatin1Char('>'), open);
  const int end = text.indexOf(QStringLiteral("</a>"), start, Qt::CaseInsensitive);
  return start < 0 || end < 0 ? text : text.mid(start + 1, end - start - 1);
}

}  // namespace

// Without a saved product, a connection or the product's table the constructor returns early: no
// variants and no controls exist, and CanShow() has to be asked before the form is run. Otherwise
// the order matters: variants first, then the controls, then the calls that fill the controls from
// the variants.
TLabelForm::TLabelForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state, std::int64_t productId,
                       LoadData productKind)
    : TDialogForm(owner), client_(client), registry_(registry), state_(state), productId_(productId),
      productKind_(productKind) {
  setObjectName(QStringLiteral("LabelForm"));
  canShow_ = productId_ > 0 && WindowServices().CheckConnection();
  TBasicData* table = registry_.GetObject(productKind_);
  if (!canShow_ || !table) {
    canShow_ = false;
    return;
  }
  currentLanguage_ = state_.GetLanguage();
  WindowServices().FetchTemplate("label.xlsx", currentLanguage_, "tolva");
  canEditBatch_ = state_.HasRight({TUserRight::uRedit}, TReport::Silent);

  const TLabelSetup setup = state_.AppSetting.LabelSetting;
  variants_.push_back(std::make_unique<reporting::TLabelData>(registry_, setup, std::string(), productId_, table));
  reporting::ApplyLabelSize(registry_, variants_[0]->LabelSize, 0);
  // The first variant speaks the data language from the start.
  if (!variants_[0]->LoadLanguageTexts(currentLanguage_)) variants_[0]->Language = currentLanguage_;
  // The first variant is active and carries the current language even when no label texts were
  // found for it, so VariantOf(currentLanguage_) has something to find from the start.
  variants_[0]->Active = true;
  // Made from the first variant once its language and size are set. They stay unused until a
  // multi-language size lets ChooseLanguages activate them.
  for (int i = 1; i < kLabelVariants; ++i) variants_.push_back(std::make_unique<reporting::TLabelData>(*variants_[0], false));

  setWindowTitle(Tr("btn_label", "Etiketa"));
  QVBoxLayout* layout = FormLayout();
  SetDialogMargins(*layout);
  panelTop_ = new QLabel(this);
  panelTop_->setObjectName(QStringLiteral("PanelTop"));
  QFont font = panelTop_->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.2);
  panelTop_->setFont(font);
  panelTop_->setText(Tr("etk_title", "Etiketa") + QLatin1Char(' ') + QString::fromStdString(variants_[0]->Name));
  layout->addWidget(panelTop_);
  BuildTop();
  BuildStatements();
  BuildPanels();
  BuildBottom();
  SetupStatements();
  FieldsFromVariant();
  // The starting size follows the product's volume. ApplySize refreshes the fields, the language
  // choice and the fonts, so the panels must have been built by now.
  ApplySize(reporting::LabelSizeIndexByVolume(variants_[0]->VolumeAmount));
  FillTemplates(-1);
  // From here on the handlers that test restoring_ pass the user's changes on to the variants.
  restoring_ = false;
}

TLabelForm::~TLabelForm() {
  // The registry entries of the two company fields hold callbacks that capture this form, so they
  // must not outlast it.
  AllControls().Unregister({edtProducer_, edtProducer2_, edtLang_});
}

// Returns the translation for the key, or the given Czech text when the rows have none, so a
// caption is not left blank by a missing row.
QString TLabelForm::Tr(const char* key, const char* fallback) const {
  const std::string text = TranslatedText(&registry_, key);
  return QString::fromStdString(text.empty() ? std::string(fallback) : text);
}

void TLabelForm::BuildTop() {
  auto* group = new QGroupBox(this);
  group->setObjectName(QStringLiteral("gbtop"));
  auto* grid = new QGridLayout(group);
  auto line = [&](const char* name) {
    auto* edit = new QLineEdit(group);
    edit->setObjectName(QLatin1String(name));
    return edit;
  };
  edtName_ = line("edt_nazev_prod");
  edtVolume_ = line("edt_volume");
  edtSarze_ = line("edt_sarze");
  edtUfi_ = line("edt_reg_no");
  grid->addWidget(new QLabel(Tr("edt_nazev_prod", "Název"), group), 0, 0);
  grid->addWidget(edtName_, 0, 1);
  grid->addWidget(new QLabel(Tr("edt_volume", "Objem"), group), 0, 2);
  grid->addWidget(edtVolume_, 0, 3);
  auto* sarzeLabel = new QLabel(Tr("chck_sarze", "Šarže"), group);
  grid->addWidget(sarzeLabel, 1, 0);
  grid->addWidget(edtSarze_, 1, 1);
  grid->addWidget(new QLabel(Tr("edt_reg_no", "UFI"), group), 1, 2);
  grid->addWidget(edtUfi_, 1, 3);
  // The same setting decides in OfferNextBatchNumber whether a next number is proposed, so the
  // hidden field and the skipped question go together.
  const bool batches = state_.AppSetting.LabelSetting.Sarze == 1;
  sarzeLabel->setVisible(batches);
  edtSarze_->setVisible(batches);
  // Only a user who may edit records saves a batch number.
  edtSarze_->setReadOnly(!canEditBatch_);
  if (!canEditBatch_) edtSarze_->setToolTip(Tr("notallowed_batch", "Číslo šarže smí měnit jen uživatel s právem úprav."));

  edtSlozeni_ = new QPlainTextEdit(group);
  edtSlozeni_->setObjectName(QStringLiteral("edt_slozeni"));
  edtNote_ = new QPlainTextEdit(group);
  edtNote_->setObjectName(QStringLiteral("edt_note"));
  for (auto* memo : {edtSlozeni_, edtNote_}) memo->setMaximumHeight(fontMetrics().height() * 4);
  auto* lblSlozeni = new QLabel(Tr("lbl_slozeni", "Složení"), group);
  lblSlozeni->setObjectName(QStringLiteral("lbl_slozeni"));
  auto* lblNote = new QLabel(Tr("edt_poznamka", "Poznámka"), group);
  lblNote->setObjectName(QStringLiteral("lbl_note"));
  grid->addWidget(lblSlozeni, 2, 0);
  grid->addWidget(edtSlozeni_, 2, 1);
  grid->addWidget(lblNote, 2, 2);
  grid->addWidget(edtNote_, 2, 3);
  btnLangout_ = new QComboBox(group);
  btnLangout_->setObjectName(QStringLiteral("btn_langout"));
  btnLangout_->setToolTip(Tr("btn_langout", "Jazyk poznámky a složení"));
  // FieldsFromVariant shows it as soon as the chosen size allows more than one language.
  btnLangout_->hide();
  grid->addWidget(btnLangout_, 3, 3);
  grid->setColumnStretch(1, 2);
  grid->setColumnStretch(3, 1);
  layout()->addWidget(group);
  ConnectTop();
}

// Typed top fields go to every language variant; batch, composition and note to the current one.
void TLabelForm::ConnectTop() {
  // textEdited comes from typing and not from setText(), so this handler, like those for UFI and
  // batch, needs no test of restoring_.
  connect(edtName_, &QLineEdit::textEdited, this, [this](const QString& text) {
    for (auto& v : variants_) v->Name = StrToUTF8(text);
  });
  connect(edtUfi_, &QLineEdit::textEdited, this, [this](const QString& text) {
    for (auto& v : variants_) v->UFI = StrToUTF8(text);
  });
  // Runs when the entry is finished, not at each key, so SetVolume does not get half-typed
  // amounts.
  connect(edtVolume_, &QLineEdit::editingFinished, this, [this] {
    if (restoring_) return;
    for (auto& v : variants_) v->SetVolume(StrToUTF8(edtVolume_->text()));
  });
  connect(edtSarze_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const int i = VariantOf(currentLanguage_);
    if (i >= 0) variants_[static_cast<std::size_t>(i)]->Sarze = StrToUTF8(text);
  });
  // Unlike textEdited, textChanged also fires for setPlainText(). Without the test, filling the
  // field from a variant would be taken for an edit.
  connect(edtSlozeni_, &QPlainTextEdit::textChanged, this, [this] {
    if (restoring_) return;
    const int i = VariantOf(currentLanguage_);
    if (i >= 0) variants_[static_cast<std::size_t>(i)]->Slozeni = StrToUTF8(edtSlozeni_->toPlainText());
  });
  connect(edtNote_, &QPlainTextEdit::textChanged, this, [this] {
    if (restoring_) return;
    const int i = VariantOf(currentLanguage_);
    if (i >= 0) variants_[static_cast<std::size_t>(i)]->Note = StrToUTF8(edtNote_->toPlainText());
  });
  connect(btnLangout_, &QComboBox::currentIndexChanged, this, [this] {
    if (restoring_ || btnLangout_->currentIndex() < 0) return;
    // Must come before currentLanguage_ changes: StoreEditors uses it to find the variant, and the
    // text on screen still belongs to the old language.
    StoreEditors();
    currentLanguage_ = StrToUTF8(btnLangout_->currentText());
    CurrentLanguageChanged();
  });
}

void TLabelForm::BuildStatements() {
  tabset_ = new QTabWidget(this);
  tabset_->setObjectName(QStringLiteral("tabset"));
  auto page = [&](const char* name, THTMLCheckList*& list) {
    // The pointer arrives by reference, so this sets the member itself. It has to happen before
    // the connections below, whose lambdas copy the pointer's value.
    list = new THTMLCheckList(tabset_);
    list->setObjectName(QLatin1String(name));
    list->setMinimumHeight(fontMetrics().height() * 10);
    connect(list, &THTMLCheckList::CheckClicked, this, [this, list](int row) { StatementClicked(list, row); });
    connect(list, &THTMLCheckList::AnchorClicked, this, [this, list](int row, const QString&) {
      StatementLinkClicked(list, row);
    });
    return list;
  };
  tabset_->addTab(page("hscroll", hList_), Tr("btn_h", "H věty"));
  tabset_->addTab(page("dscroll", dList_), Tr("tab_etkdi", "Doplňující informace"));
  tabset_->addTab(page("pscroll", pList_), Tr("btn_p", "P věty"));
  layout()->addWidget(tabset_);
}

void TLabelForm::BuildPanels() {
  auto* row = new QHBoxLayout;
  row->addWidget(BuildCompanyPanel(), 1);
  row->addWidget(BuildOutputPanel(), 1);
  row->addWidget(BuildTemplatePanel(), 1);
  // The cast relies on the dialog's layout being the QVBoxLayout the constructor got from
  // FormLayout().
  static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

QGroupBox* TLabelForm::BuildCompanyPanel() {
  auto* producer = new QGroupBox(Tr("edt_labproducer", "Výrobce"), this);
  producer->setObjectName(QStringLiteral("pnl_producer"));
  auto* producerForm = new QVBoxLayout(producer);
  // Makes one company field. Producer and distributor look up the same table and differ in their
  // role, which the change callback captures by value because this lambda's arguments are gone by
  // the time it runs.
  auto company = [&](const char* name, TLabelCompanyRole role) {
    auto* edit = new TEditBtn(producer);
    edit->setObjectName(QLatin1String(name));
    SetupEditBtn(edit, ekPick, 0);
    TControlData* entry = AllControls().GetObject(edit);
    entry->SetLookupTable(ldDistributor);
    entry->LookupKey = "dtyp";
    entry->OnValueChanged = [this, edit, role](QObject*) { CompanyChosen(edit, role); };
    connect(edit, &TEditBtn::ButtonClicked, this, [edit] { OpenLookupList(edit); });
    producerForm->addWidget(edit);
    return edit;
  };
  edtProducer_ = company("edt_labproducer", TLabelCompanyRole::Producer);
  edtProducer2_ = company("edt_labproducer2", TLabelCompanyRole::Distributor);
  return producer;
}

QGroupBox* TLabelForm::BuildOutputPanel() {
  auto* output = new QGroupBox(this);
  output->setObjectName(QStringLiteral("pnl_output"));
  auto* outputForm = new QFormLayout(output);
  edtLang_ = new TEditBtn(output);
  edtLang_->setObjectName(QStringLiteral("edt_lang"));
  SetupEditBtn(edtLang_, ekPick, 0);
  edtLang_->Button()->setToolTip(Tr("edt_lang", "Jazyky"));
  connect(edtLang_, &TEditBtn::ButtonClicked, this, [this] { LanguageMenu(); });
  outputForm->addRow(Tr("edt_lang", "Jazyk"), edtLang_);
  cmbSize_ = new QComboBox(output);
  cmbSize_->setObjectName(QStringLiteral("cmb_size"));
  // The index of an entry is what ApplySize and the export receive, so the order of these texts
  // carries meaning. The fallback puts the multi-language size at index 4, matching
  // kMultiLanguageSize.
  const auto sizes = LabelFormListTexts(registry_, "cmb_size");
  for (const auto& s : sizes.empty() ? std::vector<std::string>{"do 3 l", "do 50 l", "do 500 l", "nad 500 l",
                                                                  "Vícejazyčná"}
                                     : sizes)
    cmbSize_->addItem(QString::fromStdString(s));
  outputForm->addRow(Tr("cmb_size", "Velikost"), cmbSize_);
  cmbOutput_ = new QComboBox(output);
  cmbOutput_->setObjectName(QStringLiteral("cmb_output"));
  const auto outputs = LabelFormListTexts(registry_, "cmb_output");
  for (const auto& s : outputs.empty() ? std::vector<std::string>{"Tisková příprava", "Etiketa"} : outputs)
    cmbOutput_->addItem(QString::fromStdString(s));
  // Starts on the second output, the plain label in the fallback texts. A list with a single text
  // gives min(1, 0) and so starts on index 0, which ExportLabel treats as print preparation.
  cmbOutput_->setCurrentIndex(std::min(1, cmbOutput_->count() - 1));
  outputForm->addRow(Tr("cmb_output", "Výstup"), cmbOutput_);
  // Connected after the entries are in: adding the first entry to an empty combo already changes
  // its index, and that must not apply a size.
  connect(cmbSize_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!restoring_) ApplySize(index);
  });
  return output;
}

QGroupBox* TLabelForm::BuildTemplatePanel() {
  auto* templates = new QGroupBox(Tr("edt_labtemplate", "Šablona"), this);
  templates->setObjectName(QStringLiteral("pnl_template"));
  auto* templateLayout = new QVBoxLayout(templates);
  edtTemplate_ = new QComboBox(templates);
  edtTemplate_->setObjectName(QStringLiteral("edt_labtemplate"));
  templateLayout->addWidget(edtTemplate_);
  auto* buttons = new QHBoxLayout;
  btnAdd_ = new TTolvaGlowButton(Tr("btn_add", "Přidat"), templates);
  btnAdd_->setObjectName(QStringLiteral("btn_add"));
  btnSave_ = new TTolvaGlowButton(Tr("btn_tplsave", "Uložit"), templates);
  btnSave_->setObjectName(QStringLiteral("btn_save"));
  btnDel_ = new TTolvaGlowButton(Tr("btn_del", "Smazat"), templates);
  btnDel_->setObjectName(QStringLiteral("btn_del"));
  for (auto* b : {btnAdd_, btnSave_, btnDel_}) buttons->addWidget(b);
  templateLayout->addLayout(buttons);
  // activated comes from the user's choice alone, so selecting an entry in FillTemplates does not
  // load a template. The blank first row carries -1 and changes nothing on the label.
  connect(edtTemplate_, &QComboBox::activated, this, [this] {
    const std::int64_t id = edtTemplate_->currentData().toLongLong();
    btnDel_->setEnabled(id > 0);
    if (id > 0) RestoreLabelTemplate(id);
  });
  connect(btnAdd_, &QPushButton::clicked, this, [this] { SaveTemplate(true); });
  connect(btnSave_, &QPushButton::clicked, this, [this] { SaveTemplate(false); });
  connect(btnDel_, &QPushButton::clicked, this, [this] { DeleteTemplate(); });
  return templates;
}

void TLabelForm::BuildBottom() {
  // The base's foot row: the font choices before its stretch, then Export and Zavřít.
  const TDialogButtonRow foot = AddButtonRow({});
  QWidget* bottom = foot.row;
  auto* row = static_cast<QHBoxLayout*>(bottom->layout());
  row->setContentsMargins(0, 0, 0, 0);
  auto caption = [&](const char* key, const char* fallback) { return new QLabel(Tr(key, fallback), bottom); };
  fontHeader_ = new QFontComboBox(bottom);
  fontHeader_->setObjectName(QStringLiteral("font_header"));
  fontHeaderSize_ = new QSpinBox(bottom);
  fontHeaderSize_->setObjectName(QStringLiteral("font_headersize"));
  fontText_ = new QFontComboBox(bottom);
  fontText_->setObjectName(QStringLiteral("font_text"));
  fontTextSize_ = new QSpinBox(bottom);
  fontTextSize_->setObjectName(QStringLiteral("font_textsize"));
  for (auto* size : {fontHeaderSize_, fontTextSize_}) size->setRange(0, 72);
  fontHeader_->setToolTip(Tr("font_header", "Písmo nadpisu"));
  fontText_->setToolTip(Tr("font_text", "Písmo textu"));
  int at = 0;
  const std::initializer_list<QWidget*> fonts = {fontHeader_, caption("font_headersize", "Velikost"), fontHeaderSize_,
                                                  fontText_, caption("font_textsize", "Velikost"), fontTextSize_};
  // Inserting at a rising index puts the controls at the front in the listed order, ahead of what
  // the row already holds.
  for (QWidget* control : fonts) row->insertWidget(at++, control);
  btnExport_ = new TTolvaGlowButton(Tr("btn_export", "Export"), bottom);
  btnExport_->setObjectName(QStringLiteral("btn_export"));
  auto* close = new TTolvaGlowButton(Tr("btn_close", "Zavřít"), bottom);
  close->setObjectName(QStringLiteral("btn_close"));
  for (TTolvaGlowButton* button : {btnExport_, close}) {
    button->setAutoDefault(true);
    row->addWidget(button);
  }
  connect(close, &QPushButton::clicked, this, [this] { Reject(); });
  connect(btnExport_, &QPushButton::clicked, this, [this] { ExportLabel(); });
  connect(fontHeader_, &QFontComboBox::currentFontChanged, this, [this] { FontChanged(fontHeader_); });
  connect(fontText_, &QFontComboBox::currentFontChanged, this, [this] { FontChanged(fontText_); });
  connect(fontHeaderSize_, &QSpinBox::valueChanged, this, [this] { FontChanged(fontHeaderSize_); });
  connect(fontTextSize_, &QSpinBox::valueChanged, this, [this] { FontChanged(fontTextSize_); });
}

// Rebuilds the three lists from the first variant. Each row keeps the statement's code as its
// data, and clicks use that code to find the statement in the other variants, whose texts differ
// by language.
void TLabelForm::SetupStatements() {
  const reporting::TLabelData& v = *variants_[0];
  const std::int32_t colour = state_.AppSetting.Mod_color;
  hList_->Clear();
  for (const auto& s : v.H) {
    const int row = hList_->AddItem(QStringLiteral("%1 %2").arg(QString::fromStdString(s.n).toHtmlEscaped(),
                                                                QString::fromStdString(s.t)),
                                    s.v, QString::fromStdString(s.n));
    // Hazard statements are always as the product has them.
    hList_->SetItemEnabled(row, false);
  }
  dList_->Clear();
  for (const auto& s : v.D) {
    QString caption = QString::fromStdString(s.t);
    // Entries with this mark in their code are set in bold; the code itself is not shown in this
    // list.
    if (s.n.find("ETKA") != std::string::npos) caption = QStringLiteral("<b>%1</b>").arg(caption);
    if (s.e) caption = LabelMarkAsEdited(caption, colour);
    dList_->AddItem(caption, s.v, QString::fromStdString(s.n));
  }
  pList_->Clear();
  for (const auto& s : v.P) {
    const QString code = QString::fromStdString(s.n).toHtmlEscaped();
    // The code serves as visible text and as link target, and the statement becomes the link that
    // opens the editor. Both arguments go in with one call, so a percent sign followed by a digit
    // in the code is not taken for a placeholder.
    QString caption = QStringLiteral("%1 <a href=\"%1\">%2</a>").arg(code, QString::fromStdString(s.t));
    if (s.e) caption = LabelMarkAsEdited(caption, colour);
    pList_->AddItem(caption, s.v, QString::fromStdString(s.n));
  }
}

// Fills the fields from the current language's variant. The old value of restoring_ is put back at
// the end instead of false, because ApplySize and RestoreLabelTemplate call this while they hold
// the flag up themselves.
void TLabelForm::FieldsFromVariant() {
  const bool was = restoring_;
  restoring_ = true;
  // If no active variant has the current language, VariantOf gives -1 and the first variant is
  // shown.
  const int index = std::max(0, VariantOf(currentLanguage_));
  const reporting::TLabelData& v = *variants_[static_cast<std::size_t>(index)];
  edtName_->setText(QString::fromStdString(v.Name));
  edtVolume_->setText(QString::fromStdString(v.Volume));
  edtSarze_->setText(QString::fromStdString(v.Sarze));
  edtUfi_->setText(QString::fromStdString(v.UFI));
  edtSlozeni_->setPlainText(QString::fromStdString(v.Slozeni));
  edtNote_->setPlainText(QString::fromStdString(v.Note));
  ShowCompany(edtProducer_, v.Producer.ID, TLabelCompanyRole::Producer);
  ShowCompany(edtProducer2_, v.Distributor.ID, TLabelCompanyRole::Distributor);
  const auto languages = Languages();
  std::string joined;
  // Two active languages CZ and DE become "CZ, DE"; the first one gets no separator.
  for (const auto& l : languages) joined += (joined.empty() ? "" : ", ") + l;
  edtLang_->setText(QString::fromStdString(joined));
  {
    const QSignalBlocker block(btnLangout_);
    btnLangout_->clear();
    for (const auto& l : languages) btnLangout_->addItem(QString::fromStdString(l));
    // A current language that is not in the list gives -1, which leaves the combo without a
    // selection.
    btnLangout_->setCurrentIndex(btnLangout_->findText(QString::fromStdString(currentLanguage_)));
  }
  btnLangout_->setVisible(languageCount_ > 1);
  SetFontUI();
  restoring_ = was;
}

// Puts the two multi-line texts into the current language's variant. Without an active variant for
// that language it does nothing.
void TLabelForm::StoreEditors() {
  const int i = VariantOf(currentLanguage_);
  if (i < 0) return;
  variants_[static_cast<std::size_t>(i)]->Note = StrToUTF8(edtNote_->toPlainText());
  variants_[static_cast<std::size_t>(i)]->Slozeni = StrToUTF8(edtSlozeni_->toPlainText());
}

void TLabelForm::CurrentLanguageChanged() {
  const bool was = restoring_;
  restoring_ = true;
  const int i = VariantOf(currentLanguage_);
  if (i >= 0) {
    edtNote_->setPlainText(QString::fromStdString(variants_[static_cast<std::size_t>(i)]->Note));
    edtSlozeni_->setPlainText(QString::fromStdString(variants_[static_cast<std::size_t>(i)]->Slozeni));
  }
  restoring_ = was;
}

// Finds the slot of a language among the active variants. An inactive slot may still carry the
// language it had before, so it is passed over; -1 tells the caller that the label does not have
// the language.
int TLabelForm::VariantOf(const std::string& language) const {
  for (std::size_t i = 0; i < variants_.size(); ++i)
    if (variants_[i]->Active && variants_[i]->Language == language) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> TLabelForm::Languages() const {
  std::vector<std::string> out;
  for (const auto& v : variants_)
    if (v->Active) out.push_back(v->Language);
  return out;
}

// Fills the variants from the first slot on. A language without label texts takes up no slot: if
// EN and DE load but XX does not, the choice EN, XX, DE ends with EN in slot 0 and DE in slot 1.
// Languages beyond languageCount_ are left out.
void TLabelForm::ChooseLanguages(const std::vector<std::string>& chosen) {
  StoreEditors();
  // Loading a language's texts reads the product again: the chosen size and fonts stay.
  const reporting::TLabelSize size = variants_[0]->LabelSize;
  for (auto& v : variants_) v->Active = false;
  std::size_t next = 0;
  for (const auto& language : chosen) {
    if (next >= static_cast<std::size_t>(languageCount_)) break;
    if (variants_[next]->LoadLanguageTexts(language)) variants_[next++]->Active = true;
  }
  if (next == 0) {
    // None of them has label texts: the label keeps the data language.
    variants_[0]->LoadLanguageTexts(state_.GetLanguage());
    variants_[0]->Active = true;
  }
  for (auto& v : variants_) v->LabelSize = size;
  // front() needs an active variant, which the fallback above provides when none of the chosen
  // languages could be loaded.
  currentLanguage_ = Languages().front();
  FieldsFromVariant();
}

void TLabelForm::LanguageMenu() {
  // Shown with popup(), no nested loop: the menu is this window's child and frees itself once closed.
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("menu_lang"));
  const auto current = Languages();
  std::vector<QAction*> items;
  for (const TLanguageOffer& language : OfferedLanguageRows(registry_, "label")) {
    const QString code = QString::fromStdString(language.code);
    QAction* item = menu->addAction(code);
    item->setObjectName(QStringLiteral("lang_") + code);
    item->setCheckable(true);
    // The ticks show the active languages, so with a multi-language size a click adds to or takes
    // from the present choice.
    item->setChecked(std::find(current.begin(), current.end(), code.toStdString()) != current.end());
    items.push_back(item);
  }
  // A single-language size takes the picked language alone.
  connect(menu, &QMenu::triggered, this, [this, items](QAction* picked) {
    std::vector<std::string> chosen;
    // Reads the picked entry and not its tick: clicking the language already in use removes its
    // tick, yet it stays chosen.
    if (languageCount_ == 1) {
      chosen.push_back(picked->text().toStdString());
    } else {
      // Collected in menu order, not in the order of clicking. If more are ticked than the label
      // has room for, ChooseLanguages keeps the first ones that load.
      for (QAction* item : items)
        if (item->isChecked()) chosen.push_back(item->text().toStdString());
    }
    // Removing the last tick leaves nothing chosen, and the label then keeps the languages it has.
    if (!chosen.empty()) ChooseLanguages(chosen);
  });
  menu->popup(edtLang_->mapToGlobal(QPoint(0, edtLang_->height())));
}

// Makes a size current for the combo, the variants and the number of languages. An empty combo
// selection (-1) and the size already applied are ignored, so a repeated call does not reset the
// sizes in the variants.
void TLabelForm::ApplySize(int index) {
  if (index < 0 || index == appliedSize_) return;
  const bool was = restoring_;
  restoring_ = true;
  // This fires the combo's change signal when the index differs; restoring_ is up, so the handler
  // does not call back into ApplySize.
  cmbSize_->setCurrentIndex(index);
  // Three languages for index 4, one for the others.
  languageCount_ = index == kMultiLanguageSize ? kLabelVariants : 1;
  for (auto& v : variants_) reporting::ApplyLabelSize(registry_, v->LabelSize, index);
  if (languageCount_ == 1) {
    // Going back to a single language keeps the first slot. A label in CZ, DE and EN becomes CZ,
    // and currentLanguage_ follows, since it may have named one of the dropped languages.
    for (std::size_t i = 1; i < variants_.size(); ++i) variants_[i]->Active = false;
    if (!variants_[0]->Active) variants_[0]->Active = true;
    currentLanguage_ = variants_[0]->Language;
  }
  appliedSize_ = index;
  FieldsFromVariant();
  restoring_ = was;
}

// Shows the fonts of the first variant, which stands for the label as a whole because FontChanged
// keeps the other variants equal to it. An empty font name leaves the font box as it is, and
// negative sizes appear as 0.
void TLabelForm::SetFontUI() {
  const bool was = restoring_;
  restoring_ = true;
  const auto& size = variants_[0]->LabelSize;
  if (!size.Headerfont.name.empty()) fontHeader_->setCurrentFont(QFont(QString::fromStdString(size.Headerfont.name)));
  if (!size.TextFont.name.empty()) fontText_->setCurrentFont(QFont(QString::fromStdString(size.TextFont.name)));
  fontHeaderSize_->setValue(std::max(0, size.Headerfont.Size));
  fontTextSize_->setValue(std::max(0, size.TextFont.Size));
  restoring_ = was;
}

void TLabelForm::FontChanged(QObject* control) {
  if (restoring_) return;
  auto& size = variants_[0]->LabelSize;
  // The control's object name decides between header and text font, so the names given in
  // BuildBottom must keep "header" in one pair and out of the other.
  const bool header = control->objectName().contains(QStringLiteral("header"));
  reporting::TLabelFont& font = header ? size.Headerfont : size.TextFont;
  if (auto* combo = qobject_cast<QFontComboBox*>(control)) {
    font.name = StrToUTF8(combo->currentFont().family());
    // SetFontUI shows 0 and -1 alike, so this change is not visible in the size box.
    if (font.Size == 0) font.Size = -1;
  } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
    font.Size = spin->value() == -1 ? 0 : spin->value();
  }
  // Copies the whole size record, so the label has the same fonts in each language.
  for (std::size_t i = 1; i < variants_.size(); ++i) variants_[i]->LabelSize = size;
}

// Carries a tick over to the variants by statement code, inactive ones included, so the languages
// agree on which statements are printed.
void TLabelForm::StatementClicked(THTMLCheckList* list, int row) {
  if (restoring_) return;
  const std::string code = StrToUTF8(list->ItemData(row).toString());
  for (auto& v : variants_)
    for (auto* sentences : {&v->H, &v->P, &v->D}) {
      // The three lists are searched in the order H, P, D, and the first one that has the code
      // ends the search for this variant.
      const int i = IndexOfHPSentence(*sentences, code, THPKey::Code);
      if (i >= 0) {
        (*sentences)[static_cast<std::size_t>(i)].v = list->IsChecked(row);
        break;
      }
    }
}

// Lets the user edit one statement in the active languages side by side. For precautionary
// statements the whole text is edited, for the additional ones the text of the first link, or the
// whole text if there is none. Cancelling changes nothing.
void TLabelForm::StatementLinkClicked(THTMLCheckList* list, int row) {
  const std::string code = StrToUTF8(list->ItemData(row).toString());
  const bool precautionary = list == pList_;
  std::vector<std::size_t> active;
  QStringList captions, texts;
  for (std::size_t i = 0; i < variants_.size(); ++i) {
    if (!variants_[i]->Active) continue;
    auto& sentences = precautionary ? variants_[i]->P : variants_[i]->D;
    const int s = IndexOfHPSentence(sentences, code, THPKey::Code);
    if (s < 0) continue;
    // Kept in step with captions and texts: entry k of each list, and of the answer, belongs to
    // variant active[k]. A language that lacks the statement is left out of all of them.
    active.push_back(i);
    captions << QString::fromStdString(variants_[i]->Language);
    const QString text = QString::fromStdString(sentences[static_cast<std::size_t>(s)].t);
    texts << (precautionary ? text : LabelLinkText(text));
  }
  if (active.empty()) return;
  auto* edit = new TMedit(this, 5, static_cast<int>(active.size()), QString::fromStdString(code), captions, texts);
  const auto answer = edit->Execute();
  edit->deleteLater();
  if (!answer) return;
  for (std::size_t k = 0; k < active.size() && k < answer->size(); ++k) {
    auto& sentences = precautionary ? variants_[active[k]]->P : variants_[active[k]]->D;
    // Looked up again by code. The index is usable because a variant got into active only after
    // the same search had succeeded.
    auto& sentence = sentences[static_cast<std::size_t>(IndexOfHPSentence(sentences, code, THPKey::Code))];
    if (precautionary) {
      sentence.t = (*answer)[k];
    } else {
      QString text = QString::fromStdString(sentence.t);
      // Only the link text was offered for editing, so the answer is put in its place within the
      // full statement instead of overwriting the statement.
      text.replace(texts[static_cast<int>(k)], QString::fromStdString((*answer)[k]));
      sentence.t = StrToUTF8(text);
    }
    // SetupStatements reads this mark to draw the pencil again when the lists are rebuilt.
    sentence.e = true;
  }
  list->SetItemHtml(row, LabelMarkAsEdited(list->ItemHtml(row), state_.AppSetting.Mod_color));
}

void TLabelForm::CompanyChosen(TEditBtn* edit, TLabelCompanyRole role) {
  std::int64_t id = -1;
  // The control's value holds the id in brackets, as ShowCompany writes it: "[12]" is stripped to
  // "12" and read as 12.
  TryTextToInt64(StripEnclosing(AllControls().GetObject(edit)->Value, '[', ']'), id);
  for (auto& v : variants_) role == TLabelCompanyRole::Producer ? v->SetProducerID(id) : v->SetDistributorID(id);
  ShowCompany(edit, id, role);
}

// Shows a company's name, or an empty field when the id leads to no company, and keeps the
// control's value in step: "[12]" for company 12, "[]" for none.
void TLabelForm::ShowCompany(TEditBtn* edit, std::int64_t id, TLabelCompanyRole role) {
  const auto types = LabelFormListTexts(registry_, "cmb_dtyp");
  // The index of the field's caption in the list of company types. A company that is found
  // replaces it with its own type, so the caption says what the chosen company is.
  int type = role == TLabelCompanyRole::Producer ? 2 : 0;
  TControlData* entry = AllControls().GetObject(edit);
  if (const auto company = LabelCompanyOf(registry_, id)) {
    type = company->type;
    edit->setText(QString::fromStdString(company->name));
    entry->Value = "[" + std::to_string(id) + "]";
  } else {
    edit->setText(QString());
    entry->Value = "[]";
  }
  // A type outside the translated list leaves the caption as it was.
  if (type >= 0 && static_cast<std::size_t>(type) < types.size())
    edit->SetLabelText(QString::fromStdString(types[static_cast<std::size_t>(type)]));
}

std::string TLabelForm::ProductTableName() const {
  TBasicData* table = registry_.GetObject(productKind_);
  return table ? table->ServiceName() : std::string();
}

// Rebuilds the list of the product's templates and selects the given id. Row 0 is a blank entry
// with id -1, which is why the loops over template names start at 1. An id that is not found gives
// -1 from findData, and max() turns that into the blank row.
void TLabelForm::FillTemplates(std::int64_t select) {
  const QSignalBlocker block(edtTemplate_);
  edtTemplate_->clear();
  edtTemplate_->addItem(QString(), QVariant::fromValue<qlonglong>(-1));
  for (const TSavedLabelTemplate& saved : SavedLabelTemplates(registry_, variants_[0]->ProdId, ProductTableName()))
    edtTemplate_->addItem(QString::fromStdString(saved.name), QVariant::fromValue<qlonglong>(saved.id));
  edtTemplate_->setCurrentIndex(std::max(0, edtTemplate_->findData(QVariant::fromValue<qlonglong>(select))));
  btnDel_->setEnabled(edtTemplate_->currentData().toLongLong() > 0);
}

// Builds the proposal from the product name, the size and the languages, and passes a test for
// names already in the list so that the proposal can avoid them.
std::string TLabelForm::DefaultTemplateName() const {
  std::vector<std::string> names;
  for (int i = 1; i < edtTemplate_->count(); ++i) names.push_back(StrToUTF8(edtTemplate_->itemText(i)));
  return reporting::DefaultLabelTemplateName(StrToUTF8(edtName_->text()), StrToUTF8(cmbSize_->currentText()),
                                             Languages(), [&](const std::string& name) {
                                               return std::find(names.begin(), names.end(), name) != names.end();
                                             });
}

// Asks until the name is free or the user gives up; an empty or blank answer counts as giving up.
// The check covers the names in the combo, which are those of this product's templates.
std::optional<std::string> TLabelForm::AskNewTemplateName() {
  const std::string prompt = TranslatedText(&registry_, "edt_labtemplate");
  std::string proposed = DefaultTemplateName();
  for (;;) {
    std::string name = InputText(prompt.empty() ? std::string("Název šablony") : prompt, proposed, this, std::string());
    // Trimmed before the comparison, so " A " counts as the existing name "A".
    name = StrToUTF8(QString::fromStdString(name).trimmed());
    if (name.empty()) return std::nullopt;
    bool taken = false;
    for (int i = 1; i < edtTemplate_->count(); ++i) taken = taken || StrToUTF8(edtTemplate_->itemText(i)) == name;
    if (!taken) return name;
    ETolvaException(TError::Err_Unique_Value, {name}).ShowError();
    // The refused name is offered again, so the user can alter it instead of starting over.
    proposed = name;
  }
}

void TLabelForm::OfferNextBatchNumber() {
  // The next batch number is offered; only a user who may edit products also stores it in the product.
  // With batches turned off the field is hidden: nothing is asked about a number the user cannot see.
  const bool batchesShown = state_.AppSetting.LabelSetting.Sarze == 1;
  // With the field hidden this yields its present text, so the comparison below finds no
  // difference and nothing is written.
  const std::string batch = !batchesShown ? StrToUTF8(edtSarze_->text()) : reporting::ProposeNextBatchNumber(
      StrToUTF8(edtSarze_->text()), productId_,
      [this](const std::string& current, const std::string& proposed) {
        reporting::TBatchAnswer answer;
        const QString question = Tr("batchnext", "Použít další číslo šarže?");
        answer.accept = ShowTaskDialog(current + " → " + proposed, StrToUTF8(question), {mrYes, mrNo}, this) == mrYes;
        // Accepting changes the label; storing the number in the product also takes the right to
        // edit.
        answer.saveToProduct = answer.accept && canEditBatch_;
        return answer;
      },
      [this](std::int64_t product, const std::string& number) {
        // A refused product save is shown; the label keeps the new number.
        try {
          reporting::SaveProductBatch(registry_, registry_.GetObject(productKind_), product, number, {});
        } catch (ETolvaException& e) {
          e.LogError();
          e.ShowError();
        }
      });
  if (batch != StrToUTF8(edtSarze_->text())) {
    edtSarze_->setText(QString::fromStdString(batch));
    // setText() does not fire textEdited, so the variant has to be given the new number here.
    const int i = VariantOf(currentLanguage_);
    if (i >= 0) variants_[static_cast<std::size_t>(i)]->Sarze = batch;
  }
}

// Saves the label under the selected template, or under a new name if asked to or if the blank row
// is selected. Returns true only once the record has been stored; giving up on the name returns
// false before a batch number is offered.
bool TLabelForm::SaveTemplate(bool asNew) {
  std::int64_t id = asNew ? -1 : edtTemplate_->currentData().toLongLong();
  std::string name;
  if (id > 0) {
    name = StrToUTF8(edtTemplate_->currentText());
  } else {
    id = -1;
    const std::optional<std::string> asked = AskNewTemplateName();
    if (!asked) return false;
    name = *asked;
  }
  // Both steps come before the template's JSON is built, so the saved template holds the new batch
  // number and the latest texts.
  OfferNextBatchNumber();
  StoreEditors();
  TBasicData* table = registry_.GetObject(ldLabelSave);
  if (!table) {
    ETolvaException(TError::Err_connection_server, {}).ShowError();
    return false;
  }
  std::vector<reporting::TLabelData*> all;
  for (auto& v : variants_) all.push_back(v.get());
  auto record = TJSONData::CreateFromTemplate(this, state_.CustomerCode, table, id, TRecordLanguages::One, {});
  if (!record || !record->Valid || record->RecordCount == 0) return false;
  auto object = record->GetObject(0);
  // The keys below are set on an object, so a record whose document is something else starts from
  // an empty one.
  if (!object.Document.is_object()) object.Document = boost::json::object();
  auto& doc = object.Document.as_object();
  const auto built = boost::json::parse(reporting::BuildLabelTemplateJson(all));
  doc["n"] = name;
  // Takes over these three keys and leaves the others in the record untouched. The name and the
  // chosen output are added by the form itself.
  if (built.is_object())
    for (const char* key : {"d", "t", "prod_id"})
      if (const auto* value = built.as_object().if_contains(key)) doc[key] = *value;
  doc["output"] = cmbOutput_->currentIndex();
  // The edits went into a local copy, so the record has to be given the object back before Update.
  record->SetObject(0, object);
  if (!record->Update(true)) {
    ETolvaException(TError::Err_connection_server, {}).ShowError();
    return false;
  }
  // An existing template keeps its id. For a new one the id is read from the stored record and,
  // failing that, looked up by name; if neither gives one, FillTemplates falls back to the blank
  // row.
  std::int64_t saved = id;
  const auto& after = record->GetObject(0).Document;
  if (saved <= 0 && after.is_object())
    if (const auto* v = after.as_object().if_contains("id"); v && v->is_int64()) saved = v->as_int64();
  if (saved <= 0) saved = SavedLabelTemplateId(registry_, name).value_or(saved);
  FillTemplates(saved);
  ShowTextMessage(Tr("labtemplatesaved", "Šablona etikety je uložena:") + QLatin1Char(' ') + QString::fromStdString(name),
                  QString(), QString(), 0, this);
  return true;
}

// Loads a saved template into the variants and then brings the controls in line with them. The
// flag stays up throughout, so filling the controls does not alter what was just loaded.
void TLabelForm::RestoreLabelTemplate(std::int64_t id) {
  if (id <= 0) return;
  restoring_ = true;
  // Lowers the flag on each way out, also when loading or parsing throws; left up, it would keep
  // the form from taking further edits.
  const auto done = qScopeGuard([this] { restoring_ = false; });
  std::vector<reporting::TLabelData*> all;
  for (auto& v : variants_) all.push_back(v.get());
  const std::string text = reporting::LoadLabelTemplate(all, id);
  // A template that activates no language would leave front() below without an element, so the
  // first variant takes the data language.
  if (Languages().empty()) {
    variants_[0]->LoadLanguageTexts(state_.GetLanguage());
    variants_[0]->Active = true;
  }
  currentLanguage_ = Languages().front();
  appliedSize_ = -1;
  // The size comes from the template and is set here directly. ApplySize would call ApplyLabelSize
  // on the sizes the variants have just been given.
  const int size = static_cast<int>(variants_[0]->LabelSize.etkSize);
  languageCount_ = size == kMultiLanguageSize ? kLabelVariants : 1;
  cmbSize_->setCurrentIndex(size);
  appliedSize_ = size;
  SetupStatements();
  FieldsFromVariant();
  if (!text.empty()) {
    const auto parsed = boost::json::parse(text, {}, {});
    if (parsed.is_object())
      if (const auto* output = parsed.as_object().if_contains("output"); output && output->is_int64())
        cmbOutput_->setCurrentIndex(static_cast<int>(output->as_int64()));
  }
}

// Deletes the selected template after a question. The blank row has no positive id and is refused
// at once.
bool TLabelForm::DeleteTemplate() {
  const std::int64_t id = edtTemplate_->currentData().toLongLong();
  if (id <= 0) return false;
  const std::string question = TranslatedText(&registry_, "deldlg");
  if (ShowTaskDialog(StrToUTF8(edtTemplate_->currentText()), (question.empty() ? "Smazat" : question) + " ?",
                     {mrYes, mrNo}, this) != mrYes)
    return false;
  auto record = TJSONData::CreateFromTemplate(this, state_.CustomerCode, registry_.GetObject(ldLabelSave), id, TRecordLanguages::One, {});
  if (!record || !record->Valid || !record->Delete(true)) return false;
  // Resets the template list to its blank row; the label on screen keeps its contents, which can
  // still be saved under a new name.
  FillTemplates(-1);
  return true;
}

// Builds one data record for each active language, fetches the template file and shows the
// finished label in the preview window. The checks come in that order, so a label whose data
// cannot be built does not ask for a template.
void TLabelForm::ExportLabel() {
  if (!client_) {
    ETolvaException(TError::Err_no_connection).ShowError();
    return;
  }
  StoreEditors();
  const bool printPreparation = cmbOutput_->currentIndex() == 0;
  const reporting::TLabelBuildContext context = reporting::MakeLabelBuildContext(*client_, this);
  std::vector<boost::json::object> data;
  for (auto& v : variants_) {
    if (!v->Active) continue;
    auto record = reporting::BuildLabelData(*v, cmbSize_->currentIndex(), printPreparation, context);
    // One language without a record ends the whole export; a label with part of its languages is
    // not shown.
    if (!record) return;
    data.push_back(std::move(*record));
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  reporting::TReportServices services = reporting::MakeReportServices(*client_, this);
  const std::string templateFile = services.templateFile ? services.templateFile("label.xlsx", "CZ", "tolva") : std::string();
  if (templateFile.empty()) {
    ETolvaException e(TError::Err_Template, {"label.xlsx"});
    e.LogError();
    // The wait cursor has to go before the message opens. Dismissing the guard first keeps it from
    // restoring a second time when the function returns.
    restore.dismiss();
    QApplication::restoreOverrideCursor();
    e.ShowError();
    return;
  }
  reporting::TPreview preview(std::move(services), "CZ", "label");
  try {
    preview.CreateLabelPreview(data, cmbSize_->currentIndex(), cmbOutput_->currentIndex(),
                               StrToUTF8(cmbOutput_->currentText() + QLatin1Char(' ') + cmbSize_->currentText()),
                               templateFile);
  } catch (ETolvaException& e) {
    // A label that does not keep to its stock is not shown, so nothing prints over its edge.
    restore.dismiss();
    QApplication::restoreOverrideCursor();
    e.LogError();
    e.ShowError();
    return;
  }
  preview.Title = StrToUTF8(panelTop_->text());
  // A label goes to a workbook or a PDF; the print preparation also straight to the printer.
  preview.Outputs = static_cast<std::uint8_t>((1u << static_cast<int>(TPreviewOutput::pfExcel)) |
                                              (1u << static_cast<int>(TPreviewOutput::pfPdf)) |
                                              (printPreparation ? 1u << static_cast<int>(TPreviewOutput::pfPrinter) : 0u));
  // Taken away before the preview window, which would otherwise open under the wait cursor. Up to
  // here the guard covers exceptions the handler above does not catch.
  restore.dismiss();
  QApplication::restoreOverrideCursor();
  TPreviewForm::ShowPreview(this, preview);
}

// Opens the composer as a modal window. False means that it could not be shown; true says that it
// was run, not that a label was saved or exported.
bool OpenLabelComposer(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state, std::int64_t productId,
                       LoadData productKind) {
  // It translates its own controls (its Uložit is no "btn_ok" of the rows).
  TFormPtr<TLabelForm> form =
      MakeFormTranslated<TLabelForm>(false, owner, client, registry, state, productId, productKind);
  if (!form->CanShow()) return false;
  RunModal(form);
  return true;
}
