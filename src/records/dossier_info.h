// Registration-dossier data of a substance: classes with M factors and
// specific concentration limits, H and P codes, acute toxicity, DNEL and
// PNEC values and the studies behind them; read from the substance-info
// table or from the data service's dossier answer, and the texts and JSON
// made of them. Nothing raises on missing data.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/annex_info.h"

class TAllData;

struct TDossierResult {
  std::string name, value;
};

struct TDossierStudy {
  std::string typ, name, purposeflag, studyresulttype;
  std::int32_t reliability = 0, reference_year = 0, oecd = 0;
  std::string organism, sex, route;
  std::vector<TDossierResult> Results;
  std::string appl_cl, url;
};

inline constexpr std::array<const char*, 18> kDnelKeys = {
    "dnwssc", "dnwisc", "dnwssa", "dnwisa", "dnwslc", "dnwilc", "dnwsla", "dnwila", "dnussc",
    "dnuisc", "dnupsc", "dnussa", "dnuisa", "dnuslc", "dnuilc", "dnusla", "dnuila", "dnupla"};
inline constexpr std::array<const char*, 18> kDnelDisplayKeys = {
    "dnwisc", "dnwisa", "dnwilc", "dnwila", "dnwssc", "dnwssa", "dnwslc", "dnwsla", "dnuisc",
    "dnuisa", "dnuilc", "dnuila", "dnussc", "dnussa", "dnuslc", "dnusla", "dnupsc", "dnupla"};
inline constexpr std::array<const char*, 9> kPnecKeys = {"pnfw",  "pnir",   "pnsfw",  "pnmw", "pnmws",
                                                         "pnstp", "pnsoil", "pnoral", "pnair"};
// The study kinds: the first ten human health, the last three environmental.
inline constexpr std::array<const char*, 13> kStudyKinds = {
    "oral", "dermal", "inhalation", "Eye Irritation", "Skin Irritation", "Skin sensitation", "RE",
    "Carcinogenicity", "Mutagenity", "Toxic reproduction", "fish", "invertebrates", "algae"};

struct TDossierInfo {
  std::int64_t ID = 0;
  std::string Source, T, Color, Danger, RegNo;
  std::vector<std::string> RClass, Classes, H, P, Notes;
  std::vector<std::int32_t> MFactors;
  std::vector<double> SclLow, SclHigh;
  std::int32_t State = 0;
  std::string ph;
  std::vector<bool> Scl;
  double Orl = 0, Derm = 0, Gas = 0, Steam = 0, Dust = 0;
  std::array<std::string, 5> Pref;
  bool AtoxUnknown = false;
  std::string Date;
  std::array<std::string, 18> Dnel;
  std::array<std::string, 9> Pnec;
  std::int32_t ClassSelfCnt = 0, ClassCnt = 0, ClassWarning = 0;
  std::string Url;
  std::vector<TDossierStudy> Studies;
  std::vector<std::string> StudyKinds;
};

// ---- readers
// The "data" of the substance-info row of eccsID (or, with eccsID -1, of row rowID).
void LoadDossierInfo(TAllData& registry, TDossierInfo& dossier, std::int64_t eccsID, std::int64_t rowID);
// The information row of a substance: its identifier and the kinds of data it holds ("du").
struct TSubstanceInfoRow {
  std::int64_t id = 0;
  std::string kinds;
};
// None when the substance has no information row.
std::optional<TSubstanceInfoRow> SubstanceInfoRowOf(TAllData& registry, std::int64_t eccsID);
// The per-class lists from rows [class, m, low, high].
void DossierInfoFromArray(TDossierInfo& dossier, std::string_view cl);
// The service's dossier document and its study objects.
void DossierInfoFromJSON(TAllData& registry, TDossierInfo& dossier, std::string_view json, std::string_view studies,
                         std::int64_t id);
// One H code slot per class, filled from the dossier's H codes by the hazard rows.
void AssignDossierHCodes(TAllData& registry, TDossierInfo& dossier);
// A JSON array's texts, or a list separated by ";" or ",".
std::vector<std::string> SplitDossierList(std::string_view text);
void OrderStudyKinds(TDossierInfo& dossier, const std::vector<std::string>& kinds);

// ---- texts and JSON
bool DossierHasClasses(const TDossierInfo& dossier);
std::string DossierHListJSON(const TDossierInfo& dossier, TCodeList form);
std::string DossierRowsToJSON(const TDossierInfo& dossier);
std::string DossierClassesToJSON(const TDossierInfo& dossier);
std::string DossierClassText(TAllData& registry, const TDossierInfo& dossier, THCodes hCodes);
std::string DossierRClassText(TAllData& registry, const TDossierInfo& dossier);
std::vector<std::string> DossierPictograms(TAllData& registry, const TDossierInfo& dossier);
// The order of the DNEL rows in DossierToJSON.
enum class TDnelOrder { Stored, Display };
std::string DossierToJSON(const TDossierInfo& dossier, TDnelOrder order);
// P codes in groups 2xx, 3xx, 4xx, 5xx, each joined with ", "; empty groups left out.
std::vector<std::string> DossierPGroups(const TDossierInfo& dossier);
// (flag, value) of the CMR groups the class H codes fall in, each once.
std::vector<std::pair<std::string, std::string>> DossierCMRFlags(const TDossierInfo& dossier);
bool HasDnelValues(const TDossierInfo& dossier, int from, int to);
bool HasPnecValues(const TDossierInfo& dossier, int from, int to);
// The studies on people, or on the environment.
enum class TStudyGroup { Environment, Human };
bool DossierHasStudyGroup(const TDossierInfo& dossier, TStudyGroup group);
bool IsStudyKindOfGroup(const TDossierInfo& dossier, std::string_view kind, TStudyGroup group);
std::array<std::string, 18> DnelInDisplayOrder(const TDossierInfo& dossier);
