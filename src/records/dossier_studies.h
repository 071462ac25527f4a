// The grids of a substance's dossier: the studies of one kind, the results of
// one study, the DNEL and PNEC tables, and the acute-toxicity studies of one
// kind, written into the local working tables and read back as a result
// table; plus the dossier phrase texts they show. Main thread: the working
// tables are shared, so two calls for one table overwrite each other.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "records/dossier_info.h"

class TAllData;
class TSQLTolvaTableDB;

// Which grid LoadDossierStudies builds (its working table, except Acute).
enum TDossierGrid : int { dgStudies = 40, dgStudyResults = 41, dgDnel = 42, dgPnec = 43, dgAcuteStudies = 77 };

// Fills the grid's working table and returns its rows (nothing for another
// grid number). index: the kind's position in StudyKinds (studies), the
// study's position (results); for DNEL and PNEC below 0 only reads the table.
std::unique_ptr<TSQLTolvaTableDB> LoadDossierStudies(TAllData& registry, const TDossierInfo& dossier, int index,
                                                     int grid, const std::string& language);
// Element n of the JSON array in column of the translator row named row; empty when missing.
std::string TranslateKey(TAllData& registry, int n, const std::string& row, const std::string& column);
// The text of a dossier phrase of a type ("S" purpose, "R" route, "A"
// organism, "L" result); the text unchanged when the table has none. Keys
// are compared in lower case, also without trailing full stops. Another
// language than the current one is fetched from the data service.
std::string TranslateDossier(TAllData& registry, std::string_view type, std::string_view text,
                             const std::string& language);
