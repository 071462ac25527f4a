// JSON object templates: builders that write long series of objects with the
// same member names prepare the names once and then fill values row by row.
#pragma once

#include <boost/json/value.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "store/update_record.h"

struct TJSonSkeleton {
  std::vector<std::string> names;  // member names, in order
  std::string templ;               // the object text with "?" for every value
};

// Whether the template starts with the "ID" field.
enum class TSkeletonID { Without, With };
// Replaces the names (an empty list keeps the present ones) and rebuilds the
// template text: {"ID":?,'a':?,'b':?} with the identifier, {'a':?,'b':?} without.
void InitSkeleton(TJSonSkeleton& skeleton, const std::vector<std::string>& names, TSkeletonID id);
// Appends one name and rebuilds the template text.
void AddSkeletonField(TJSonSkeleton& skeleton, const std::string& name, TSkeletonID id);
// Fills the template: every "?" in order takes the next value written as JSON
// (texts quoted and escaped, numbers bare, null for empty values). An id other
// than -1 is the first value and fills "ID". Missing values are written null.
std::string SkeletonToJSON(const TJSonSkeleton& skeleton, const std::vector<boost::json::value>& values,
                           std::int64_t id = -1);

// Makes target a copy of source: same length, per element action and row ID.
void CopyUpdateRecords(const TUpdateRecordArray& source, TUpdateRecordArray& target);
