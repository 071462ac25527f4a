// Bookmarks for a finished PDF: an incremental update appended to the file adds an
// outline with one entry per item pointing at its page. Our PDF writer has no
// outline of its own. Any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace workbook {

struct OutlineItem {
  QString title;
  int page = 0;  // from 0
};

// The PDF with the outline added; throws ETolvaException(Err_report_create) when the
// PDF's structure (trailer, catalogue, page tree) cannot be read.
QByteArray addPdfOutline(const QByteArray& pdf, const std::vector<OutlineItem>& items);

}  // namespace workbook
