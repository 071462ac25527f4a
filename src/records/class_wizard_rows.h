// The wizard's rows of a page from the local copy of the wizard table.
#pragma once

#include <string>
#include <vector>

class TAllData;

// Row texts of the page in the language, in "o" order; empty when the table is missing.
std::vector<std::string> WizardPageRows(TAllData& registry, int page, const std::string& language);
