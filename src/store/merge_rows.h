// Writing the rows of a service answer into a store table: one transaction per
// call, one TUpdateRecord per row. The table object's MergeRows wraps this with
// its row count and merge hook. Any thread; the store's lock is held throughout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

#include "store/update_record.h"

class SqliteStore;

// Merges the rows of text (any form TServiceRowTable reads) into the table of
// a LoadData value. Columns read: id, data, lang, state, lastmodifieddate,
// indexchar, indexint; a row without data gets "{}", without lang "A", without
// state "1". A row with state "0" is deleted.
// Update: rows the table holds are updated or deleted.
// Insert: every live row is inserted; one whose ID the table already holds
// is updated instead (action 2), never reported as added.
// highestStamp receives the highest lastmodifieddate of the rows (0 for none).
// A malformed text raises ETolvaException before anything is written; a
// failure while writing commits the rows written before it and is raised.
void MergeServiceRows(const SqliteStore& store, int loadData, std::string_view text,
                      std::int64_t& highestStamp, TUpdateRecordArray& actions, TMergeMode mode);

// The object form that FillRows merges: rows 1..n holding the documents in the
// given language, stamp 0, state 1, empty text index, index number 0.
std::string FillRowsText(const boost::json::array& documents, std::string_view language);
