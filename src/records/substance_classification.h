// The classification of a substance's information record as the editor works
// on it: class rows with M factor, concentration range and H statement, the
// working table of the class pick list, the import from the harmonised
// classification or the registration dossier, and the note texts of the
// overview. Main thread (the working table is shared).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/annex_info.h"
#include "records/dossier_info.h"

class TAllData;

// One class row: class identifier, M factor, lower and upper limit, H statement.
struct TClassLimitRow {
  std::string Class;
  int M = 0;
  double Low = 0, High = 100;
  std::string H;
  bool operator==(const TClassLimitRow&) const = default;
};

// Each class's statement: the first of the remaining statements among the class's own H codes; a statement goes
// to one class only, and a class none of whose codes is left gets none.
std::vector<std::string> PairClassStatements(TAllData& registry, const std::vector<std::string>& classes,
                                             std::vector<std::string> h, const std::string& language);
// A product's classes (a JSON list of class identifiers) as its editor shows
// them: each class's name with the statement PairClassStatements pairs it
// with from hCodes, so that classes of one name tell their routes apart
// ("Acute Tox. 4 (H302), Acute Tox. 4 (H312)"); a class without one shows its name.
std::string ClassesWithStatementsText(TAllData& registry, std::string_view classValue,
                                      const std::vector<std::string>& hCodes, const std::string& language);
// The rows of a stored classification ([[class, m, low, high], ...]) with the
// H statements of the record's H list paired as PairClassStatements does.
std::vector<TClassLimitRow> BuildClassLimitRows(TAllData& registry, std::string_view classesJSON,
                                                std::string_view hJSON, const std::string& language);
// Replaces the rows of the pick list's working table (language "A").
void FillClassRows(TAllData& registry, const std::vector<TClassLimitRow>& rows);
// The rows of the working table as the user left them.
std::vector<TClassLimitRow> TakeClassRows(TAllData& registry);
// [[class, m, low, high], ...]: the classification as the record stores it.
std::string ClassLimitRowsJSON(const std::vector<TClassLimitRow>& rows);
// ["H225", ...]: the rows' H statements, empty ones left out.
std::string ClassLimitHJSON(const std::vector<TClassLimitRow>& rows);
// The classification as one line: class, " [M m]", " [SCL low - high]".
std::string ClassLimitRowsText(TAllData& registry, const std::vector<TClassLimitRow>& rows);

// What an import writes into the information record; empty texts (and state
// -1) are not written, so an empty dossier keeps what the record holds.
struct TImportedClassification {
  std::vector<TClassLimitRow> Rows;
  std::vector<std::string> H;
  std::string Color, RegNo, PH;
  int State = -1;
  std::array<std::string, 18> Dnel{};
  std::array<std::string, 9> Pnec{};
};
TImportedClassification ClassificationFromAnnex(const TAnnexInfo& annex);
TImportedClassification ClassificationFromDossier(const TDossierInfo& dossier);

// The notes of note codes (blank-separated per class row) in order of first
// appearance: (code, text). A one-letter code is looked up as "Note " + code;
// a code without a note row is left out.
std::vector<std::pair<std::string, std::string>> ClassNotes(TAllData& registry,
                                                            const std::vector<std::string>& noteCodes);
