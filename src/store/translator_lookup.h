// One field of the current language's translator row with a key ("n"), read
// straight from the store; for the few texts that the store itself shows.
#pragma once

#include <optional>
#include <string>

#include "store/user_rights.h"

class TAllData;

// The field of the translator row whose "n" is key; nothing when the table,
// the row or the field is missing.
std::optional<std::string> TranslatorField(const TAllData& tables, const std::string& key,
                                           const std::string& field);

// The rights captions ("userrights" "v", a JSON array by ordinal) joined by ", ".
std::string UserRightsText(const TAllData& tables, TUserRights rights);
// UserRightsText of the set with that number.
std::string UserRightsNumberText(const TAllData& tables, int number);
