// Rows made from register data for other windows and documents: the class
// limit rows of a substance (each class with its M-factor, its specific
// concentration limits and the one H statement it gives), and the
// components of a data file's products that lie on a regulated list.
// Main thread.
#pragma once

#include <string>
#include <vector>

class TAllData;
struct TDossierInfo;

namespace reporting {

// {"cl", "m", "sllow", "slhigh", "h"} per class of the dossier, in order;
// "h" is ["<code>"] for the first of the dossier's statements not yet given
// to an earlier class that the class's hazard rows show, else empty.
std::vector<std::string> BuildClassLimitRows(TAllData& registry, const TDossierInfo& dossier,
                                             const std::string& language);

// {"prod_id", "nazev_prod", "i", "c", "e", "text", "hm"} per product of the
// data file (its table name) and component that carries one of the marks
// (the substance's own list field or its info row's), in product and
// component order. A mark is matched as a whole list entry.
std::vector<std::string> BuildRegulatedComponentRows(TAllData& registry, const std::string& fileTable,
                                                     const std::vector<std::string>& marks,
                                                     const std::string& language);

}  // namespace reporting
