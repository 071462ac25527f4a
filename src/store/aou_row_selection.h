// Narrows the newest grid of a data-file table to the products used at some
// areas of use (workplaces): a row stays visible when one of its "aou" rows
// [workplace ID, amounts...] begins with a listed ID. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TBasicData;

// The list is a JSON array text of IDs; empty or "[]" shows every row.
// Nothing happens for a missing table or a table without a grid.
void SelectRowsByAou(TBasicData* table, const std::string& aouIds);
// The same by number; nothing for an empty list, every row shown for -2 (all).
void SelectRowsByAouIDs(TBasicData* table, const std::vector<std::int64_t>& aouIds);
