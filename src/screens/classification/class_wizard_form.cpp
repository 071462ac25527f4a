/*
 * Runs a paged questionnaire for classifying a mixture and draws each page from JSON rows supplied
 * by the model. The constructor builds the frame, creates the model and presets answers from the
 * product; the first show event then builds the current page. Answers go from the boxes to the
 * model before a page change, a document or an ending, except that Cancel drops what the boxes
 * still hold. Classification requests carry a tag, and their results come back through
 * HandleMessage and TakeAnswer into the model. The flags ended_ and navigating_ keep nested events
 * from finishing twice or rebuilding a page that is being built.
 */
#include "screens/classification/class_wizard_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <boost/json.hpp>
#include <charconv>

#include "client/service_result.h"
#include "foundation/text_editing.h"
#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "platform/window_messages.h"
#include "records/class_wizard_rows.h"
#include "records/wizard_conditions.h"
#include "screens/classification/wizard_boxes.h"
#include "screens/classification/wizard_document.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/load_data.h"
#include "ui/controls/glow_button.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/modal_run.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/theme/picture_store.h"
#include "ui/theme/theme_apply.h"
#include "ui/theme/theme_sheet.h"
#include "ui/translation_rows.h"
#include "ui/window_services.h"

namespace json = boost::json;

namespace {

constexpr int kIconSize = 40;  // the question dialogs' icon
constexpr int kHelpContext = 1600;

// A missing key and a JSON null both give an empty text. A string comes back without its quotes,
// while another type is serialized, so the integer 23 becomes "23".
std::string WizardDocText(const json::object& doc, const char* key) {
  const json::value* v = doc.if_contains(key);
  if (!v || v->is_null()) return {};
  return v->is_string() ? std::string(v->as_string()) : json::serialize(*v);
}

// Fills only the list it is given. In PresetAnswers that is a copy, so the model learns of a
// preset when the final loop passes it to SetAnswer.
void WizardPreset(TWizardResults& answers, const std::string& name, const std::string& value, int page) {
  TWizardResult a;
  InitWizardResult(a, name, value, page);
  SetWizardResult(answers, a);
}

// The next revision: the current one plus 0.1, with the screen's decimal separator.
std::string WizardNextRevision(const std::string& current) {
  // A product without a sheet starts at "1". Otherwise, where the locale writes a decimal comma,
  // "1,2" is read as 1.2 and returned as "1,3", and "2" gives "2,1".
  if (current.empty()) return "1";
  QString text = QString::fromStdString(current).trimmed();
  text.replace(QLocale().decimalPoint(), QStringLiteral("."));
  bool ok = false;
  double value = text.toDouble(&ok);
  // Text that is not a number counts as 0, so the next revision is then 0.1 in the locale's
  // notation.
  if (!ok) value = 0;
  return QLocale().toString(value + 0.1, 'f', 1).toStdString();
}

// The row must already have its layout, because the button is added through row->layout().
QPushButton* AddFooterButton(QWidget* row, const QString& text, const QString& name) {
  auto* button = new TTolvaGlowButton(text, row);
  button->setObjectName(name);
  // Return presses the button with the focus; the default one while the focus is elsewhere.
  button->setAutoDefault(true);
  row->layout()->addWidget(button);
  ApplyStyle(button, TButtonStyle::Dialog, CurrentTheme());
  return button;
}

}  // namespace

TClassWizardFrm::TClassWizardFrm(QWidget* owner, TAllData& registry, TWizardResults answers,
                                 TItemInfoRecords composition, const std::string& productDocument,
                                 const std::string& msdsRevision)
    : TDialogForm(owner), registry_(registry), cPanel_(new QScrollArea(this)),
      messages_(new TMessageWindow([this](TWindowMessage& m) { HandleMessage(m); }, this)) {
  // The object names set here and in the builders below are plain strings that lookups by name
  // depend on, so renaming one means changing its users too.
  setObjectName(QStringLiteral("ClassWizardFrm"));
  SetHelpContext(kHelpContext);
  cPanel_->setObjectName(QStringLiteral("cPanel"));
  cPanel_->setWidgetResizable(true);
  // Room for a question's text and a few of its choices, in the screen's font.
  const QFontMetrics metrics(font());
  cPanel_->setMinimumSize(metrics.averageCharWidth() * 90, metrics.lineSpacing() * 32);
  cPanel_->setFrameShape(QFrame::NoFrame);
  BuildFrame();
  // Without a first item that has a positive ID there is nothing to classify. The constructor then
  // returns with ready_ false and model_ null, so the accessors that dereference model_ may be
  // used only after Ready() has returned true.
  if (composition.empty() || composition.front().ID <= 0) {
    ETolvaException(TError::Err_items_needed).ShowError();
    return;
  }
  const std::string language = registry.State().GetLanguage();
  TWizardFilter filter = BuildWizardFilter(registry, productDocument, composition);
  // The filter is built before this line and composition is passed on unchanged, but answers is
  // moved from and must not be read afterwards. The row callback captures language by value
  // because the local variable is gone by the time pages are requested.
  model_ = std::make_unique<TClassWizardModel>(
      filter, std::move(answers), composition,
      [&registry, language](int page) { return WizardPageRows(registry, page, language); });
  // The classes and the documents come in the language the program runs in, until the user picks another.
  if (!language.empty()) model_->Classification().Lang = language;
  // Needs the model, its filter and the language in place, since it reads and writes them. Only
  // after it does ready_ allow showEvent to build a page.
  PresetAnswers(productDocument, msdsRevision);
  ready_ = true;
}

// Uses the same owner pointer that SendRequest hands over with each request.
TClassWizardFrm::~TClassWizardFrm() { WindowServices().DropRequests(this); }

// The question dialogs' shape: an icon beside the page's heading and boxes, a foot with the
// page number and the buttons; the theme styles it as one of them ("queryLook").
void TClassWizardFrm::BuildFrame() {
  setWindowTitle(QApplication::applicationName());
  setProperty("queryLook", true);
  auto* body = new QWidget(this);
  body->setObjectName(QStringLiteral("DialogBody"));
  body->setAttribute(Qt::WA_StyledBackground);
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(16, 16, 20, 12);
  row->setSpacing(14);
  auto* icon = new QLabel(body);
  icon->setObjectName(QStringLiteral("Icon"));
  icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  icon->setPixmap(PictureByName(QStringLiteral("msdswork"), kIconSize));
  // If the picture is not found the label is hidden, so no empty icon column takes up room beside
  // the questions.
  icon->setVisible(!icon->pixmap().isNull());
  row->addWidget(icon, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(10);
  heading_ = new QLabel(body);
  heading_->setObjectName(QStringLiteral("Instr"));
  heading_->setWordWrap(true);
  QFont big = heading_->font();
  big.setPointSizeF(big.pointSizeF() * 1.25);
  heading_->setFont(big);
  // Stays hidden until a page's caption row supplies a text through SetHeading.
  heading_->hide();
  column->addWidget(heading_);
  column->addWidget(cPanel_);
  row->addLayout(column, 1);
  FormLayout()->addWidget(body, 1);
  FormLayout()->addWidget(BuildFooter());
}

// Builds the status line and the button row. One button, end_, serves as both Cancel and Finish:
// UpdateButtons changes its caption by page, and its click handler asks the model again which of
// the two it means.
QWidget* TClassWizardFrm::BuildFooter() {
  auto* footer = new QWidget(this);
  footer->setObjectName(QStringLiteral("DialogFooter"));
  footer->setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(footer);
  column->setContentsMargins(16, 8, 12, 8);
  column->setSpacing(6);
  status_ = new QLabel(footer);
  status_->setObjectName(QStringLiteral("StatusLabel"));
  status_->setTextFormat(Qt::RichText);
  status_->hide();
  column->addWidget(status_);
  auto* buttons = new QWidget(footer);
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  // Help sits in the button row, as in the question dialogs (the base's corner button is hidden on show).
  auto* help = new QPushButton(PictureIcon(QStringLiteral("HELP")), QString(), buttons);
  help->setObjectName(QStringLiteral("RowHelpButton"));
  help->setFlat(true);
  help->setFocusPolicy(Qt::NoFocus);
  help->setVisible(HelpAvailable());
  row->addWidget(help);
  connect(help, &QPushButton::clicked, this, [this] { ShowHelp(this, HelpContext()); });
  previous_ = AddFooterButton(buttons, QStringLiteral("< ") + Text("btn_prev", "Zpět"), QStringLiteral("Button0"));
  next_ = AddFooterButton(buttons, Text("btn_next", "Další") + QStringLiteral(" >"), QStringLiteral("Button1"));
  end_ = AddFooterButton(buttons, Text("btn_cancel", "Zrušit"), QStringLiteral("Button2"));
  // All three handlers go through Navigate or End, which hold the guards against nested calls, so
  // a new way of leaving a page should use them too.
  connect(previous_, &QPushButton::clicked, this, [this] { Navigate(false); });
  connect(next_, &QPushButton::clicked, this, [this] { Navigate(true); });
  connect(end_, &QPushButton::clicked, this,
          [this] { End(model_ && model_->OnLastPage() ? TWizardButton::Finish : TWizardButton::Cancel); });
  // Return outside a button presses the end button, as the question dialog's last button.
  SetDefaultButton(end_);
  auto* line = new QHBoxLayout;
  line->setSpacing(8);
  line->addStretch(1);
  line->addWidget(buttons, 0, Qt::AlignRight);
  column->addLayout(line);
  return footer;
}

// Fills the model before the first page is shown. Presets are gathered in a copy of the stored
// answers and handed over one by one at the end, so the conditions tested in between still see the
// answers of the earlier run.
void TClassWizardFrm::PresetAnswers(const std::string& productDocument, const std::string& msdsRevision) {
  json::error_code ec;
  const json::value docValue = json::parse(productDocument, ec);
  // A document that does not parse, or is not an object, is treated as an empty one, so the wizard
  // still opens with empty product fields.
  const json::object doc = !ec && docValue.is_object() ? docValue.as_object() : json::object();
  TClassificationRecord& job = model_->Classification();
  job.Item = productDocument;
  const std::string adr = WizardDocText(doc, "adr");
  // The leading digits are taken: "1203" gives 1203. Empty text, or text that does not start with
  // a number, leaves adrId at 0, because from_chars does not touch its target when nothing
  // matches.
  std::int32_t adrId = 0;
  std::from_chars(adr.data(), adr.data() + adr.size(), adrId);
  job.Adr = adrId;
  // The sheet's fields start from the product's.
  TWizardResults presets = model_->Answers();
  // These four answers of page 8 are set on each run, even over kept ones, unlike the mixture's
  // properties below.
  WizardPreset(presets, "msdsname", WizardDocText(doc, "nazev_prod"), 8);
  WizardPreset(presets, "msdsproducer", WizardDocText(doc, "producer"), 8);
  WizardPreset(presets, "msdssupplier", WizardDocText(doc, "supplier"), 8);
  WizardPreset(presets, "msdsrev", WizardNextRevision(msdsRevision), 8);
  // What the product's record holds of the mixture shows on page 1 (unless kept from an earlier run);
  // the user gives the rest.
  const TWizardFilter& known = model_->Filter();
  // A kept answer wins over the product's record. Without one, a known state is preset by its
  // code, except that an aerosol is always answered as 3, whatever its StateCode.
  if (model_->Answer(kWizardState).Name.empty() && known.StateGiven)
    WizardPreset(presets, kWizardState, std::to_string(known.Aerosol ? 3 : known.StateCode), 1);
  for (const auto& [name, key] : {std::pair{kWizardFlashPoint, "bvzplanuti"}, std::pair{kWizardBoilingPoint, "bvaru"},
                                  std::pair{kWizardPH, "ph"}})
    if (const std::string text = WizardDocText(doc, key); model_->Answer(name).Name.empty() && !text.empty())
      WizardPreset(presets, name, text, 1);
  // SetAnswer rather than a direct assignment, so each preset takes the same way into the model as
  // an answer given by the user.
  for (const auto& a : presets) model_->SetAnswer(a);
}

// Looks the key up in the translation rows and uses the Czech fallback when that gives an empty
// text, so a missing translation does not leave a button or message blank.
QString TClassWizardFrm::Text(const char* key, const char* fallback) const {
  const std::string t = TranslatedText(&registry_, key);
  return QString::fromStdString(t.empty() ? std::string(fallback) : t);
}

// Cancel and Finish return the same button, so a caller cannot tell from the pointer which meaning
// it has at the moment.
QPushButton* TClassWizardFrm::Button(TWizardButton which) const {
  switch (which) {
    case TWizardButton::Previous: return previous_;
    case TWizardButton::Next: return next_;
    case TWizardButton::Cancel:
    case TWizardButton::Finish: return end_;
  }
  return nullptr;
}

QString TClassWizardFrm::StatusText() const { return status_->text(); }

void TClassWizardFrm::showEvent(QShowEvent* event) {
  // Runs on the first show only; a later hide and show keeps the page and its boxes. A form that
  // is not ready has no model to ask for a page.
  if (!shown_ && ready_) {
    shown_ = true;
    if (QToolButton* corner = HelpButton()) corner->hide();
    // The first page is built before the base sizes the window from its layout.
    ShowPage(model_->CurrentPage());
  }
  TDialogForm::showEvent(event);
}

// Passes no button instead of Cancel, so End collects the answers from the boxes before the finish
// step.
void TClassWizardFrm::Reject() { End(std::nullopt); }

// Repeats the steps of End for a window that is already closing, and therefore only sets the modal
// result. When End has run before, ended_ is true and the finish step is not repeated. A form
// whose first page was never built has no boxes_ and skips it as well.
void TClassWizardFrm::closeEvent(QCloseEvent* event) {
  // Closed otherwise than by a button (the window's close box): the finish step still runs.
  if (!ended_ && model_ && boxes_) {
    ended_ = true;
    CollectAnswers(true);
    if (retry_) model_->RequestRetry();
    outcome_ = model_->Finish(std::nullopt);
    SetModalResult(outcome_ == TWizardOutcome::Ok ? kModalOk : kModalCancel);
  }
  TDialogForm::closeEvent(event);
}

// Every ending by a button, by Reject or by "back to the questions" comes through here. ended_ is
// set before anything else, so a nested call during collecting or finishing returns at once.
void TClassWizardFrm::End(std::optional<TWizardButton> button) {
  if (ended_ || !model_) return;
  ended_ = true;
  // Cancel leaves the boxes unread; answers they reported earlier are already in the model.
  if (button != TWizardButton::Cancel) CollectAnswers(true);
  // Must come before Finish, so that the model knows of the retry when it works out the outcome.
  if (retry_) model_->RequestRetry();
  outcome_ = model_->Finish(button);
  EndModal(outcome_ == TWizardOutcome::Ok ? kModalOk : kModalCancel);
}

// Stores the page's answers before the model moves, so that it chooses the next page with them at
// hand. navigating_ stays set until the new page stands, which also holds off the rebuilds started
// by TakeAnswer and by the timer in BoxButtonAction.
void TClassWizardFrm::Navigate(bool forward) {
  if (navigating_ || ended_) return;
  navigating_ = true;
  CollectAnswers(true);
  model_->Navigate(forward);
  ShowPage(model_->CurrentPage());
  navigating_ = false;
}

// Builds a page in a fixed order: old answers are stored and the boxes cleared, a request is sent
// if the page needs one, the page's rows become boxes, and the model's own rows are then laid over
// them. The page does not wait for the service.
bool TClassWizardFrm::ShowPage(int page) {
  CollectAnswers(true);
  // The box list is created once and reused; later pages only clear and refill it.
  if (!boxes_) {
    boxes_ = new TTolvaObjectList([this](const std::string& c) { return model_->RowHolds(c); }, cPanel_);
    cPanel_->setWidget(boxes_);
  }
  // Painting is held until all boxes are in place, so the user does not see the page grow box by
  // box.
  boxes_->setUpdatesEnabled(false);
  boxes_->Language = model_->Classification().Lang.empty() ? std::string("CZ") : model_->Classification().Lang;
  boxes_->Languages = {"CZ", "SK", "EN"};
  auto onAnswer = [this](TTolvaListView& box) { BoxButtonAction(box); };
  // Sent before the rows are read, so a failure reported at once is already known to the model
  // when the page is filled.
  if (model_->NeedsRequest(page)) SendRequest();
  for (const std::string& row : model_->PageRows(page)) {
    json::error_code ec;
    const json::value v = json::parse(row, ec);
    if (ec || !v.is_object()) continue;
    // A caption row becomes the heading above the scroll area and gets no box of its own.
    if (const json::value* typ = v.as_object().if_contains("typ"); typ && typ->is_string() && typ->as_string() == "caption") {
      const json::value* t = v.as_object().if_contains("t");
      SetHeading(t && t->is_string() ? QString::fromUtf8(t->as_string().c_str()) : QString());
      continue;
    }
    // The stored answer is loaded into the new box, which is how going back shows what was chosen
    // before.
    if (TTolvaListView* box = boxes_->CreateBox(row, onAnswer)) box->LoadResult(model_->Answer(box->BoxName()));
  }
  const std::vector<std::string> own = model_->OwnRows(page);
  // A page of classes without one says so: "not classified" is an answer, not a blank page.
  if ((page == 5 || page == 6) && own.empty() && model_->ClassificationValid()) AddNoClassNote(page);
  for (const std::string& row : own) {
    json::error_code ec;
    const json::value v = json::parse(row, ec);
    if (ec || !v.is_object()) continue;
    const json::value* o = v.as_object().if_contains("o");
    // A row without a numeric "o" gets -1 as its order.
    const int order = o && o->is_number() ? static_cast<int>(o->to_number<double>()) : -1;
    // Own rows must carry "typ" as a string, since at() and value_to throw otherwise; the page
    // rows above are read more leniently.
    const std::string typ = json::value_to<std::string>(v.as_object().at("typ"));
    if (typ == "class") {
      if (TTolvaListView* box = boxes_->CreateBox(row, onAnswer)) box->LoadResult(model_->Answer(box->BoxName()));
    } else if (TTolvaListView* box = boxes_->FindByOrder(order)) {
      box->SetDefinition(row);
      box->LoadResult(model_->Answer(box->BoxName()));
    }
  }
  boxes_->setUpdatesEnabled(true);
  status_->setText(Text("page", "Strana") + QStringLiteral(" %1/%2").arg(page).arg(kWizardPages));
  status_->show();
  UpdateButtons();
  boxes_->FocusFirstInput();
  return true;
}

void TClassWizardFrm::AddNoClassNote(int page) {
  const QString note =
      page == 5 ? Text("wizard_no_health_class",
                       "Směs nesplňuje kritéria žádné třídy nebezpečnosti pro zdraví ani pro životní prostředí.")
                : Text("wizard_no_physical_class", "Směs nesplňuje kritéria žádné třídy fyzikální nebezpečnosti.");
  // The note is built as a row of JSON like the others, so CreateBox lays it out with the page and
  // Clear removes it with the page.
  boxes_->CreateBox(json::serialize(json::object{{"page", page}, {"o", 0}, {"typ", "note"}, {"t", note.toStdString()}}),
                    [this](TTolvaListView& box) { BoxButtonAction(box); });
}

void TClassWizardFrm::SetHeading(const QString& text) {
  heading_->setText(text.trimmed().isEmpty() ? QString() : text);
  heading_->setVisible(!text.trimmed().isEmpty());
}

// Called after each page build and each reported answer, because the model may allow or refuse a
// step depending on the answers.
void TClassWizardFrm::UpdateButtons() {
  previous_->setEnabled(model_->PreviousEnabled());
  next_->setEnabled(model_->NextEnabled());
  end_->setText(model_->OnLastPage() ? Text("btn_finish", "Dokončit") : Text("btn_cancel", "Zrušit"));
}

// Passes the boxes' current answers to the model. With remove the boxes are also cleared, as for a
// page change; MakeDocument passes false because the page stays on screen.
void TClassWizardFrm::CollectAnswers(bool remove) {
  if (!boxes_) return;
  const auto& boxes = boxes_->Boxes();
  // Goes from the last box to the first, so if two boxes share a name, the one placed earlier is
  // stored last.
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
    const TWizardResult a = (*it)->GetAnswer();
    // An empty name means the box has nothing to report, so the stored answer is left alone.
    if (a.Name.empty()) continue;
    // Stored without acting again: the actions ran when the box reported the answer.
    TWizardResults kept = model_->Answers();
    if (GetWizardResult(kept, a.Name).Answer != a.Answer) model_->SetAnswer(a);
  }
  if (remove) boxes_->Clear();
}

// Called by a box when its answer changes. It either withdraws an answer, runs a command button,
// or stores the answer and starts what follows from it.
void TClassWizardFrm::BoxButtonAction(TTolvaListView& box) {
  const TWizardResult answer = box.GetAnswer();
  if (answer.Name.empty()) {
    // An emptied field takes its answer back (an emptied flash point is no longer known).
    if (box.ConditionHolds() && !box.BoxName().empty()) model_->ClearAnswer(box.BoxName());
    UpdateButtons();
    return;
  }
  const std::string value = box.Answer();
  // These names are commands, not answers: each is handled and left before SetAnswer below is
  // reached.
  if (answer.Name == "btnblock" || answer.Name == "btnblock1" || answer.Name == "btnblock2") {
    MakeDocument(answer, value);
    return;
  }
  if (answer.Name == "btneuh") {
    ShowEuhPicker();
    return;
  }
  // Must be copied before SetAnswer, which can change the filter. A state that is not given counts
  // as empty text, so giving one for the first time is also seen as a change.
  const std::string stateBefore = model_->Filter().StateGiven ? model_->Filter().StateText : std::string();
  const bool newLanguage = model_->SetAnswer(answer);
  // A true result from SetAnswer asks for a new classification, here for another language.
  if (newLanguage) SendRequest();
  UpdateButtons();
  // Another state asks other questions of page 1 (flash and boiling point for liquids): the page is built
  // again once the box that reported has finished.
  const std::string stateNow = model_->Filter().StateGiven ? model_->Filter().StateText : std::string();
  if (stateNow != stateBefore && model_->CurrentPage() == 1)
    QTimer::singleShot(0, this, [this] {
      if (ended_ || navigating_ || model_->CurrentPage() != 1) return;
      navigating_ = true;
      ShowPage(1);
      navigating_ = false;
    });
}

// The document buttons of page 8; "back to the questions" ends the run for another one.
void TClassWizardFrm::MakeDocument(const TWizardResult& answer, const std::string& value) {
  // Brings the model up to date with fields still being edited, so the document is made from what
  // the page shows.
  CollectAnswers(false);
  if (answer.Name == "btnblock" && (value == "0" || value == "1000")) {
    // Set before End, which passes it to the model as a retry request ahead of the finish step.
    retry_ = true;
    End(std::nullopt);
    return;
  }
  // The codes from 1000 up mirror 0 and 1 with own set: for btnblock1, "0" gives the safety data
  // sheet with own false, and "1001" the sheet with scenarios with own true.
  const bool own = value == "1000" || value == "1001";
  TWizardDocumentKind kind = TWizardDocumentKind::Protocol;
  if (answer.Name == "btnblock1")
    kind = value == "0" || value == "1000" ? TWizardDocumentKind::SafetyDataSheet
                                           : TWizardDocumentKind::SheetWithScenarios;
  else if (answer.Name == "btnblock2") {
    // Other values of btnblock2 make no document.
    if (value != "0" && value != "1000") return;
    kind = TWizardDocumentKind::DataSheet;
  }
  // Documents only from a classification the service answered for these answers.
  if (!WaitForClassification()) {
    ShowTextMessage(Text("wizard_no_classes", "Služba nevrátila žádnou klasifikaci."), {}, {}, qiWarning, this);
    return;
  }
  ProduceWizardDocument(this, registry_, *model_, kind, own);
}

// Starts a request and remembers its tag under the identity returned by the pool, since the reply
// names only that identity. An identity of 0 means it did not start: the failure is applied to the
// model at once, and the user is told unless the model calls the tag stale.
void TClassWizardFrm::SendRequest() {
  const TClassWizardModel::TRequest request = model_->StartRequest(registry_);
  const std::int32_t id = WindowServices().RequestClassification(request.body, messages_->Handle(), this);
  if (id == 0) {
    if (model_->ApplyAnswer(request.tag, false, {}) != TWizardAnswerState::Stale) TellClassificationFailed();
    return;
  }
  requests_[id] = request.tag;
  // Each started request pushes one override cursor; HandleMessage takes them off again.
  QApplication::setOverrideCursor(Qt::BusyCursor);
}

// Filters the window messages down to the final result of a classification this form asked for.
// Progress messages, other captions, unfinished states and unknown identities are passed over.
void TClassWizardFrm::HandleMessage(TWindowMessage& message) {
  if (message.message == WM_TASK_PROGRESS) {
    message.payload.clear();
    return;
  }
  if (message.message != WM_ASYNC_RESULT) return;
  TThreadProgressInfo info;
  ReadProgressMessage(message, info);
  if (info.Caption != "classification") return;
  const auto state = static_cast<TServiceResult>(info.State);
  if (state == TServiceResult::Pending || state == TServiceResult::Partial) return;
  const auto found = requests_.find(info.ThreadIndex);
  if (found == requests_.end()) return;
  const std::uint64_t tag = found->second;
  // Removed before TakeAnswer, which may open a message box and let further messages in; a
  // repeated message for this identity then finds nothing.
  requests_.erase(found);
  // The cursor stays busy until the last request is answered. With two running, the first reply
  // leaves it alone and the second unwinds the whole stack.
  if (requests_.empty())
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  TakeAnswer(info.ThreadIndex, tag, info.State);
}

// Fetches the reply, lets the model judge it by its tag and tells the user of a refusal or
// mismatch. A reply counts as good only if the state is Ok and a text is there; with Error the
// text is the service's reason.
void TClassWizardFrm::TakeAnswer(std::int32_t request, std::uint64_t tag, int serviceState) {
  const auto state = static_cast<TServiceResult>(serviceState);
  const std::optional<std::string> text = WindowServices().TakeClassification(request);
  const bool ok = state == TServiceResult::Ok && text.has_value();
  const TWizardAnswerState result = model_->ApplyAnswer(tag, ok, text.value_or(std::string()));
  if (result == TWizardAnswerState::NoClasses) {
    // The service read the request and refused it (a concentration it cannot take): its reason, not a lost line.
    if (state == TServiceResult::Error && text && !text->empty())
      ShowTextMessage(Text("wizard_request_refused",
                           "Datová služba klasifikaci odmítla; výrobek si ponechává svou klasifikaci. "
                           "Důvod: %1")
                          .arg(QString::fromStdString(*text)),
                      {}, {}, qiError, this);
    else
      TellClassificationFailed();
  }
  if (result == TWizardAnswerState::ItemsMismatch)
    ShowTextMessage(Text("wizard_items_mismatch",
                         "Služba vrátila jiné složky, než jí byly poslány; klasifikace nebyla převzata."),
                    {}, {}, qiWarning, this);
  const int page = model_->CurrentPage();
  // Only pages 5 and 6 list classes, so only they are rebuilt. On another page the result waits in
  // the model until ShowPage reads it.
  if (result == TWizardAnswerState::Applied && (page == 5 || page == 6) && boxes_ && !navigating_ && !ended_) {
    navigating_ = true;
    ShowPage(page);
    navigating_ = false;
  }
}

// Checks three times with two pauses of 150 ms, so it gives up after roughly 300 ms plus the time
// spent on events. processEvents is essential: the reply arrives as a message on this same thread
// and could not be taken in while it sleeps.
bool TClassWizardFrm::WaitForClassification() {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (model_->ClassificationValid()) return true;
    if (attempt == 2) break;
    QThread::msleep(150);
    QApplication::processEvents();
  }
  return false;
}

// A failed request would otherwise just leave the class pages empty, as if the mixture had no hazards.
void TClassWizardFrm::TellClassificationFailed() {
  ShowTextMessage(Text("wizard_classification_failed",
                       "Klasifikaci se od datové služby nepodařilo získat; výrobek si ponechává dosavadní "
                       "klasifikaci."),
                  {}, {}, qiError, this);
}

void TClassWizardFrm::ShowEuhPicker() {
  const THPSentences& offered = model_->Classification().EUH;
  // A copy, used only to set the initial check marks; the choice goes back through SetAnswer.
  std::vector<std::string> chosen = model_->Classification().Label.euh;
  QDialog picker(this);
  picker.setObjectName(QStringLiteral("EuhPicker"));
  picker.setWindowTitle(QStringLiteral("EUH"));
  auto* layout = new QVBoxLayout(&picker);
  auto* list = new QListWidget(&picker);
  list->setObjectName(QStringLiteral("euhList"));
  for (const auto& s : offered) {
    auto* item = new QListWidgetItem(QString::fromStdString(s.n + " " + s.t), list);
    // The visible text joins code and sentence, so the bare code is kept as item data for the
    // result.
    item->setData(Qt::UserRole, QString::fromStdString(s.n));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    const bool on = std::find(chosen.begin(), chosen.end(), s.n) != chosen.end();
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &picker);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &picker, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &picker, &QDialog::reject);
  layout->addWidget(buttons);
  // Leaving the picker without accepting it keeps the earlier choice.
  if (!RunModal(picker, this).Accepted()) return;
  json::array codes;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->checkState() == Qt::Checked) codes.emplace_back(list->item(i)->data(Qt::UserRole).toString().toStdString());
  TWizardResult euh;
  // The answer is a JSON array of codes: checking A and B gives ["A","B"], and checking none gives
  // [], which is stored as an answer too.
  InitWizardResult(euh, "euh", json::serialize(codes), 7);
  model_->SetAnswer(euh);
  // Shows the new choice if the current page has a box for it; otherwise it appears when such a
  // page is built.
  if (boxes_)
    if (TTolvaListView* box = boxes_->FindByName("euh")) box->LoadResult(model_->Answer("euh"));
}
