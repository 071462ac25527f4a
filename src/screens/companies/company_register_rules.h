// The rules of producers (ldProducer) and distributors (ldDistributor) in
// the record editor: the company number and tax number fields ask the
// company register, whose answer fills the record's address fields.
#pragma once

#include <string>

#include "store/load_data.h"
#include "ui/editor/editor_registry.h"

class TvtEditDetailForm;

TEditorHooks CompanyRegisterRules(LoadData kind);

// Fills the editor's company fields from the register's answer (the field
// names of producers differ from the others'); false when it is no company.
bool ApplyCompanyAnswer(TvtEditDetailForm& editor, const std::string& answer, LoadData askingTable);
