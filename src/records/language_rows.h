// The languages of the language table a window offers: those whose flag
// field (such as "tolva" or an output's flag) is set, in the table's order.
// Nothing raises on missing data. Any thread that may read the store.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TAllData;

struct TLanguageOffer {
  std::int64_t id = 0;
  std::string code;  // "n"
  std::string name;  // "t"
};

// The languages whose flag field is 1, by row id; none for a flag that is no field name.
std::vector<TLanguageOffer> OfferedLanguageRows(const TAllData& tables, const std::string& flagField);
// The codes of the languages the program itself speaks (flag "tolva").
std::vector<std::string> ProgramLanguageCodes(const TAllData& tables);
