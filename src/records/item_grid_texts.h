// Grid texts of register item columns that are not plain values: the
// pictogram and transport-label image tags, component names in another
// language, and the document-info lines of the sheet-list column. The grid
// hands in the cell's ordinary text. Main thread (inside paint handling too).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "records/item_info.h"
#include "store/load_data.h"

class TAllData;

enum class TDocInfoKind { Date = 0, Revision = 1, Type = 2 };

// The translated label "date", "revision" or "typ" with ":" and blanks, cut
// to 10 characters, then the value.
std::string DocInfoText(TAllData& registry, TDocInfoKind kind, std::string_view value, const std::string& language);

// The text of one cell of an item grid by its column: "ghs" the pictograms of
// the value's H codes and "adr" the transport labels of the row (both as
// "#image" + names joined by ";", while the user shows symbols); "sl" in
// another language the names of the row's components found in components;
// "bl" the cell text's lines as document-info lines joined by "<br>";
// otherwise cellText.
std::string GHSADRImageTags(TAllData& registry, std::string_view value, std::string_view column,
                            std::string_view cellText, const std::string& language,
                            const TItemInfoRecords& components, LoadData table, std::int64_t rowID);
