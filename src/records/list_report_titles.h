// The title and subtitle of a list or grid document, in the document's
// language: the table's translated title, and the search text behind the
// translated "Search" word. Main thread (reads the store).
#pragma once

#include <string>

#include "store/load_data.h"

class TAllData;

struct TListReportTitles {
  std::string title;     // the table's title, or the data file's name as given
  std::string subtitle;  // the search text, with its caption when there is one
};

// Titles of a document of the table kind in language (empty: the current
// data language). A data file's table keeps the given title (its name); other
// tables get their title from the column definitions of that language. In a
// language other than the current one, the translator's "header" row of the
// table (scratch lists: the prepared list's definitions) names the table.
TListReportTitles ListReportTitles(TAllData& data, LoadData kind, const std::string& language,
                                   const TListReportTitles& given);
