// The rules of producers (ldProducer) and distributors (ldDistributor) in
// the record editor: the company number and tax number fields ask the
// company register, whose answer fills the record's address fields.
#pragma once

#include <string>

#include "store/load_data.h"
#include "screens/table_list_rules.h"
#include "ui/editor/editor_registry.h"

class TvtEditDetailForm;

TEditorHooks CompanyRegisterRules(LoadData kind);
// The list and copy rules of the producers, distributors and companies.
TTableListRuleSet CompanyListRules();

// Fills the editor's company fields from the register's answer (the field
// names of producers differ from the others'); false when it is no company.
bool ApplyCompanyAnswer(TvtEditDetailForm& editor, const std::string& answer, LoadData askingTable);
