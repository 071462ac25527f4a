// Joins PDFs as QPdfWriter writes them (objects uncompressed, one cross-reference
// table, one flat page tree) into one document holding their pages in order: the
// parts of a long document are drawn on several threads, each into a writer of its
// own. Page contents are copied unchanged; only object numbers move. Any thread.
#pragma once

#include <QByteArray>
#include <vector>

namespace workbook {

// The first part's catalogue, information and trailer stay; the other parts' objects
// follow under new numbers, their pages hung into the first part's page tree.
// Throws ETolvaException(Err_report_create) when a part's structure cannot be read.
QByteArray joinPdfParts(const std::vector<QByteArray>& parts);

}  // namespace workbook
