// The functions and formats that report templates call by name ("InList",
// "OfList", "PctW", "fontformat", ...), the publishing of report rows as a
// table of a run, and the escaping of register texts for formatted cells.
// The functions keep no state; "OfLDList" reads register rows through a
// lookup the caller gives. Any thread (a run is filled on one thread).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/formula_value.h"
#include "workbook/style.h"
#include "workbook/template_data.h"

class TSQLTolvaTableDB;

namespace reporting {

// One template row: the texts c0 to c18, Valid and Filter.
struct TColumnRecord {
  std::array<std::string, 19> c;
  int Valid = 1;
  int Filter = 0;
};
using TColumnRecords = std::vector<TColumnRecord>;

// The rows as a table of a run, with the fields c0..c18, Valid and Filter.
void AddColumnRecordTable(workbook::TemplateData& data, std::string_view name, TColumnRecords rows);
// As AddColumnRecordTable with the records of rows 1..RowCount() of a result, its
// columns first .. first + count - 1 as c0..; read in place, so the result outlives the run.
void AddResultColumnsTable(workbook::TemplateData& data, std::string_view name, const TSQLTolvaTableDB& rows,
                           int first, int count);

// Keeps <br>, <b>, <i>, </b>, </i> (any case); every other &, ', <, > as an
// entity; drops backslashes.
std::string EscapeReportText(std::string_view text);

// What "OfLDList" asks of the register, after its arguments were checked:
// the table is a known kind, the fields and the key field plain field names,
// the condition in its checked, re-quoted form.
struct TLDListQuery {
  int table = 0;  // LoadData value
  std::string keyField;
  std::string keyValue;  // quoted text or whole number, as the key is compared
  bool keyIsNumber = false;
  std::vector<std::string> fields;
  std::string language;   // empty: the current one
  std::string condition;  // SQL condition built here from the whitelisted form, or empty
  std::string schema;     // empty: the default; "tolva" or the customer code
};
// The rows found, each its fields in order. Throws on failure.
using TLDListLookup = std::function<std::vector<std::vector<std::string>>(const TLDListQuery& query)>;

// The LoadData value of a table name ("ldHGHS") or number text; 0 when unknown.
int LoadDataOfName(std::string_view name);
// Reads a condition of the form `field op value [AND field op value]...`
// (op one of = <> < > <= >=, value a number or a text in apostrophes or
// double quotes) and writes it again with the values quoted; none when the
// text has any other form.
std::optional<std::string> WhitelistCondition(std::string_view condition);

// The functions, callable on their own (tests) and registered below.
using TArgs = std::vector<workbook::FormulaValue>;
workbook::FormulaValue InListFunction(const TArgs& args);
workbook::FormulaValue OfSimpleListFunction(const TArgs& args);
workbook::FormulaValue OfListFunction(const TArgs& args);
workbook::FormulaValue OfLDListFunction(const TArgs& args, const TLDListLookup& lookup, const std::string& customerCode);
workbook::FormulaValue PercentToWidthFunction(const TArgs& args);
workbook::FormulaValue JSONValueFunction(const TArgs& args);
workbook::FormulaValue UpperCaseFunction(const TArgs& args);
workbook::FormulaValue NumericFunction(const TArgs& args);
workbook::FormulaValue TrimFunction(const TArgs& args);
// The formats change the cell's format; a wrong argument count throws.
void FontFormat(const TArgs& args, workbook::Style& style);
void FontResizeFormat(const TArgs& args, workbook::Style& style);
void NumericFormat(const TArgs& args, workbook::Style& style);

// Registers the named functions and formats on a run. Unknown names throw
// ETolvaException(Err_Template).
struct TTemplateFunctionContext {
  TLDListLookup ldList;
  std::string customerCode;
};
void RegisterTemplateFunctions(workbook::TemplateData& data, const std::vector<std::string>& names,
                               const TTemplateFunctionContext& context);

}  // namespace reporting
