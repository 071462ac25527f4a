// Exposure limits of a product: the rows of the national limit table (values
// "pel" and "npk") and of the EU table ("oel" and "stel") that the product's
// document names by identifier, the best limit row of a CAS number, and the
// identifier JSON, display texts and print rows made of them.
// Nothing raises on missing data. Any thread that may read the store.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TAllData;

struct TPelRecord {
  std::int64_t id = 0;
  std::string n;    // substance name ("t")
  std::string m;    // unit text, possibly several units separated by ","
  std::string cas;
  std::string v;    // the value of the list's kind
};
using TPelRecords = std::vector<TPelRecord>;

struct TPelNPKInfo {
  TPelRecords pel, npk, oel, stel;
};

// True when a limit value counts: not empty, "-" or "0" after trimming.
bool PelValueCounts(std::string_view value);

// Reads "exp_limit", "expozice", "oel" and "stel" of a product document.
void LoadPelNPKInfo(TAllData& registry, TPelNPKInfo& info, std::string_view productJSON, const std::string& lang);
// Each identifier text is a number or a JSON array of numbers; anything else loads nothing.
void LoadPelNPKByIDs(TAllData& registry, TPelNPKInfo& info, std::string_view pelIDs, std::string_view npkIDs,
                     const std::string& lang, std::string_view stelIDs, std::string_view oelIDs);
// Adds the best rows of the CAS number to the lists that lack it; the best
// row of a list is the one with the highest numeric value of its kind.
void AddPelNPKForCAS(TAllData& registry, TPelNPKInfo& info, std::string_view cas);
void RemovePelNPKForCAS(TPelNPKInfo& info, std::string_view cas);
// The identifier arrays in the order pel, npk, oel, stel.
std::array<std::string, 4> PelNPKToJSON(const TPelNPKInfo& info);
// "CAS [unit]: value" rows joined with separator, in the order pel, npk, oel, stel.
std::array<std::string, 4> PelNPKToText(const TPelNPKInfo& info, std::string_view separator);
// The national and EU print rows [name, CAS, first value, second value, units], five
// strings, the units as the JSON array text of the unit list; "[]" when there are none.
std::array<std::string, 2> PelNPKPairs(const TPelNPKInfo& info);
// {"pel":[...],"npk":[...],"oel":[...],"stel":[...]} of the rows, as a classification request sends it.
std::string PelNPKInfoToJSON(const TPelNPKInfo& info);
void PelNPKInfoFromJSON(TPelNPKInfo& info, std::string_view json);
