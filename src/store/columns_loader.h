// LoadColumnsInfo: a table's column definitions from the table-info table
// (structure: field, type text, maximum length, sort kind, display flag) and
// the translation table of a language (captions, list widths, title).
// Numbered tables of one kind share one set (the name's trailing digits are
// dropped). It is the loader the registry is given (TAllData::SetColumnsLoader).
// Main thread (it may load another language's translations).
#pragma once

#include <string>

#include "store/columns_info.h"
#include "store/load_data.h"

class TAllData;

// Empty when the table-info row (or the translation source) is missing.
TColumnsInfo LoadColumnsInfo(TAllData& tables, const std::string& tableName, const std::string& language);
// The same for the table registered under ld.
TColumnsInfo LoadColumnsInfoOf(TAllData& tables, LoadData ld, const std::string& language);
