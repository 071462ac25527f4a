// The sheet files of a safety-data-sheet row ("files": rows [file, date,
// filetyp, revize, typmsds]) as an ordered list with the most relevant sheet
// first, written back as JSON or into the working table of sheet files, and
// the date, revision and kind texts of the current sheet. Nothing raises.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QDate>
#include <QString>

class TAllData;

struct TMSDSFileRecord {
  std::string unused;  // kept empty
  std::string file;
  std::int32_t filetyp = 0;
  std::int32_t typmsds = 0;  // kinds 1, 2 and 3 have ordering rules
  QDate datum_bl;            // invalid when unknown
  double revize = 0;
};
using TMSDSFiles = std::vector<TMSDSFileRecord>;

// Ordering: kind 2 after the others; later dates first; higher revisions first.
bool MSDSFileComesFirst(const TMSDSFileRecord& a, const TMSDSFileRecord& b);
// Whether the file list is also written to its transfer table.
enum class TFilesTable { Skip, Fill };
// Appends the files of a "files" text and orders the list; with Fill the
// sheet-file working table is rewritten (main thread).
void ParseMSDSFiles(TAllData& registry, TMSDSFiles& list, std::string_view text, TFilesTable transfer);
void LoadMSDSFilesOfRow(TAllData& registry, TMSDSFiles& list, TFilesTable transfer, std::int64_t id);
void LoadMSDSFilesFromTable(TAllData& registry, TMSDSFiles& list);
std::string MSDSFilesToJSON(const TMSDSFiles& list);
// Element column (0 file, 1 date in display form, 2 type, 3 revision, 4 kind) of the first row.
QString MSDSFileValue(const TMSDSFiles& list, std::string_view value, int column);
// The stored date text ("yyyy-MM-dd") of the current (first) sheet of a stored
// list; empty when the list holds none.
std::string MSDSCurrentSheetStoredDate(std::string_view value);
QString MSDSFileDateText(const TMSDSFiles& list, int index);
QString MSDSFileRevisionText(const TMSDSFiles& list, int index);
// 0 empty; the first sheet's kind when 1 or 3; else 2 when any sheet has kind 2; else 0.
int CurrentMSDSType(const TMSDSFiles& list);
// Date, revision and kind name of the first sheet on three lines.
QString MSDSFilesText(TAllData& registry, const TMSDSFiles& list, const std::string& lang);
