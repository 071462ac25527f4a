// The rows of a data file for a report: the open table, or, when the file is
// not open, its rows read from the service for this one run (as opening the
// file reads them) while the files open in the program stay as they are.
#pragma once

#include <functional>
#include <string>

#include "store/load_data.h"

class TAllData;
class TBasicData;

namespace reporting {

// True when id may name a table on the service: letters, digits and "_" only.
bool PlainTableName(const std::string& id);

// Calls read with the file's table. A file that is not open is fetched into
// the scratch table, which is emptied again afterwards. False when the file
// could not be read (not open and the name is no plain name or the call failed).
bool ReadDataFileRows(TAllData& registry, const std::string& fileId, const std::string& customer,
                      const std::string& language, const std::function<void(TBasicData&)>& read);

// Empties the scratch table that reports read data files and searches into; a report dialog
// that reads them calls it as it closes, so no rows of its runs stay behind.
void EmptyScratchRows(TAllData& registry);

}  // namespace reporting
