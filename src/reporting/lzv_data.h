// The LZV report's table: the stored amounts of a data file's products per
// workplace and LZV category, kept apart as mass and volume or converted
// all to one of them. Main thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TAllData;
class TSQLTolvaTableDB;

namespace reporting {

// A category's key: its number without blanks, letters A-Z lowered ("2 A" → "2a").
std::string LZVKey(std::string_view number);

struct TLZVRecord {
  std::int64_t ID = 0;
  std::string name;   // the category key
  double value[2]{};  // mass, volume
};
struct TLZVWorkplace {
  std::string aou;
  std::vector<TLZVRecord> lzv;
  std::vector<std::string> usedNames;
};
using TLZVWorkplaces = std::vector<TLZVWorkplace>;

// Total modes: 0 each amount in the column of its unit, 1 all as mass, 2 all as volume.
void AddLZVAmounts(TLZVWorkplaces& workplaces, std::string_view aou, std::string_view lzv, std::string_view unit,
                   std::string_view density, const std::map<std::int64_t, std::string>& workplaceNames,
                   const std::map<std::int64_t, std::string>& categoryKeys, int mode);
// {"<key>_kg": mass, "<key>_l": volume} of the positive totals; records the names used.
std::string LZVWorkplaceJSON(TLZVWorkplace& workplace);
// Every name used in any workplace with the number 1, in order of first use.
std::string LZVKeyListJSON(const TLZVWorkplaces& workplaces);

// Rows {"aou", "data"} per workplace and the "keylist" row; none when nothing
// is stored. Reads the file's table while it is open; a file that is not
// open is read from the data service (the customer's) for this run.
std::unique_ptr<TSQLTolvaTableDB> BuildLZVData(TAllData& registry, const std::string& fileId, int mode,
                                              const std::string& customer = {}, const std::string& language = {});

}  // namespace reporting
