// The rules of a distributor (ldDistributor) in the record editor: the
// company register's (company_register_rules.h), the logo it uploads, and
// that a distributor is its name and type.
#pragma once

#include "ui/editor/editor_registry.h"

TEditorHooks DistributorRules();
