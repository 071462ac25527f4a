// The wizard's documents: the classification protocol, the safety data sheet
// and the product data sheet, filled from the classification the service
// answered and the wizard's answers, and shown in the preview window. Main thread.
#pragma once

class QWidget;
class TAllData;
class TClassWizardModel;

enum class TWizardDocumentKind : int { Protocol = 0, SafetyDataSheet = 1, SheetWithScenarios = 2, DataSheet = 3 };

// The template file of a kind ("classprotocol.xlsx" …).
const char* WizardDocumentTemplate(TWizardDocumentKind kind);

// Builds the document of that kind and shows it modally over owner; ownTemplates takes the
// customer's templates instead of the shared ones. A failure is shown and nothing else happens;
// false when no document was shown. The caller makes sure the classification has arrived.
bool ProduceWizardDocument(QWidget* owner, TAllData& registry, const TClassWizardModel& model,
                           TWizardDocumentKind kind, bool ownTemplates);
