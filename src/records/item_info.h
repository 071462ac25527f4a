// Mixture components: the composition text of a product ("items": a JSON
// list of substance IDs, or of [id, "concentration", namekind]) loaded into
// component records with their substance data, and the captions, names,
// concentration texts and list operations of components.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "records/annex_info.h"
#include "records/dossier_info.h"
#include "store/load_data.h"

class TAllData;

// Every member has an initialiser, so a designated initialiser may name only some.
struct TItemInfoRecord {
  std::int64_t ID = -1;
  std::string EC{}, CAS{}, IndexNo{}, RegNo{}, INCI{}, URL{}, Prefix{};
  std::vector<std::string> Marks{}, InfoMarks{};
  TAnnexInfo Annex{};
  TDossierInfo ServiceDossier{}, LocalDossier{};
  std::int32_t ClassKind = -1;  // -1 unknown, 0 dossier, 1 harmonised, 2 dossier mark "D"
  double Lower = 0, Upper = 0;
  std::array<std::string, 3> Names{};
  std::string InfoName{};
  std::int32_t NameKind = 0;  // 0..2 Names, 3 InfoName
};
using TItemInfoRecords = std::vector<TItemInfoRecord>;

// "a-b" or "a" (either decimal separator) as lower and upper; empty counts as 0.
void ParseConcentration(std::string_view text, double& lower, double& upper);

// Whether a component already in the list is loaded again.
enum class TDuplicates { Keep, Skip };
// Level 0 IDs only, 1 names, 2 identifiers and marks, 3 also the classification data.
void LoadItemInfoRecords(TAllData& registry, TItemInfoRecords& list, std::string_view composition, int level,
                         TDuplicates duplicates, const std::string& language);
void LoadItemsOfRow(TAllData& registry, TItemInfoRecords& list, LoadData table, int level, TDuplicates duplicates,
                    const std::string& language, std::int64_t rowID);
// Loads or refreshes one component; its position, -1 when absent and newIndex is -1.
int LoadItemInfoRecord(TAllData& registry, TItemInfoRecords& list, std::string_view key,
                       std::string_view substanceID, const std::string& language, int newIndex, int nameKind,
                       std::string_view concentration);

// Whether a component text shows its concentration.
enum class TConcentration { Without, With };
// Whether a component caption starts with its name.
enum class TItemName { Shown, Skipped };
QString ItemCaption(const TItemInfoRecords& list, int index, TConcentration concentration, TItemName name);
// Whether a row text starts with its number.
enum class TRowNumber { Without, With };
QString ItemHazardHTML(TAllData& registry, const TItemInfoRecords& list, int row, TRowNumber numbering);
std::string ItemDataMarks(const TItemInfoRecords& list, int index);
bool ItemHasNoID(const TItemInfoRecords& list, int index);
int IndexOfItemInfo(const TItemInfoRecords& list, std::int64_t id);
bool DeleteItemInfo(TItemInfoRecords& list, std::int64_t id);
std::string ItemInfosToJSON(const TItemInfoRecords& list);
// "name (conc. %), …": a range as "36.00-38.00 %", an exact share as "70.00 %".
QString ItemInfosToText(const TItemInfoRecords& list, TConcentration concentration);
// The same with the concentrations' decimal separator given (a document's language).
QString ItemInfosToText(const TItemInfoRecords& list, TConcentration concentration, char decimalSeparator);
void SubtractItemInfos(TItemInfoRecords& list, const TItemInfoRecords& other);
void AddItemInfos(TItemInfoRecords& list, const TItemInfoRecords& other);
// By Upper, highest first; equal values keep their order.
void SortItemInfos(TItemInfoRecords& list);

// ---- component texts
// decimals -1: the shortest general form; else exactly that many decimals.
QString FloatText(const TAllData& registry, int decimals, double x);
// A concentration as its number, or as its range text.
enum class TConcentrationForm { Number, Range };
QString ItemConcentrationText(const TAllData& registry, const TItemInfoRecord& item, TConcentrationForm form, int decimals);
std::string ItemIdentifierText(const TItemInfoRecord& item);
QString ItemName(const TItemInfoRecord& item);

// True when the substance's marks ("d" and its info row's "du") hold one beginning with prefix.
bool SubstanceHasMark(TAllData& registry, std::string_view prefix, std::int64_t substanceID);
