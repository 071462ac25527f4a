// Recalculation of every formula of a workbook in dependency order, writing the
// results as the formulas' cached values so that files open with values.
// Formulas in a cycle get #REF!; formulas that do not parse get #NAME?.
#pragma once

namespace workbook {

class Workbook;

void recalculateWorkbook(Workbook& workbook);

}  // namespace workbook
