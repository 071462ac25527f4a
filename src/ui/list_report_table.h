// The tables a list report is filled from: the rows a list shows, in their
// shown order, and its shown columns, in their shown order, captioned as the
// header is, every cell as the list shows it (pictures as "#image" + names
// separated by ";"). The second table holds the sum rows of data-file lists.
// Main thread.
#pragma once

#include <memory>
#include <string>

class TVgWrap;
class TSQLTolvaTableDB;

struct TTreeReportTables {
  std::unique_ptr<TSQLTolvaTableDB> rows;
  std::unique_ptr<TSQLTolvaTableDB> sums;  // empty without sums
};

// fillTexts: rows without display texts get them first (and keep them).
TTreeReportTables BuildTreeReportTable(const TVgWrap& wrap, bool fillTexts);
