// Opening the file attached to a list row: a safety data sheet, a sheet
// file, a document template or an add-on is taken from the local cache or
// fetched from the data service and opened with its program; a sheet with
// several files, or a row naming several add-ons, opens the list of them
// instead. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/load_data.h"
#include "store/service_files.h"

class QWidget;

// The add-on identifiers of a data-file cell: a JSON array or a "," or ";" list.
std::vector<std::int64_t> AddonIDs(const std::string& cell);

// Opens the file of row rowId of table. ownerCode: the file's account (empty:
// the customer's); fieldName and columnKind 73: the data-file field holding
// add-on identifiers; firstId: the record a list of files belongs to (its
// owner ID) and the row pre-selected there.
void ShowVtFile(QWidget* owner, LoadData table, const std::string& fieldName, const std::string& ownerCode,
                std::uint8_t columnKind, std::int64_t firstId, std::int64_t rowId);
