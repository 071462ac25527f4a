// The readable text of one entry of the change-log table: each changed field
// as "Caption: old ⇒ new", lookups and lists by their names, joined by ", ".
// Any thread that may read the store.
#pragma once

#include <string>
#include <string_view>

#include "store/load_data.h"

class TAllData;
class TSQLTolvaTableDB;

// logged: the table whose history the change log holds.
std::string ChangeLogText(TAllData& registry, LoadData logged, std::string_view logValue);

// The row cell ("ido") of the change log's row `row` (of `log`): the logged
// row's identifier; for a product followed by its name, as the product holds
// it now or, once it is deleted, as the log last gave it.
std::string ChangeLogRowText(TAllData& registry, LoadData logged, const TSQLTolvaTableDB& log, int row);
