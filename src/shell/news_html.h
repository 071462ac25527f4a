// The home page's news as HTML: the newest rows of the news table with their
// date, headline and text, web addresses made clickable, and the page's
// style sheet in the theme's colours. Pure functions; any thread.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

struct TNewsRow {
  QString headline;      // "h"
  QString text;          // "c"
  std::int64_t modified;  // "lastmodifieddate": ms since 1970-01-01
};

// Every address in text (after a blank, up to the next blank) as a link to itself.
QString LinkAddresses(const QString& text);
// Whether a clicked news link may be opened: http and https only.
bool IsOpenableNewsLink(const QString& url);
// The whole document; dates in the short format of the data language
// (English for "EN"); colours as "#RRGGBB".
QString NewsDocument(const std::vector<TNewsRow>& rows, const QString& language, bool standardDpi,
                     const QString& headerColor, const QString& linkColor);
