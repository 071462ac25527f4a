// Template filling: a workbook that is a template is filled in place with the
// data of one run (template_data.h). Tags in cell texts are replaced by values,
// bands of rows are repeated per record, directives applied, the "<#Config>"
// sheet is read and removed, formulas follow the rows they point at, and the
// workbook is recalculated so that files open with values. The syntax is
// described in docs/templates.md.
#pragma once

#include "workbook/template_data.h"

namespace workbook {

class Workbook;

// Fills the workbook (a copy of the template, which the caller keeps for the
// next run). Throws ETolvaException(Err_Template) with the sheet and cell for
// errors of the template or of its data; the workbook is then half filled and
// should be dropped. Any thread; one run per workbook at a time (the data's
// functions and events run on the calling thread).
void fillTemplate(Workbook& workbook, const TemplateData& data);

}  // namespace workbook
