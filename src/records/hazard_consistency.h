// Whether a product's own H statements agree with its hazard classes: every
// own statement (EUH ones aside) is one a class implies, and every class has
// at least one of its statements among the product's. Any thread that may
// read the store.
#pragma once

#include <cstdint>
#include <string>

#include "store/load_data.h"

class TAllData;

// Empty when they agree; otherwise "<prod_id> <name>: " and the disagreeing
// classes ("name (H..., H...)") and statements ("(H...)"), ", " between.
std::string HazardMismatchNotice(TAllData& registry, LoadData table, std::int64_t id, const std::string& language);
