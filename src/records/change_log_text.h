// The readable text of one entry of the change-log table: each changed field
// as "Caption: old ⇒ new", lookups and lists by their names, joined by ", ".
// Any thread that may read the store.
#pragma once

#include <string>
#include <string_view>

#include "store/load_data.h"

class TAllData;

// logged: the table whose history the change log holds.
std::string ChangeLogText(TAllData& registry, LoadData logged, std::string_view logValue);
