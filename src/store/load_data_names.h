// The names of the LoadData values ("ldMSDS", "ldtable7"), as report
// definitions and templates name the tables. Any thread.
#pragma once

#include <string_view>

#include "store/load_data.h"

// The value of an enumeration name; ldNone when unknown. The data-file and
// workplace-list slots read as "ldtable0".."ldtable49", "ldaou0".."ldaou49".
LoadData LoadDataOfName(std::string_view name);
