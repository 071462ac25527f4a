/*
 * Puts a button into a sheet's editor that runs the classification wizard and writes its accepted
 * results into the editor's fields. RunClassWizardFor waits for missing dossiers, gathers field
 * texts, kept answers and components, runs the wizard modally and acts on its outcome. Answers of
 * a run that ended with Retry stay as JSON texts in a property of the form until a later run reads
 * them. The dossier wait, the warning and the wizard all let events run, so the editor's existence
 * is checked again after them.
 */
#include "screens/classification/product_classify.h"

#include <QGroupBox>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <boost/json.hpp>

#include "screens/classification/class_wizard_form.h"
#include "screens/classification/classification_overview_box.h"
#include "screens/classification/component_dossiers.h"
#include "screens/products/item_form.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/editor/editor_field.h"
#include "ui/dialog_form.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

namespace json = boost::json;

namespace {

// Answers of a run ended with "back to the questions", kept on the editor for the next run.
constexpr const char* kKeptWizardAnswers = "wizardAnswers";

// Strings come back bare and other values as JSON text, so the number 21 and the string "21" both
// give "21"; an unknown field or null gives an empty text.
std::string ClassifyFieldText(TItemForm& form, const char* name) {
  const TEditorField* field = form.FieldOf(name);
  if (!field) return {};
  const json::value v = field->Read();
  if (v.is_string()) return std::string(v.as_string());
  return v.is_null() ? std::string() : json::serialize(v);
}

// The service's answer for a component's dossier is waited for at most this long.
std::chrono::milliseconds g_wizardDossierLimit{60000};

// The dossiers the classification needs, fetched before the wizard starts; false when the editor went
// meanwhile. Components whose dossier did not come in time are named, and the wizard goes on without them.
bool FetchWizardDossiers(TItemForm& form, TAllData& registry) {
  QPointer<TItemForm> alive(&form);
  QPushButton* button = form.findChild<QPushButton*>(QStringLiteral("btn_classm"));
  if (button) button->setEnabled(false);
  const TComponentDossiers::TFetch fetch =
      TComponentDossiers::Of(&form).Fetch(registry, form.Components(), g_wizardDossierLimit);
  // The button belongs to the form, so this check has to come before the button is touched again.
  if (!alive) return false;
  // Follows the form's edit right instead of switching the button on regardless.
  if (button) button->setEnabled(form.CanEdit());
  if (fetch.late.empty()) return true;
  std::string names;
  for (const std::string& name : fetch.late) names += (names.empty() ? "" : ", ") + name;
  const std::string text = TranslatedText(&registry, "wizard_dossier_late");
  ShowTextMessage(QString::fromStdString(text.empty() ? std::string("The registration dossiers of these components did "
                                                                    "not arrive in time: %1. The classification goes "
                                                                    "ahead without them.")
                                                      : text)
                      .arg(QString::fromStdString(names)),
                  {}, {}, qiWarning, &form);
  // The message also runs events, so the form is checked once more; late components alone do not
  // stop the wizard.
  return static_cast<bool>(alive);
}

}  // namespace

void SetWizardDossierLimit(std::chrono::milliseconds limit) { g_wizardDossierLimit = limit; }

void AttachClassifyButton(TItemForm& form) {
  if (!form.IsMSDS() || form.findChild<QPushButton*>(QStringLiteral("btn_classm"))) return;
  QGroupBox* box = form.GroupBox(QStringLiteral("gb_msds"));
  if (!box || !box->layout() || !form.FieldOf("class")) return;
  const std::string caption = TranslatedText(UiTables(), "btn_classm");
  auto* button = new QPushButton(QString::fromStdString(caption.empty() ? "Classify…" : caption), box);
  button->setObjectName(QStringLiteral("btn_classm"));
  box->layout()->addWidget(button);
  // The form is the connection's context, so the captured reference is not used after the form is
  // destroyed.
  QObject::connect(button, &QPushButton::clicked, &form, [&form] { RunClassWizardFor(form); });
}

void RunClassWizardFor(TItemForm& form) {
  TAllData* registry = UiTables();
  // Without the Waiting test a second call would get an empty fetch at once and open a wizard in
  // the middle of the first call's wait.
  if (!registry || TComponentDossiers::Of(&form).Waiting()) return;
  if (!FetchWizardDossiers(form, *registry)) return;
  json::object doc;
  // Left is the key the wizard reads, right the editor's field: "producer" is filled from
  // "producer_id".
  for (const auto& [key, field] : std::vector<std::pair<const char*, const char*>>{
           {"nazev_prod", "nazev_prod"}, {"producer", "producer_id"}, {"supplier", "supplier"},
           {"skupenstvi", "skupenstvi"}, {"bvzplanuti", "vzplanuti"}, {"bvaru", "bvaru"}, {"ph", "ph"},
           {"adr", "adr"}})
    doc[key] = ClassifyFieldText(form, field);
  TWizardResults kept;
  for (const QString& text : form.property(kKeptWizardAnswers).toStringList()) {
    json::error_code ec;
    const json::value v = json::parse(text.toStdString(), ec);
    // An unreadable entry is dropped alone; the other kept answers still load.
    if (ec || !v.is_object() || !v.as_object().contains("name")) continue;
    TWizardResult a;
    const json::object& o = v.as_object();
    const json::value* result = o.if_contains("result");
    // A result that is not a string is passed on as its JSON text, and a missing page becomes 0.
    InitWizardResult(a, std::string(o.at("name").as_string()),
                     result && result->is_string() ? std::string(result->as_string())
                                                   : (result ? json::serialize(*result) : std::string()),
                     o.contains("page") && o.at("page").is_number() ? static_cast<int>(o.at("page").to_number<double>()) : 0);
    kept.push_back(a);
  }
  // A copy: the fetched dossiers reach the wizard without changing the editor's own list.
  TItemInfoRecords components = form.Components();
  TComponentDossiers::Of(&form).ApplyTo(components);
  TFormPtr<TClassWizardFrm> wizard =
      MakeForm<TClassWizardFrm>(&form, *registry, kept, components, json::serialize(doc), std::string());
  if (!wizard->Ready()) return;
  // The editor (and with it the wizard) may have gone while the wizard ran.
  if (!RunModal(wizard, &form).Answered()) return;
  const TWizardOutcome outcome = wizard->Outcome();
  // Cleared for each outcome, so only a Retry leaves answers for the next run.
  form.setProperty(kKeptWizardAnswers, QVariant());
  if (outcome == TWizardOutcome::Retry) {
    QStringList answers;
    for (const auto& a : wizard->Answers()) answers << QString::fromStdString(a.Answer);
    form.setProperty(kKeptWizardAnswers, answers);
    return;
  }
  if (outcome != TWizardOutcome::Ok) return;
  for (const auto& [field, kind] : std::vector<std::pair<const char*, int>>{{"class", 0}, {"h", 1}, {"p", 2}})
    if (TEditorField* f = form.FieldOf(field)) f->Write(wizard->GetResults(kind));
  form.SetModified(true);
  // Comes after the writes, since the overview is built from the fields' current values.
  RefreshClassificationOverview(form);
}
