// The class reducer: which hazard classes of a list make others redundant (a
// more severe category implies a milder one) and which pairs are shown as one.
// The rules come from the info table rows "classshort" and "classshortremove"
// (field "data": an object whose member names are class identifiers and whose
// values are arrays of identifiers), plus one fixed rule: classes 9 to 12
// each imply class 8. Any thread; reads the store, and when a rule row is
// missing asks the next update pull to bring the whole info table again.
#pragma once

#include <cstdint>
#include <vector>

class TAllData;

struct TClassShorterResult {
  std::vector<std::int32_t> kept;      // the input without the implied classes
  std::vector<std::int32_t> combined;  // classes added for a combination
  std::vector<std::int32_t> removed;   // classes marked as removed
  std::vector<std::int32_t> extra;     // stays empty
};

TClassShorterResult ReduceClasses(const TAllData& registry, const std::vector<std::int32_t>& classes);
