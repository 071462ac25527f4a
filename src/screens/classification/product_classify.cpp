#include "screens/classification/product_classify.h"

#include <QGroupBox>
#include <QLayout>
#include <QPushButton>
#include <boost/json.hpp>

#include "screens/classification/class_wizard_form.h"
#include "screens/classification/classification_overview_box.h"
#include "screens/products/item_form.h"
#include "ui/editor/editor_field.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

namespace json = boost::json;

namespace {

// Answers of a run ended with "back to the questions", kept on the editor for the next run.
constexpr const char* kKeptWizardAnswers = "wizardAnswers";

std::string ClassifyFieldText(TItemForm& form, const char* name) {
  const TEditorField* field = form.FieldOf(name);
  if (!field) return {};
  const json::value v = field->Read();
  if (v.is_string()) return std::string(v.as_string());
  return v.is_null() ? std::string() : json::serialize(v);
}

}  // namespace

void AttachClassifyButton(TItemForm& form) {
  if (!form.IsMSDS() || form.findChild<QPushButton*>(QStringLiteral("btn_classm"))) return;
  QGroupBox* box = form.GroupBox(QStringLiteral("gb_msds"));
  if (!box || !box->layout() || !form.FieldOf("class")) return;
  const std::string caption = TranslatedText(UiTables(), "btn_classm");
  auto* button = new QPushButton(QString::fromStdString(caption.empty() ? "Classify…" : caption), box);
  button->setObjectName(QStringLiteral("btn_classm"));
  box->layout()->addWidget(button);
  QObject::connect(button, &QPushButton::clicked, &form, [&form] { RunClassWizardFor(form); });
}

void RunClassWizardFor(TItemForm& form) {
  TAllData* registry = UiTables();
  if (!registry) return;
  json::object doc;
  for (const auto& [key, field] : std::vector<std::pair<const char*, const char*>>{
           {"nazev_prod", "nazev_prod"}, {"producer", "producer_id"}, {"supplier", "supplier"},
           {"skupenstvi", "skupenstvi"}, {"bvzplanuti", "vzplanuti"}, {"bvaru", "bvaru"}, {"ph", "ph"},
           {"adr", "adr"}})
    doc[key] = ClassifyFieldText(form, field);
  TWizardResults kept;
  for (const QString& text : form.property(kKeptWizardAnswers).toStringList()) {
    json::error_code ec;
    const json::value v = json::parse(text.toStdString(), ec);
    if (ec || !v.is_object() || !v.as_object().contains("name")) continue;
    TWizardResult a;
    const json::object& o = v.as_object();
    const json::value* result = o.if_contains("result");
    InitWizardResult(a, std::string(o.at("name").as_string()),
                     result && result->is_string() ? std::string(result->as_string())
                                                   : (result ? json::serialize(*result) : std::string()),
                     o.contains("page") && o.at("page").is_number() ? static_cast<int>(o.at("page").to_number<double>()) : 0);
    kept.push_back(a);
  }
  TClassWizardFrm wizard(&form, *registry, kept, form.Components(), json::serialize(doc), {});
  if (!wizard.Ready()) return;
  const TWizardOutcome outcome = wizard.Execute();
  form.setProperty(kKeptWizardAnswers, QVariant());
  if (outcome == TWizardOutcome::Retry) {
    QStringList answers;
    for (const auto& a : wizard.Answers()) answers << QString::fromStdString(a.Answer);
    form.setProperty(kKeptWizardAnswers, answers);
    return;
  }
  if (outcome != TWizardOutcome::Ok) return;
  for (const auto& [field, kind] : std::vector<std::pair<const char*, int>>{{"class", 0}, {"h", 1}, {"p", 2}})
    if (TEditorField* f = form.FieldOf(field)) f->Write(wizard.GetResults(kind));
  form.SetModified(true);
  RefreshClassificationOverview(form);
}
