// The rows, captions and layout of the list report over the register's
// tables: hazard classes, producers, the substances of a regulated list,
// ADR data and the exposure limits. (H and P statements and the pictograms
// have documents of their own.) Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TAllData;
class TSQLTolvaTableDB;

namespace reporting {

class TPreview;

// The list kinds: the row numbers of the pick list "rlist".
enum TListKind : int {
  lkH = 1, lkP = 2, lkGHS = 3, lkClass = 4, lkProducer = 5, lkRegulated = 6, lkAdr = 7, lkSafetySheets = 8,
  lkPel = 9, lkPelEU = 10
};

// The template of a kind ("report.xlsx" for the tables).
std::string ListReportTemplate(int kind);
// True for the kinds this program can list.
bool ListReportKindBuilt(int kind);

struct TListReportRequest {
  TListReportRequest(int kind = 0, std::string subList = {}, std::string language = {})
      : Kind(kind), SubList(std::move(subList)), Language(std::move(language)) {}
  int Kind = 0;
  std::string SubList;   // kind 6: the regulated list's mark; kind 8: the producer's row ID (empty: all)
  std::string Language;  // empty: the data language
  // Kind 6 per product of an open data file: its table and display name.
  bool PerProduct = false;
  std::string FileTable, FileName;
};

// The document's rows; none (nullptr or no rows) when there is nothing to
// list, also for a mark that names no regulated list. A mark reaches no SQL:
// the substances are matched by their list entries in memory.
std::unique_ptr<TSQLTolvaTableDB> ListReportRows(TAllData& registry, const TListReportRequest& request);
std::vector<std::string> ListReportCaptions(TAllData& registry, const TListReportRequest& request);
// Title (wrapped at 40 characters), subtitle, widths and alignments.
void ListReportLayout(TPreview& preview, TAllData& registry, const TListReportRequest& request);

}  // namespace reporting
