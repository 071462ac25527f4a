// The fixed filter of a list window: the rows it may show at all, whatever
// is searched or filtered in it. It lives on the table's column definitions
// (the first one's filter fields and values) until the window that asked
// for it clears it; the list reads it when it fills itself and when the
// update pull brings rows. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/load_data.h"

class TBasicData;
struct TUser;

struct TListFixedFilter {
  std::string field;              // empty: none
  std::vector<std::int64_t> ids;  // the values the field may hold
  std::uint16_t editorFlags = 0;  // of the list's editor
};

// A user limited to some companies sees only those of the company list and
// only their data files in the files list; others get no filter.
TListFixedFilter CompanyFixedFilter(const TUser& user, LoadData table);
// Sets the filter on the table (nothing without a field).
void ApplyListFixedFilter(TBasicData& table, const TListFixedFilter& filter);
// The value list of the filter's IDs as the store compares them: each as a
// number and as a text, "(1,'1',2,'2')".
std::string FixedFilterValueList(const std::vector<std::int64_t>& ids);
// The condition that keeps rows the update pull brings within the table's
// fixed filter of value lists; empty when the table has none.
std::string FixedFilterCondition(const TBasicData& table);
