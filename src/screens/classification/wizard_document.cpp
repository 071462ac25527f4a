/*
 * Turns a classification and the wizard's answers into a previewed document. ProduceWizardDocument
 * first makes sure there is a service client, then picks language and template set, lets the
 * builder for the chosen kind collect its data, and hands that with the template name to a
 * TPreview. The preview window opens only if that run did not fail. The helpers before it gather
 * the wizard's rows and the product object that three of the four kinds need. An ETolvaException
 * from any step is shown here and reaches the caller as false.
 */
#include "screens/classification/wizard_document.h"

#include <QApplication>
#include <boost/json.hpp>
#include <memory>

#include "core/data_module.h"
#include "core/data_module_client.h"
#include "foundation/tolva_exception.h"
#include "records/class_wizard_model.h"
#include "records/class_wizard_rows.h"
#include "reporting/classification_data.h"
#include "reporting/preview.h"
#include "reporting/report_services.h"
#include "reports/preview_form.h"
#include "store/all_data.h"
#include "store/app_state.h"

namespace json = boost::json;

namespace {

// Pages are counted from 1, so the loop below reads pages 1 to 8 inclusive.
constexpr int kWizardDocumentPages = 8;

// Resets the busy cursor however the document ends.
struct TWizardDocumentCursor {
  TWizardDocumentCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWizardDocumentCursor() { QApplication::restoreOverrideCursor(); }
  // Qt stacks override cursors, so a copy would restore once too often and pop a cursor that
  // someone else set.
  TWizardDocumentCursor(const TWizardDocumentCursor&) = delete;
  TWizardDocumentCursor& operator=(const TWizardDocumentCursor&) = delete;
};

// Joins the rows of the pages into one list, in page order and, within a page, in the order
// WizardPageRows gives them.
std::vector<std::string> WizardDocumentRows(TAllData& registry, const std::string& language) {
  std::vector<std::string> rows;
  for (int page = 1; page <= kWizardDocumentPages; ++page)
    for (std::string& row : WizardPageRows(registry, page, language)) rows.push_back(std::move(row));
  return rows;
}

// Text that does not parse, or parses to something other than an object, gives an empty object, so
// the builders get an object in every case.
json::object WizardDocumentProduct(const TClassificationRecord& job) {
  json::error_code ec;
  const json::value v = json::parse(job.Item, ec);
  return !ec && v.is_object() ? v.as_object() : json::object();
}

}  // namespace

const char* WizardDocumentTemplate(TWizardDocumentKind kind) {
  switch (kind) {
    case TWizardDocumentKind::Protocol: return "classprotocol.xlsx";
    case TWizardDocumentKind::SafetyDataSheet: return "msds.xlsx";
    case TWizardDocumentKind::SheetWithScenarios: return "msdses.xlsx";
    case TWizardDocumentKind::DataSheet: return "datasheet.xlsx";
  }
  return "";
}

bool ProduceWizardDocument(QWidget* owner, TAllData& registry, const TClassWizardModel& model,
                           TWizardDocumentKind kind, bool ownTemplates) {
  try {
    TDataModul* dm = DataModul();
    TServiceClient* client = dm ? dm->Client().ServiceClient() : nullptr;
    // Has to come before MakeReportServices, which dereferences the client; a missing data module
    // ends here too.
    if (!client) throw ETolvaException(TError::Err_no_connection);
    const TClassificationRecord& job = model.Classification();
    const std::string language = job.Lang.empty() ? std::string("CZ") : job.Lang;
    // Declared inside the try block, so when something throws, unwinding restores the cursor
    // before the handler shows the error.
    TWizardDocumentCursor cursor;
    auto preview = std::make_unique<reporting::TPreview>(reporting::MakeReportServices(*client, owner), language, "msds");
    preview->TemplateSet = ownTemplates ? registry.State().CustomerCode : std::string("tolva");
    const char* templateFile = WizardDocumentTemplate(kind);
    switch (kind) {
      case TWizardDocumentKind::Protocol:
        preview->CreateClassificationPreview(
            BuildClassProtocolData(registry, job, model.Answers(), WizardDocumentProduct(job), true, language,
                                   WizardDocumentRows(registry, language)),
            templateFile);
        break;
      case TWizardDocumentKind::SafetyDataSheet:
        preview->CreateMSDSPreview(BuildMsdsData(registry, job, model.Answers(), WizardDocumentProduct(job), language,
                                                 WizardDocumentRows(registry, language)),
                                   templateFile);
        break;
      case TWizardDocumentKind::SheetWithScenarios:
        preview->CreateMSDSPreview(BuildMsdsScenarioData(registry, job, model.Answers(), WizardDocumentProduct(job),
                                                         language, WizardDocumentRows(registry, language)),
                                   templateFile);
        break;
      case TWizardDocumentKind::DataSheet:
        // The data sheet is built without the product object and the wizard rows.
        preview->CreateDataDataSheetPreview(BuildDataSheetData(registry, job, model.Answers(), language), templateFile);
        break;
    }
    // The builder has shown its own error (a missing template names the file).
    if (preview->RunFailed) return false;
    TPreviewForm::ShowPreview(owner, *preview);
    return true;
  } catch (ETolvaException& e) {
    e.ShowError();
  }
  return false;
}
