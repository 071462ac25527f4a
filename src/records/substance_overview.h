// The classification overview of a substance: the harmonised (annex)
// classification beside that of its registration dossier as one HTML page,
// and the HTML of the dossier's studies and value tables. Texts from the
// register and the service are escaped; links are kept only as http(s).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/annex_info.h"
#include "records/dossier_info.h"

class TAllData;

struct TOverviewTexts {
  std::string ClassTitle;      // title of the class table
  std::string AnnexHeading;    // E3
  std::string DossierHeading;  // E4
  std::string PhysicalTitle;   // E7
  std::string ColorCaption, StateCaption, IndexCaption, RegCaption;
  std::string MNote, SCLNote;  // E5, E6
  std::string PHeading;        // "btn_p"
  std::string NoData;          // "dinfotxt" element 6
  std::string Remarks;         // "dinfotxt" element 4
  std::string NoteCaption;     // caption of the dossier notes' "note" column
};

struct TOverviewSide {
  std::string Number;  // the index number (annex) or registration number (dossier)
  std::vector<std::string> Texts, Extras;
};

// The page head every overview and dossier view starts with.
std::string OverviewPageHead();
// The pictures of the overview: annex pictograms, then the dossier's that the
// annex does not show (drawn in their "D" variant), then the CMR/PBT flags.
struct TOverviewPictures {
  std::vector<std::string> Annex, Dossier;
  std::vector<std::pair<std::string, std::string>> Flags;  // flag, its text
};
TOverviewPictures OverviewPictures(TAllData& registry, const TAnnexInfo& annex, bool hasAnnex,
                                   const TDossierInfo& dossier, bool hasDossier);
// "GHS07" as "GHS 07", the hint of a pictogram.
std::string PictogramHint(std::string_view code);
// The address when it is http(s), else empty.
std::string SafeLink(std::string_view url);
// The overview page: annex on the left; without annex data the dossier fills the left column.
std::string ClassificationOverviewHTML(TAllData& registry, const TAnnexInfo& annex, bool hasAnnex,
                                       const TDossierInfo& dossier, bool hasDossier, const TOverviewTexts& texts,
                                       std::string_view indexNumber, std::string_view link);
// The studies of one kind (index into kStudyKinds) as a page; the "no data" text without any.
std::string DossierStudiesHTML(const TDossierInfo& dossier, int kind, const TOverviewTexts& texts);
// The details of one study (its index in the dossier): name, facts and, for
// the acute routes, the dossier's preferred estimate.
std::string StudyDetailsHTML(const TDossierInfo& dossier, int study, const TOverviewTexts& texts);
// The DNEL (100) or PNEC (50) values with their captions.
std::string DossierValuesHTML(const TDossierInfo& dossier, int view, const std::vector<std::string>& captions,
                              const TOverviewTexts& texts);
// The answer of the "dossier" request, taken only for this substance: false otherwise.
bool DossierFromAnswer(TAllData& registry, TDossierInfo& dossier, std::string_view answer, std::int64_t substanceId);
