// The tables a list report is filled from: the rows a list shows, in their
// shown order, and its shown columns, in their shown order, captioned as the
// header is (or in the report's language), every cell as the list shows it
// (pictures as "#image" + names separated by ";"). The second table holds the
// sum rows of data-file lists whose view sums a column. Lists of tables held
// per language, of views and of prepared key/value lists are read again in
// another report language. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/grid/list_layout.h"

class TAllData;
class TVgWrap;
class TSQLTolvaTableDB;

struct TTreeReportTables {
  std::unique_ptr<TSQLTolvaTableDB> rows;
  std::unique_ptr<TSQLTolvaTableDB> sums;  // empty without sums
};

struct TTreeReportRequest {
  std::string language;                  // empty or the current one: no translation
  const TColViewItems* view = nullptr;   // the list's view (its sum flags)
  bool fillTexts = false;                // rows without display texts get them first (and keep them)
  // A temporary key/value list: prepares it again in a language (into ldTemp2).
  std::function<void(const std::string& language)> prepareList;
};

TTreeReportTables BuildTreeReportTable(const TVgWrap& wrap, TAllData& registry, const TTreeReportRequest& request);
