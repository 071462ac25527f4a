// Harmonised classification of a substance: the annex rows of its annex key,
// one entry per row (class, H codes, M factor, specific concentration limits,
// acute-toxicity estimates, organs, notes), and the texts and JSON made of them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TAllData;

struct TAnnexInfo {
  std::string Key;
  std::vector<std::string> classno, h, hlabel, haddon;
  std::vector<std::int32_t> m;
  std::vector<double> l_limit, h_limit;
  std::vector<std::array<double, 5>> ATE;  // orl, derm, gas, steam, dust
  std::vector<std::string> sclt, o, oText, note;
  std::vector<bool> scl;
};

// Reads the annex rows whose "i" is key, ordered by lower limit and class.
void ParseAnnexInfo(TAllData& registry, TAnnexInfo& annex, const std::string& key);
// Reads the annex key ("i") of substance id and its rows.
void LoadEccsClasses(TAllData& registry, TAnnexInfo& annex, std::int64_t id);

bool AnnexHasClasses(const TAnnexInfo& annex);
// "[" + rows [classno,m,l_limit,h_limit] joined with ", " + "]".
std::string AnnexToJSON(const TAnnexInfo& annex);
// The H codes as a JSON array, or joined with ", ".
enum class TCodeList { Joined, JSONArray };
std::string AnnexHListJSON(const TAnnexInfo& annex, TCodeList form);
// The first acute-toxicity value above 0 of the row as text; empty when none.
std::string AnnexLimitsText(const TAnnexInfo& annex, int row);
// One class row of a classification text (harmonised or dossier).
struct TClassRowText {
  std::string ClassID;
  std::int32_t M = 0;
  bool Scl = false;  // a specific concentration limit
  double Low = 0, High = 0;
  bool HasH = false;
  std::string H;
};
// Whether a class text ends with its H codes.
enum class THCodes { Omit, Append };
// Per row: English class name, " [M m]", " [SCL low - high]", ", H" when
// Append; rows joined with ", ".
std::string ClassRowsText(TAllData& registry, const std::vector<TClassRowText>& rows, THCodes hCodes);
std::string AnnexClassText(TAllData& registry, const TAnnexInfo& annex, THCodes hCodes);
std::vector<std::string> AnnexPictograms(TAllData& registry, const TAnnexInfo& annex);

// The English display text of a class identifier (short or long by the user setting).
std::string EnglishClassText(TAllData& registry, const std::string& classID);
// Numbers in their shortest form, as the class rows write them.
std::string ShortNumber(double value);
