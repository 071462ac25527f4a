// Readable descriptions of a changed list field in a row's change log: the
// composition ("items") and the workplaces ("aou") are logged as the old and
// the new JSON list; only the entries that differ are described, by name,
// with the translated "added"/"removed" word. Main thread.
#pragma once

#include <string>
#include <string_view>

#include "records/item_info.h"

class TAllData;
class TBasicData;

struct TDescribeContext {
  TBasicData* Table = nullptr;  // the logged table
  TItemInfoRecords Items;       // scratch
  std::string Text;             // the description
};

// The description of value ("old -> new") of a list column of the logged
// table (nullptr when unknown) into context.Text: the old side, separator,
// the new side. Empty when value is not a pair of JSON lists or nothing but
// amounts changed in the composition.
void DescribeChanges(TAllData& registry, TDescribeContext& context, std::string_view value, std::string_view column,
                     TBasicData* table, std::string_view separator = " \xE2\x87\x92 ",
                     std::string_view splitter = " -> ");
