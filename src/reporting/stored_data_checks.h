// The inspection report's checks: contradictions inside a product's stored
// data (H statements against hazard classes, the safety-data-sheet need
// against the statements, stored exposure limits against those of the
// components, the flammability class against flash and boiling point), run
// over a data file or the safety data sheets. Main thread.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "records/pel_npk.h"

class TAllData;
class TSQLTolvaTableDB;

namespace reporting {

class TPreview;

// Every entry of a with a CAS number has an entry of the same id in b, and
// the other way round.
bool SamePelList(const TPelRecords& a, const TPelRecords& b);

// "<b>(H300)</b>: label" for a statement no class gives (EUH statements
// aside), "<b>class (H codes)</b>: label" for a class none of whose
// statements the product has; empty when they agree.
std::string CheckClassificationFinding(TAllData& registry, const std::string& h, const std::string& classes,
                                       const std::string& label, const std::string& language);
// Data files only (source 0), products with statements: "<b>yes|no</b>:
// label" when the stored need differs from what the statements ask.
std::string CheckSafetySheetNeedFinding(TAllData& registry, const std::string& h, bool storedNeed,
                                        const std::string& label, const std::string& yes, const std::string& no,
                                        int source, const std::string& language);
// The stored national limits of both kinds against those the components
// give: "caption: label" per kind that differs.
std::array<std::string, 2> CheckExposureLimitFindings(TAllData& registry, const std::string& productJSON,
                                                      const std::string& label, const std::string& pelCaption,
                                                      const std::string& npkCaption, const std::string& language);
// The template's "%" filled by stored class, flash point and boiling point
// when the class the points give differs from the stored one. A class
// number beyond the names is not read past them: no finding.
std::string CheckFlammabilityFinding(const std::string& storedClass, const std::string& state,
                                     const std::string& flashPoint, const std::string& boilingPoint,
                                     const std::vector<std::string>& classNames, const std::string& findingTemplate);

// The findings of a source (0 the data file fileId, 1 the customer's own
// safety data sheets, 2 the service's): rows "prod_id" (source 0 only),
// "nazev_prod", "c0" (finding), "c1" (the field's caption). A data file that
// is not open is read from the service for the run. Empty when nothing is found.
std::unique_ptr<TSQLTolvaTableDB> BuildInspectionTable(TAllData& registry, int source, const std::string& fileId,
                                                       const std::string& language, const std::string& customer,
                                                       const std::function<void(int, int)>& progress = {});
std::vector<std::string> InspectionCaptions(TAllData& registry, const std::string& language, int source);
void SetInspectionLayout(TPreview& preview, TAllData& registry, const std::string& fileName,
                         const std::string& language, int source);

}  // namespace reporting
