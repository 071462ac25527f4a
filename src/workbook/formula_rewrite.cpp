// Reference rewriting on the token spans of the formula text.
#include "workbook/formula_rewrite.h"

#include "workbook/formula_tokenizer.h"

namespace workbook {

// The loose tokenizer is used so that text outside this grammar does not stop the search. The
// tokens are temporary, so each reference is moved out of them.
std::vector<FormulaRefSpan> formulaRefSpans(std::string_view formula) {
  std::vector<FormulaRefSpan> spans;
  for (auto& t : tokenizeFormulaLoosely(formula))
    if (t.kind == FormulaTokenKind::Reference) spans.push_back({t.begin, t.end, std::move(t.ref)});
  return spans;
}

namespace {
// Copies the text between changed references and replaces only their spans. The spans must be in
// ascending order and belong to this very text, since copied only moves forward and marks how much
// has been written.
std::string rewriteSpans(std::string_view formula, const std::vector<FormulaRefSpan>& spans,
                         const std::function<bool(FormulaRef&)>& map) {
  std::string out;
  out.reserve(formula.size() + 8);
  size_t copied = 0;
  for (const auto& s : spans) {
    FormulaRef ref = s.ref;
    const bool valid = map(ref);
    // Skipping leaves copied where it was, so the original spelling goes out with the next piece
    // of text, even when formatFormulaRef() would write it differently.
    if (valid && ref == s.ref) continue;
    out.append(formula.substr(copied, s.begin - copied));
    out += valid ? formatFormulaRef(ref) : std::string("#REF!");
    copied = s.end;
  }
  out.append(formula.substr(copied));
  return out;
}
}  // namespace

std::string rewriteFormulaRefs(std::string_view formula, const std::function<bool(FormulaRef&)>& map) {
  return rewriteSpans(formula, formulaRefSpans(formula), map);
}

namespace {
// Moves one end of a reference; false when it leaves the sheet.
bool moveIndex(int& index, bool absolute, int by, int last) {
  // An absolute index is neither moved nor tested against the sheet's limits.
  if (absolute) return true;
  index += by;
  return index >= 1 && index <= last;
}
}  // namespace

std::string moveFormula(std::string_view formula, int rows, int columns) {
  return moveFormula(formula, formulaRefSpans(formula), rows, columns);
}

// Moving by one row and one column turns "B$2" into "C$2"; moving A1 up one row gives "#REF!". The
// refs must come from formulaRefSpans() on the same text, because their offsets are used to cut
// it.
std::string moveFormula(std::string_view formula, const std::vector<FormulaRefSpan>& refs, int rows, int columns) {
  return rewriteSpans(formula, refs, [&](FormulaRef& ref) {
    const bool wholeColumns = ref.shape == FormulaRef::Shape::Columns;
    const bool wholeRows = ref.shape == FormulaRef::Shape::Rows;
    bool ok = true;
    // Whole columns carry rows 1 to kMaxRows without "$". Moving those would push one of them off
    // the sheet and turn "A:A" into "#REF!", so only the columns move; whole rows are treated
    // likewise.
    if (!wholeColumns) {
      ok = moveIndex(ref.row1, ref.absRow1, rows, kMaxRows) && ok;
      ok = moveIndex(ref.row2, ref.absRow2, rows, kMaxRows) && ok;
    }
    if (!wholeRows) {
      ok = moveIndex(ref.col1, ref.absCol1, columns, kMaxColumns) && ok;
      ok = moveIndex(ref.col2, ref.absCol2, columns, kMaxColumns) && ok;
    }
    return ok;
  });
}

std::string renameTableReferences(std::string_view formula,
                                  const std::function<std::optional<std::string>(std::string_view)>& rename) {
  // Without a bracket there can be no structured reference, so the cost of tokenizing is saved.
  if (formula.find('[') == std::string_view::npos) return std::string(formula);
  const auto tokens = tokenizeFormulaLoosely(formula);
  std::string out;
  size_t copied = 0;
  // Each token is examined together with its successor, so the loop stops one short of the end; an
  // empty list runs no pass.
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    const FormulaToken& t = tokens[i];
    const FormulaToken& next = tokens[i + 1];
    // A table name is a name with its brackets right after it.
    if (t.kind != FormulaTokenKind::Name || next.kind != FormulaTokenKind::Other || next.begin != t.end ||
        formula[next.begin] != '[')
      continue;
    auto renamed = rename(formula.substr(t.begin, t.end - t.begin));
    if (!renamed) continue;
    out.append(formula.substr(copied, t.begin - copied));
    out += *renamed;
    // Only the name is replaced: "Items[Amount]" renamed to Goods continues from the bracket and
    // gives "Goods[Amount]".
    copied = t.end;
  }
  out.append(formula.substr(copied));
  return out;
}

}  // namespace workbook
