// The rows a list window shows: the table's rows under its fixed filter (the
// first column definition's filter fields and values), with the shown
// columns. Main thread (it reads the store).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "store/query_builder.h"

class TBasicData;
class TSQLTolvaTableDB;

// Never null: an empty result when the query gives none.
std::unique_ptr<TSQLTolvaTableDB> ListRows(TBasicData& table, const std::vector<std::string>& columns,
                                           TSelectOptions options);
