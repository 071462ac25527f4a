// The hazard list: one record per row of the hazard table (one H statement of
// a hazard class) with its class, pictogram, signal-word level and P codes,
// and the texts of all of these in one language; loaded from codes, reduced
// by the class rules, and the distinct codes, pictograms, signal word and
// statement texts that screens, labels and reports show. The list belongs to
// its caller; nothing here writes to the store. Any thread that may read the store.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/load_data.h"

class TAllData;
struct TItemInfoRecord;

// Reduction marks of a record.
inline constexpr std::uint8_t hfPresent = 1;   // in the reduced classification
inline constexpr std::uint8_t hfCombined = 2;  // added for a combined class
inline constexpr std::uint8_t hfRemoved = 4;   // class removed by the rules
inline constexpr std::uint8_t hfExtra = 8;     // class of the fourth list
inline constexpr std::uint8_t hfKept = 32;     // its pictogram counts
// Bit of HGHSColumnJSON's mask: code lists in classification-code order.
inline constexpr int hmSorted = 64;

struct THGHSInfoRecord {
  std::string h;
  std::string Text;
  std::string Organs;  // ", "-joined organ texts of the components' harmonised rows
  std::int32_t ClassID = 0;
  std::string ClassText;
  std::string ClassShort;
  std::uint8_t Flags = 0;
  std::string ghstyp;
  std::string ghs;
  std::int32_t dng = 0;
  std::string SignalWord;
  std::vector<std::string> post, pdur, pdop;
  std::vector<std::string> PostTexts, PdurTexts, PdopTexts;
  bool Reduced = false;  // first record only
  std::string Lang;      // first record only; empty: the current data language
};
using THGHSInfo = std::vector<THGHSInfoRecord>;

// Whether LoadHGHSInfo also loads the statement and class texts.
enum class THazardTexts { Skip, Load };
// ---- loading (appends; ClearHGHSInfo first for a fresh list)
// codes: class identifiers (numbers, JSON array or ";" list), H codes, a JSON
// array of pictogram codes, or {"GHSxx":"('..')"}; "", "[]" and "{}" load nothing.
void LoadHGHSInfo(TAllData& registry, THGHSInfo& list, std::string_view codes, const std::string& lang,
                  THazardTexts texts);
void LoadHGHSInfoFromArray(TAllData& registry, THGHSInfo& list, const std::vector<std::string>& codes,
                           const std::string& lang);
void LoadHGHSInfoOfRow(TAllData& registry, THGHSInfo& list, LoadData table, const std::string& lang,
                       std::int64_t id);
void LoadHGHSInfoOfCode(TAllData& registry, THGHSInfo& list, std::int32_t classID, const std::string& lang);
void ClearHGHSInfo(THGHSInfo& list);
void ReduceHGHSInfo(TAllData& registry, THGHSInfo& list);
// Adds the organs that the components' harmonised rows name to the records of their H codes.
void AddItemOrgansToHGHS(TAllData& registry, THGHSInfo& list, const std::vector<TItemInfoRecord>& components);
// What the components' harmonised rows add to a product's hazard records
// before labels and cards print them: today the organs of their STOT rows.
// The components need their classification data (item level 3).
void AddItemLimitsToHGHS(TAllData& registry, THGHSInfo& list, const std::vector<TItemInfoRecord>& components);

// ---- queries; a non-zero mask takes the records holding every bit of it and
// reduces the list first when it is not reduced yet.
std::vector<std::string> HGHSHCodes(TAllData& registry, THGHSInfo& list, int mask);
std::vector<std::int32_t> HGHSClassIDs(TAllData& registry, THGHSInfo& list, int mask);
std::vector<std::string> HGHSPCodes(const THGHSInfo& list);
std::vector<std::string> HGHSVisibleHCodes(const THGHSInfo& list);
// "h", "pdur" or "class" as a JSON array text; "[]" for any other column.
std::string HGHSColumnJSON(TAllData& registry, THGHSInfo& list, std::string_view column, int mask);
std::vector<std::string> HGHSPictograms(TAllData& registry, THGHSInfo& list);
// "02, 07" for GHS02 and GHS07.
std::string HGHSPictogramText(TAllData& registry, THGHSInfo& list);
std::int32_t HGHSMaxDng(const THGHSInfo& list);
std::string HGHSSignalWord(const THGHSInfo& list);
// The statement text with its markers resolved: organs stand in, other markers go (ResolveHazardMarkers).
std::string HGHSText(const THGHSInfoRecord& record);
// Short class name when asked or by the user's English class setting, else the long one.
enum class TClassName { Long, Short };
std::string HGHSClassText(const TAllData& registry, const THGHSInfo& list, std::int32_t classID, TClassName name);
int IndexOfHCode(const THGHSInfo& list, std::string_view code);
int IndexOfClassID(const THGHSInfo& list, std::int32_t classID);
std::vector<int> HGHSIndicesOfHCode(const THGHSInfo& list, std::string_view code);
bool HGHSHasClassID(TAllData& registry, THGHSInfo& list, const std::vector<std::string>& codes);
bool HGHSHasVisibleHCode(const THGHSInfo& list, const std::vector<std::string>& codes);
bool HGHSHasHCodeJSON(const THGHSInfo& list, std::string_view text);
bool NeedsSafetyCard(const TAllData& registry, const THGHSInfo& list);

// Classification-code order of the grid sort: by the number of the code's
// digits, codes holding "E" or "/" after all others.
bool ClassificationCodeLess(std::string_view a, std::string_view b);
