// The search over all data files: the criteria (column searched, value list,
// how the value is sent and shown), the search through the data service and
// the document's captions and header. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "store/load_data.h"

class TAllData;
class TSQLTolvaTableDB;
struct TUser;

namespace reporting {

class TPreview;

inline constexpr int kAllFilesCriteria = 19;

// The table the value of a criterion (1..19) is picked from; ldTemp for the
// yes/no list (5) and the pictograms (13); ldNone for the typed values
// (10, 18, 19) and numbers out of range.
LoadData AllFilesCriterionKind(int criterion);
// The product field a criterion searches; empty out of range.
std::string AllFilesColumn(int criterion);
// The translator key of a criterion's caption; empty out of range.
std::string AllFilesCaptionKey(int criterion);
// True for the criteria whose value is typed, not picked.
bool AllFilesTyped(int criterion);

// The choices of a criterion's value list: key (as a pick stores it: a
// number or a quoted text) and display text, in the current language.
std::vector<std::pair<std::string, std::string>> AllFilesValueChoices(TAllData& registry, int criterion);

// What is sent for a value: selection is the JSON array of the picked keys,
// fieldText what the field shows (the typed text for typed criteria).
struct TAllFilesValue {
  std::string value;
  bool partial = false;
};
TAllFilesValue AllFilesSearchValue(TAllData& registry, int criterion, const std::string& selection,
                                   const std::string& fieldText, const std::string& language);
// A flammability class as typed: trimmed; one with a capital I ends in one point.
std::string NormaliseFlammabilityClass(const std::string& text);

// The files of the companies the user may not see ("filename" of ldFiles);
// none for a user limited to no company.
std::vector<std::string> AllFilesForbiddenFiles(TAllData& registry, const TUser& user);

// Sends the search (column, value, forbidden files, 1 for a partial match)
// and fills ldTemp with the answer; true when ldTemp then has rows.
using TFileSearch = std::function<bool(const std::string& column, const std::string& value,
                                       const std::vector<std::string>& forbidden, int partial)>;
// The rows found ("n", "name", "prod_id", "nazev_prod", ordered by them);
// empty for criterion 0 or nothing found. progress gets (state, per cent).
std::unique_ptr<TSQLTolvaTableDB> SearchAllFiles(TAllData& registry, const TUser& user, int criterion,
                                                 const std::string& selection, const std::string& fieldText,
                                                 const std::string& language, const TFileSearch& search,
                                                 const std::function<void(int, int)>& progress = {});

// Company, data file and the captions of "prod_id" and "nazev_prod".
std::vector<std::string> AllFilesColumnCaptions(TAllData& registry, const std::string& language);
// The value as the document's subtitle names it.
std::string AllFilesValueText(TAllData& registry, int criterion, const std::string& selection,
                              const std::string& fieldText, const std::string& language);
// Caption ": " value, cut to 126 characters and " ..." beyond 130, wrapped at
// 68 characters after commas.
std::string AllFilesSubtitle(const std::string& caption, const std::string& value);
// Title, subtitle, widths and alignments of the document.
void AllFilesHeader(TPreview& preview, TAllData& registry, int criterion, const std::string& selection,
                    const std::string& language, const std::string& fieldText);

}  // namespace reporting
