/*
 * Lets the user compose one consignment note for dangerous goods, shows its exemption points while
 * the lines change, and turns the finished note into a print preview. The header fields sit on one
 * page and the editable lines on another. The lines live in a registry table, so the static
 * TCMRClass functions read them through the registry and not from the window. The points computed
 * from them are kept in one record, which the points label, the points table and the printed
 * header share. Building runs in a fixed order: required input, mixed loading, reading the header,
 * document, preview, and a failed step ends it with a message or an exception.
 */
#include "screens/registers/cmr_form.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTextDocumentFragment>
#include <QVBoxLayout>
#include <boost/json.hpp>

#include "foundation/files_folders.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "records/cell_texts.h"
#include "records/lookup_texts.h"
#include "records/row_fields.h"
#include "reporting/preview.h"
#include "reporting/report_services.h"
#include "reports/exporter.h"
#include "screens/registers/below_limit_view.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/result_table.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/office_controls.h"
#include "ui/editor/edit_setup.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/modal_run.h"
#include "ui/grid/grid_view.h"
#include "ui/lists/edit_list_window.h"
#include "ui/lists/lookup_list.h"
#include "ui/measure_helpers.h"
#include "ui/translation_rows.h"

namespace json = boost::json;

namespace {

// The captions of the note's header line up: room for this many characters.
constexpr int kCMRLabelChars = 17;

// The partner edits of the header: name, kind of partner (its "dtyp"), place in the grid.
struct TCMRPartnerEdit {
  // The text after "edt_" becomes the control's field name and the tail of its label's name, so
  // "edt_supl" gives "supl" and "lbl_supl".
  const char* name;
  // Also the entry number in the "cmb_dtyp" pick list that supplies the caption.
  int tag;
  int row, column;
  const char* fallback;
};
// Tags must stay unique, because AddPartner finds the fallback caption by tag. Row 2, column 1 is
// left free here for the place of issue, which is a plain text edit.
constexpr TCMRPartnerEdit kCMRPartnerEdits[] = {
    {"edt_supl", 8, 1, 0, "Odesílatel"},       {"edt_carrier", 4, 1, 1, "Dopravce"},
    {"edt_recip", 5, 2, 0, "Příjemce"},        {"edt_load", 6, 3, 0, "Místo nakládky"},
    {"edt_unload", 7, 3, 1, "Místo vykládky"},
};
// The position is the entry number in the "cmrvals" pick list, so the order is fixed: 0 captions
// the points, 1 the date, 2 the number, 3 the place of issue, 4 the language, 5 the vehicle.
constexpr const char* kCMRLabelFallbacks[] = {"Body", "Datum", "Číslo listu", "Místo vystavení", "Jazyk", "Vozidlo"};
// Indexed like the tabs; the translated captions come from field "v3" of the first two "cmrvals"
// entries.
constexpr const char* kCMRTabFallbacks[] = {"Hlavička", "Položky"};

std::string CMRText(TAllData& registry, const std::string& key, const char* fallback) {
  const std::string text = TranslatedText(&registry, key);
  return text.empty() ? std::string(fallback) : text;
}

// Entry n of a pick list, read from the given field; the built-in caption steps in when that text
// is empty, so a control is not left without a label.
std::string CMRPickEntry(TAllData& registry, const char* key, int n, const char* field, const char* fallback) {
  const std::string text = PickListEntry(registry, key, n, "", field);
  return text.empty() ? std::string(fallback) : text;
}

// The note's tables: made when missing; a table made before its column
// definitions arrived reads them now.
TBasicData* CMRReadyTable(TAllData& registry, LoadData ld) {
  // The result can still be null when no table is found after adding, so callers that use the
  // table test it first.
  if (!registry.GetObject(ld)) registry.AddTable(ld);
  TBasicData* table = registry.GetObject(ld);
  if (table && table->ColumnsInfo().empty()) table->RefreshColumnsInfo();
  return table;
}

}  // namespace

std::vector<std::string> CMRLanguageEntries(TAllData& registry) {
  std::vector<std::string> entries;
  const std::optional<std::string> stored = InfoRowField(registry, "n", "cmrlang", "v");
  json::error_code ec;
  // Parsing with an error code keeps malformed text from throwing. A missing row gives a JSON
  // null, which is not an array, so both cases end in an empty list.
  const json::value v = stored ? json::parse(*stored, ec) : json::value();
  if (ec || !v.is_array()) return entries;
  for (const json::value& entry : v.as_array()) {
    if (!entry.is_string()) continue;
    std::string text(entry.as_string());
    // The search resumes at the replaced spot and ends because the new text holds no " -> ". In
    // "CZ -> EN" the match is at 2, and its four bytes become five: a space, the three UTF-8 bytes
    // of the arrow, a space.
    for (std::size_t at = text.find(" -> "); at != std::string::npos; at = text.find(" -> ", at))
      text.replace(at, 4, " \xE2\x87\x92 ");
    entries.push_back(text);
  }
  return entries;
}

// Only the caption is escaped; pointsText is inserted as HTML. The anchor around the verdict is
// what makes the label report a click, which opens the points table.
std::string CMRPointsLabelHTML(const std::string& caption, const std::string& pointsText, TCMRLoad load) {
  const char* colour = load == TCMRLoad::BelowLimit ? "#000000" : "#ff0000";
  return "  " + QString::fromStdString(caption).toHtmlEscaped().toStdString() +
         "  <P indent=\"20\"><a href=\"#\"><B><FONT color=\"" + colour + "\">" + pointsText + "</FONT></B></a></P>";
}

// ---- Tcmrsubform

Tcmrsubform::Tcmrsubform(QWidget* owner, TAllData& registry) : QWidget(owner), registry_(registry) {
  setObjectName(QStringLiteral("cmrsubform"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  gb_ = new TOfficeGroupBox(this);
  gb_->setObjectName(QStringLiteral("gb"));
  auto* grid = new QGridLayout(gb_);
  grid->setHorizontalSpacing(32);
  outer->addWidget(gb_);
  outer->addStretch(1);

  const auto labelled = [this](QWidget* input, const QString& caption, int row, int column) {
    PlaceLabelled(input, caption, row, column);
  };
  // One index serves both the pick list and the fallback array, so the two must keep the same
  // order.
  auto label = [&](int i) {
    return QString::fromStdString(CMRPickEntry(registry_, "cmrvals", i, "v", kCMRLabelFallbacks[i]));
  };

  edt_no_ = new QLineEdit(gb_);
  edt_no_->setObjectName(QStringLiteral("edt_no"));
  // The number of a new note is today's date.
  edt_no_->setText(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
  labelled(edt_no_, label(2), 0, 0);
  dt_datum_ = new QDateEdit(QDate::currentDate(), gb_);
  dt_datum_->setObjectName(QStringLiteral("dt_datum"));
  dt_datum_->setCalendarPopup(true);
  dt_datum_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  labelled(dt_datum_, label(1), 0, 1);
  // The partner edits must exist before the validators and the tab order below look them up by
  // name.
  for (const TCMRPartnerEdit& p : kCMRPartnerEdits) AddPartner(p.name, p.tag, p.row, p.column);
  edt_issue_ = new QLineEdit(gb_);
  edt_issue_->setObjectName(QStringLiteral("edt_issue"));
  labelled(edt_issue_, label(3), 2, 1);
  edt_car_ = new TEditBtn(gb_);
  edt_car_->setObjectName(QStringLiteral("edt_car"));
  SetupEditBtn(edt_car_, ekPick, 0);
  // The text can only come from the pick list, so it stays in step with the identifier behind it.
  edt_car_->Edit()->setReadOnly(true);
  AllControls().GetObject(edt_car_)->SetFieldName("car");
  AllControls().GetObject(edt_car_)->LookupTable = ldCars;
  connect(edt_car_, &TEditBtn::ButtonClicked, this, [this] {
    // The vehicles table is loaded on the first click, before the list that shows it opens.
    CMRReadyTable(registry_, ldCars);
    OpenLookupList(edt_car_);
  });
  labelled(edt_car_, label(5), 4, 0);
  edt_lang_ = new QComboBox(gb_);
  edt_lang_->setObjectName(QStringLiteral("edt_lang"));
  for (const std::string& entry : CMRLanguageEntries(registry_)) edt_lang_->addItem(QString::fromStdString(entry));
  labelled(edt_lang_, label(4), 4, 1);
  // The typed characters the kinds of identifier allow.
  if (TEditBtn* supl = Partner("edt_supl"))
    supl->Edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), supl));
  if (TEditBtn* load = Partner("edt_load"))
    load->Edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[CZ0-9]*")), load));
  if (TEditBtn* recip = Partner("edt_recip"))
    recip->Edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), recip));
  // Reading order: row by row, left to right.
  QWidget* order[] = {edt_no_, dt_datum_, Partner("edt_supl"), Partner("edt_carrier"), Partner("edt_recip"),
                      edt_issue_, Partner("edt_load"), Partner("edt_unload"), edt_car_, edt_lang_};
  // Creation order would not do: the place of issue is created after all partners but stands
  // beside the recipient, so by default the focus would visit it only after the unloading place.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

Tcmrsubform::~Tcmrsubform() {
  // The registry keeps entries by control: the header's go with it.
  std::vector<QObject*> controls(partners_.begin(), partners_.end());
  // The vehicle edit is not among the partners and is added by hand. The controls are still alive
  // here, since Qt deletes child widgets only after this body has run.
  controls.push_back(edt_car_);
  AllControls().Unregister(controls);
}

// Creates one lookup edit over the partners table, registers its data entry and places it with its
// caption. It is also stored in partners_, which serves both the lookup by name and the clean-up
// in the destructor.
TEditBtn* Tcmrsubform::AddPartner(const char* name, int tag, int row, int column) {
  auto* edit = new TEditBtn(gb_);
  edit->setObjectName(QLatin1String(name));
  edit->setProperty("tag", tag);
  SetupEditBtn(edit, ekPick, 0);
  edit->Edit()->setReadOnly(true);
  TControlData* entry = AllControls().GetObject(edit);
  // Drops the four characters "edt_"; a name shorter than that would make substr throw.
  entry->SetFieldName(std::string(name).substr(4));
  entry->LookupTable = ldDistributor;
  connect(edit, &TEditBtn::ButtonClicked, this, [this, edit, tag] { OpenPartnerList(edit, tag); });
  partners_.push_back(edit);
  const char* fallback = "";
  for (const TCMRPartnerEdit& p : kCMRPartnerEdits)
    if (p.tag == tag) fallback = p.fallback;
  PlaceLabelled(edit, QString::fromStdString(CMRPickEntry(registry_, "cmb_dtyp", tag, "v", fallback)), row, column);
  return edit;
}

// The input with its caption before it ("lbl_" and the input's name after its prefix), in the header's grid.
void Tcmrsubform::PlaceLabelled(QWidget* input, const QString& caption, int row, int column) {
  auto* box = new QWidget(gb_);
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(caption, box);
  // Takes everything after the first underscore, so "edt_issue" gives "lbl_issue" and "dt_datum"
  // gives "lbl_datum". The input must therefore have its object name before it is placed.
  label->setObjectName(QStringLiteral("lbl_") + input->objectName().section(QLatin1Char('_'), 1));
  label->setBuddy(input);
  // A minimum and not a fixed width: a longer translated caption can still widen its own label.
  label->setMinimumWidth(kCMRLabelChars * label->fontMetrics().averageCharWidth());
  line->addWidget(label);
  line->addWidget(input, 1);
  // The cast relies on the constructor having given the group box a grid layout.
  static_cast<QGridLayout*>(gb_->layout())->addWidget(box, row, column);
}

// Returns null for an unknown name; PickedID accepts that null and yields an empty identifier.
TEditBtn* Tcmrsubform::Partner(const char* name) const {
  for (TEditBtn* edit : partners_)
    if (edit->objectName() == QLatin1String(name)) return edit;
  return nullptr;
}

// Reads the registry entry's value, not the visible text. Brackets, quotes and spaces are dropped,
// so ["12"] becomes 12; commas stay, so a value with several identifiers would not read as one
// number.
std::string Tcmrsubform::PickedID(const TEditBtn* edit) {
  if (!edit) return {};
  std::string value = AllControls().GetObject(const_cast<TEditBtn*>(edit))->Value;
  std::string id;
  for (char c : value)
    if (c != '[' && c != ']' && c != '"' && c != ' ') id += c;
  return id;
}

void Tcmrsubform::OpenPartnerList(TEditBtn* edit, int tag) {
  (void)tag;
  if (!CMRReadyTable(registry_, ldDistributor)) return;
  // Every partner is offered: the list's filter compares texts, the kind of
  // partner is stored as a number, so a kind filter would offer none.
  QPointer<TEditBtn> guard(edit);
  // Remembered so that only a real change is announced after the list closes.
  const std::string before = PickedID(edit);
  OpenLookupList(edit);
  // The edit may have been destroyed while the list was open, and then it must not be touched.
  if (!guard) return;
  const std::string after = PickedID(edit);
  // Picking the same recipient again, or none, sends no signal, so a place of issue the user has
  // typed over is kept.
  if (edit->objectName() == QLatin1String("edt_recip") && !after.empty() && after != before)
    emit recipientPicked(after);
}

// ---- TvtCMRForm

TvtCMRForm::TvtCMRForm(QWidget* owner, TServiceClient* client, TAllData& registry, tState& state)
    : TReportForm(owner, client, registry, state, "btn_cmr", TCMRClass::CMRTemplateName("CZ"),
                  static_cast<std::uint8_t>(71)) {
  setObjectName(QStringLiteral("vtCMRForm"));
  TCMRClass::ClearPoints(record_);
  // A refused window stops here with its child pointers still null, so the note's methods may be
  // used only on a window that can show.
  if (!CanShow()) return;
  Exporter().SetKey("cmr");
  Exporter().SetSecondButtonVisible(false);
  if (auto* top = findChild<QLabel*>(QStringLiteral("PanelTop")))
    top->setText(QString::fromStdString(Field("btn_cmr", "h", "Přepravní doklady ADR")));
  TBasicData* linesTable = CMRReadyTable(registry_, ldCMR);
  // The table belongs to the registry and outlives the window; emptying it makes each new note
  // start without the lines of the previous one.
  if (linesTable) linesTable->EmptyTable();

  auto* head = new QWidget(this);
  auto* headLine = new QHBoxLayout(head);
  headLine->setContentsMargins(0, 0, 0, 0);
  tabs_ = new TOfficeTabSet(head);
  tabs_->setObjectName(QStringLiteral("tabs"));
  for (int i = 0; i < 2; ++i)
    tabs_->addTab(QString::fromStdString(CMRPickEntry(registry_, "cmrvals", i, "v3", kCMRTabFallbacks[i])));
  headLine->addWidget(tabs_);
  headLine->addStretch(1);
  points_ = new QLabel(head);
  points_->setObjectName(QStringLiteral("lbl_points"));
  points_->setTextFormat(Qt::RichText);
  points_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  connect(points_, &QLabel::linkActivated, this, [this] { PointsLinkClick(); });
  headLine->addWidget(points_);
  AddGroup(head);

  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("pages"));
  sub_ = new Tcmrsubform(pages_, registry_);
  connect(sub_, &Tcmrsubform::recipientPicked, this, [this](const std::string& id) { RecipientPicked(id); });
  pages_->addWidget(sub_);
  auto* host = new QWidget(pages_);
  host->setObjectName(QStringLiteral("pnl_items"));
  pages_->addWidget(host);
  AddGroup(pages_);
  // Without the table, or when the list cannot be created, lines_ may stay null, which is why
  // later uses test it.
  if (linesTable) {
    lines_ = TvtEditForm::CreateEmbedded(host, linesTable, nullptr, 0, eoEditStrip | eoNoCopy | eoNoExport);
    if (lines_ && lines_->CreateOK()) {
      lines_->ShowInPanel(host);
      // The note prints as a whole through its own button, not the lines' list.
      for (const char* name : {"btn_export", "btn_exportfast"})
        if (QWidget* button = lines_->findChild<QWidget*>(QLatin1String(name))) button->hide();
      // Each changed record refreshes the points and repeats the mixed-loading check.
      connect(lines_.get(), &TvtEditForm::recordChanged, this, [this] { ItemsChanged(); });
    }
  }
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { TabChange(index); });
  // The tabs were added before the signal was connected, so the first page is selected by hand.
  TabChange(0);
  setMinimumSize(SizeInFontUnits(*this, 48, 31));
  ShowPoints();
}

TvtCMRForm::~TvtCMRForm() = default;

std::string TvtCMRForm::Label(int index, const char* fallback) const {
  return CMRPickEntry(registry_, "cmrvals", index, "v", fallback);
}

// Any index other than 1 shows the header, including the -1 a tab bar reports when it has no
// current tab.
void TvtCMRForm::TabChange(int index) {
  if (pages_) pages_->setCurrentIndex(index == 1 ? 1 : 0);
}

// The calculation must come first: the verdict and the summary text are both read from the record
// it fills.
void TvtCMRForm::ShowPoints() {
  TCMRClass::CalcSmallQuantityPoints(registry_, record_);
  const TCMRLoad load = TCMRClass::IsBelowLimit(record_) ? TCMRLoad::BelowLimit : TCMRLoad::OverLimit;
  const std::string text = TCMRClass::PointsSummaryText(registry_, record_);
  points_->setText(QString::fromStdString(CMRPointsLabelHTML(Label(0, kCMRLabelFallbacks[0]), text, load)));
}

// The points are refreshed before the check, so the label is current even when the load is
// refused. The refusal is only reported here and the line stays for the user to correct; BuildNote
// checks again before printing.
void TvtCMRForm::ItemsChanged() {
  ShowPoints();
  try {
    TCMRClass::CheckMixedLoading(registry_);
  } catch (ETolvaException& e) {
    e.LogError();
    e.ShowError();
  }
}

// The table opens only for a load that passes the check. Its points come from the record filled at
// the last change of the lines.
void TvtCMRForm::PointsLinkClick() {
  try {
    TCMRClass::CheckMixedLoading(registry_);
  } catch (ETolvaException& e) {
    e.ShowError();
    return;
  }
  TFormPtr<TPodlimitViewForm> view = MakeHTMLViewForm<TPodlimitViewForm>(this, registry_);
  view->setObjectName(QStringLiteral("PodlimitViewForm"));
  // The panel shows plain text, so the label's markup is stripped and the surrounding blanks are
  // trimmed.
  view->PanelTop()->setText(QTextDocumentFragment::fromHtml(points_->text()).toPlainText().trimmed());
  view->ShowContent(TCMRClass::PointsTableJSON(registry_, record_));
  RunModal(*view, this, mrCancel);
}

// Copies the recipient's city into the place of issue. An identifier that is not a number, or one
// without a row, leaves the field as it is; a row without a city clears it.
void TvtCMRForm::RecipientPicked(const std::string& id) {
  std::int64_t number = 0;
  TBasicData* partners = registry_.GetObject(ldDistributor);
  if (!partners || !TryTextToInt64(id, number)) return;
  if (RowExists(*partners, number))
    sub_->IssueEdit()->setText(UTF8ToStr(RowTextField(*partners, number, "city").value_or(std::string())));
}

// Tests the lines first, then the language, and stops at the first gap. Each refusal names what is
// missing, switches to the tab where it is entered and puts the focus there.
bool TvtCMRForm::ValidateNote() {
  if (TCMRClass::ReadLines(registry_).empty()) {
    QString items = QString::fromStdString(CMRText(registry_, "items", "položky"));
    // The translated word may be lower case, so "položky" is shown as "Položky"; the empty test
    // guards the access to the first character.
    if (!items.isEmpty()) items[0] = items[0].toUpper();
    ETolvaException(TError::Err_Empty, {items.toStdString()}).ShowError();
    tabs_->setCurrentIndex(1);
    if (lines_ && lines_->Tree()) SetFocusSafe(lines_->Tree());
    return false;
  }
  // Part 0 of the language entry is required because it chooses the template and the preview's
  // language; the second part may be empty.
  if (TCMRClass::SplitLanguagePair(sub_->LanguageEdit()->currentText().toStdString(), 0).empty()) {
    ETolvaException(TError::Err_Empty, {Label(4, kCMRLabelFallbacks[4])}).ShowError();
    tabs_->setCurrentIndex(0);
    SetFocusSafe(sub_->LanguageEdit());
    return false;
  }
  return true;
}

// Collects the header from the controls and the points from record_, which is not recalculated
// here. It relies on ShowPoints having run since the last change of the lines.
TCMRDataRecord TvtCMRForm::ReadHeader() const {
  TCMRDataRecord h;
  h.supl = Tcmrsubform::PickedID(sub_->Partner("edt_supl"));
  h.carrier = Tcmrsubform::PickedID(sub_->Partner("edt_carrier"));
  h.recip = Tcmrsubform::PickedID(sub_->Partner("edt_recip"));
  h.load = Tcmrsubform::PickedID(sub_->Partner("edt_load"));
  h.unload = Tcmrsubform::PickedID(sub_->Partner("edt_unload"));
  h.car = Tcmrsubform::PickedID(sub_->CarEdit());
  h.no = sub_->NumberEdit()->text().trimmed().toStdString();
  h.issue = sub_->IssueEdit()->text().trimmed().toStdString();
  h.date = sub_->DateEdit()->date();
  const std::string pair = sub_->LanguageEdit()->currentText().toStdString();
  h.language = TCMRClass::SplitLanguagePair(pair, 0);
  h.language2 = TCMRClass::SplitLanguagePair(pair, 1);
  // The quantity is passed on only for a load below the limit; for a load over it the field is 0.
  h.belowLimit = TCMRClass::IsBelowLimit(record_) ? TCMRClass::CountedQuantity(record_.Rows) : 0;
  h.points = TCMRClass::CountedPoints(record_);
  return h;
}

void TvtCMRForm::ValidateAndRun() { BuildNote(); }

// Both checks come before the build, so a refused note creates no document and leaves the
// exporter's current preview alone.
void TvtCMRForm::BuildNote() {
  if (!ValidateNote()) return;
  try {
    TCMRClass::CheckMixedLoading(registry_);
  } catch (ETolvaException& e) {
    e.LogError();
    e.ShowError();
    return;
  }
  BuildReport();
}

void TvtCMRForm::BuildReport() {
  RunBuild([&] {
    ReportProgressNotification(0, 1);
    TCMRDataRecord header = ReadHeader();
    const json::object document = TCMRClass::PrepareCMRDocument(registry_, header);
    const std::string templateName = TCMRClass::CMRTemplateName(header.language);
    // The second language of the pair wins when there is one; a note in a single language uses
    // that one.
    reportLanguage_ = header.language2.empty() ? header.language : header.language2;
    const std::string title = ReportCaption().toStdString();
    auto preview = std::make_unique<reporting::TPreview>(ReportServices(), header.language, "cmr", nullptr, title);
    preview->TemplateSet = templateAccount_;
    // The number is typed by the user: it may hold characters a file name may not.
    preview->OutputFileName = ReplaceInvalidFileChars("CMR " + header.no, '_');
    preview->CreateCMRPreview(document, templateName, header.no);
    // Thrown before the exporter is touched: the failed preview is destroyed with its pointer, and
    // the exporter keeps what it had.
    if (preview->RunFailed) throw ETolvaException(TError::Err_Template, {templateName});
    // The name must be read before the next line moves the preview away, because the pointer is
    // null afterwards.
    Exporter().ReportName = preview->OutputFileName;
    Exporter().SetPreview(std::move(preview));
  });
}
