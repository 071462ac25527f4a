// The shown text of one stored cell for lists, exports, reports and the web
// API: code-list identifiers by their names, amounts per workplace, hazard
// codes by signal word or pictogram codes, transport data, sheet files,
// yes/no and pick-list fields. ResolveCellText works by field name (data-file
// rows and the fields many tables share), ResolveItemText by table and field
// (the fixed tables). Look-ups that query the store go through the caller's
// cache when one is given. Nothing raises: unreadable values give empty texts.
// Main thread, or the threads of the reports and the web API.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "foundation/variant.h"
#include "store/load_data.h"

class TAllData;
class TBasicData;

// Look-up texts of one list (code, language and the like as key).
using TDisplayTextCache = std::unordered_map<std::string, std::string>;

// Bits of a list row's marks.
inline constexpr std::uint8_t kListRowComputed = 0x01, kListRowHasSheet = 0x02, kListRowCustomFile = 0x04,
                              kListRowMarked = 0x08;
// The marks of a list row from its "bl", "customfile" and "mark" (empty when
// the table has no such field).
std::uint8_t ListRowMarks(std::string_view bl, std::string_view customFile, std::string_view mark);

// The text of value in field. language empty: the current data language;
// table: the table object of the row (composition, workplaces, pictograms and
// transport labels drawn as pictures); ld the table; column the column's
// position; rowID the row's identifier (-1 none).
std::string ResolveCellText(TAllData& registry, const TVariant& value, const std::string& language,
                            TBasicData* table, LoadData ld, std::string_view field, int column, std::int64_t rowID,
                            TDisplayTextCache* cache = nullptr);
// A stored number ("0.5") as the program shows numbers, with its decimal
// separator; any other text as it is.
std::string DisplayDecimalText(const TAllData& registry, std::string text);
// The text of value in field (or column type code) of a fixed table, in the
// current data language.
std::string ResolveItemText(TAllData& registry, const TVariant& value, LoadData ld, std::string_view field,
                            int typeCode, std::int64_t rowID, TDisplayTextCache* cache = nullptr);
// Element n of the JSON array field ("v" unless given) of the translator row
// key in the language (empty: the current one); empty outside the array.
std::string PickListEntry(TAllData& registry, const std::string& key, std::int64_t n, const std::string& language,
                          const std::string& field = "v");
// The captions of a saved view's columns ("cols": [[field, ...], ...]) in the
// language (empty: the current one), from the data-file and workplace column
// definitions, joined with ", "; a field without a definition adds an empty caption.
std::string ViewColumnCaptions(TAllData& registry, std::string_view cols, const std::string& language);
// The translation "t" of key in the language (empty: the current one).
std::string TranslationIn(TAllData& registry, const std::string& key, const std::string& language);
