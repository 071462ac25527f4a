// The rules the record editor applies when it saves substances (ldEccs),
// substances of very high concern (ldSVHC), dossier notes (ldDossierNote)
// and substance info rows (ldECCSInfo): which fields make a substance, what
// makes it a copy, and the fields derived before the save.
#pragma once

#include <optional>
#include <random>
#include <set>

#include "screens/table_list_rules.h"
#include "ui/editor/editor_registry.h"

TEditorHooks SubstanceSaveRules();
TEditorHooks VeryHighConcernRules();
TEditorHooks DossierNoteRules();
TEditorHooks SubstanceInfoRules();
// The list rules of the substances.
TTableListRuleSet SubstanceListRules();

// A one-character mark not in taken: "A" to "Z" when upper, else "a" to "z"
// or "0" to "9" with equal chance; nullopt when every mark is taken.
std::optional<char> GenerateSVHCMark(bool upper, const std::set<char>& taken, std::mt19937& rng);
