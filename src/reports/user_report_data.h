// The run of a user-defined report over data-file tables: the products that
// pass the filters, one row per product with the cells of the chosen view
// (texts as the lists show them, in the report's language), the sums rows,
// the captions and the document's layout. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reporting/user_report_filters.h"
#include "store/load_data.h"
#include "ui/grid/list_layout.h"

class TAllData;
class TSQLTolvaTableDB;
struct TSumarizationRecord;
namespace reporting {
class TPreview;
}

// A report over the data file worked on, or over every open data file (then
// each row names its file in a last column).
enum class TUserReportScope { OneFile, AllFiles };

struct TUserReportTables {
  std::unique_ptr<TSQLTolvaTableDB> rows;
  std::unique_ptr<TSQLTolvaTableDB> sums;  // none, one or two rows
  bool pictureRow = false;
};

struct TUserReportRun {
  reporting::TReportRecords filters;
  std::int64_t viewId = -1;
  std::string language;  // the report's language; empty: the data language
  int direction = 0;     // 0 ascending
  int sortColumn = -1;   // a column of the view; -1 keeps the table's order
  int totalMode = 0;
  int rounding = 2;
  std::string workplace;  // a run per workplace: only its amounts count
};

// The view's columns captioned in the language (the data files' and the
// workplaces' column definitions); over all files the file column follows.
TColViewItems UserReportColumns(TAllData& registry, std::int64_t viewId, const std::string& language,
                                TUserReportScope scope);
// The sort-column pick list of a view ("ureportsort"): one key/value row per
// column in the view's order, key = its position ("0", "1", …), value = its
// caption, titled with the sort field's caption; into the scratch table of
// the language. A view without columns leaves the table as it was. Gives the
// number of rows.
int PrepareViewColumnList(TAllData& registry, std::int64_t viewId, const std::string& language);

// The rows of one data-file table (its table kind) that pass the run's
// filters, sorted; the sums collect over every call until cleared.
TUserReportTables BuildUserReportTables(TAllData& registry, const TUserReportRun& run,
                                        const reporting::TRegulatedMarks& marks, TSumarizationRecord& sums,
                                        TUserReportScope scope, LoadData table);
// The rows of several tables one after another (each file's rows sorted) and
// the sums collected over all of them: a last file without matching rows
// keeps the sums of the earlier ones.
TUserReportTables BuildUserReportOverTables(TAllData& registry, const TUserReportRun& run,
                                            const reporting::TRegulatedMarks& marks,
                                            const std::vector<LoadData>& tables, TUserReportScope scope);

// Title, subtitle, per-cent widths per page and alignments. definitionName
// empty: an unsaved definition, described by its filters.
void SetUserReportLayout(reporting::TPreview& preview, TAllData& registry, const TColViewItems& columns,
                         TUserReportScope scope, const std::string& definitionName,
                         const reporting::TReportRecords& filters, const std::string& language,
                         const std::string& fileDisplayName);
