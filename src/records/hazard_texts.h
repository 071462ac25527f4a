// Hazard, transport and document texts of register items: class lines with
// their statements, the combined acute-toxicity statement, the concentration
// range text, the flammability class, ADR label names and the fish mark, the
// CHES and transport tests, languages and the organ texts of annex notes.
// Nothing raises on missing data. Any thread that may read the store.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/hghs_info.h"
#include "records/hp_sentence.h"
#include "store/load_data.h"

class TAllData;

// True when one of the item's "h" statements is in the CHES list (info row "ches").
bool HasCHESStatement(TAllData& registry, LoadData items, std::int64_t id);
// True when the item's "adr" names a transport row that is not exempt ("o" 1).
bool HasADRTransport(TAllData& registry, LoadData items, std::int64_t id);
// The environmental mark: amount above 5 base units and an H code or class-9 UN number of "adrfish".
bool ADRFishMark(TAllData& registry, std::string_view unit, std::string_view adrClass, std::string_view hCodes,
                 std::string_view un, double amount);
// "ADR_" + class number without its point; below 2 (or no number) gives 1.
std::vector<std::string> ADRLabelNames(std::string_view classes);
// One line per class of the reduced list, then one per EUH statement.
std::vector<std::string> ClassAndEUHTexts(TAllData& registry, THGHSInfo& list,
                                          const std::vector<std::string>& statements);
// The combined acute-toxicity code of two or more codes (such as H300/310/330)
// when the statement table knows it; the first code with fewer than two; empty for one code.
std::string CombinedHStatement(TAllData& registry, const std::vector<std::string>& codes);
// "0,1% ≤ C < 10%" and the like, in the display number format.
std::string ConcentrationText(const TAllData& registry, double upper, double lower);
// -1 unless a liquid (state 2); else 0 to 5 by flash and boiling point.
int FlammabilityClass(int stateIndex, std::string_view flashPoint, std::string_view boilingPoint);
bool IsCurrentLanguage(const TAllData& registry, std::string_view code);
// The languages whose feature field is 1, ordered by identifier (id, code, name, selected).
THPSentences LoadLanguagesWithFeature(TAllData& registry, const std::string& feature);
// The organ text of annex note keys; the keys trimmed when unknown.
std::string TranslateByKeys(TAllData& registry, std::string_view keys, const std::string& language);
