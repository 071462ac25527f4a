// Formula parsing and evaluation over a table of cases, against a small map of cells.
#include <gtest/gtest.h>

#include <map>

#include "foundation/tolva_exception.h"
#include "workbook/formula_evaluator.h"
#include "workbook/formula_reference.h"
#include "workbook/formula_rewrite.h"
#include "workbook/text_to_value.h"

namespace {
using namespace workbook;
using V = FormulaValue;

// Answers the evaluator from an in-memory table of cells. A reference without a sheet reads
// "Main", and the sheet name "Gone" plays a sheet that does not exist, which the two lookups
// report differently: a single cell yields a Ref error value, a range returns false.
class MapContext : public FormulaContext {
 public:
  // Keyed by sheet, row and column, so the cells of one sheet are visited row by row. Only cells
  // that were set have an entry.
  std::map<std::tuple<std::string, int, int>, V> cells;

  // The parsed reference is used unchecked, so a1 must be a valid address. Only its first corner
  // is stored under, and a sheet written inside a1 is ignored in favour of the sheet argument.
  void set(const std::string& sheet, const std::string& a1, V v) {
    auto r = parseFormulaRef(a1);
    cells[{sheet, r->row1, r->col1}] = std::move(v);
  }
  V cellValue(const FormulaRef& c) override {
    std::string sheet = c.sheet.empty() ? "Main" : c.sheet;
    if (sheet == "Gone") return V::error(FormulaError::Ref);
    auto it = cells.find({sheet, c.row1, c.col1});
    // A cell with no entry is a default-built value, which the table below expects to act as 0 in
    // "=Z99+1" and to equal "" in "=Z99=\"\"".
    return it == cells.end() ? V() : it->second;
  }
  // Walks the stored cells rather than the addresses in the range, so A:A costs no more than A1:A3
  // and blanks never reach fn. True with no calls to fn means an empty range; false means the
  // sheet is missing, which "=SUM(Gone!A1:A2)" expects as a Ref error.
  bool forEachInRange(const FormulaRef& r, const std::function<void(const V&)>& fn) override {
    std::string sheet = r.sheet.empty() ? "Main" : r.sheet;
    if (sheet == "Gone") return false;
    for (const auto& [key, v] : cells) {
      const auto& [s, row, col] = key;
      if (s == sheet && row >= r.row1 && row <= r.row2 && col >= r.col1 && col <= r.col2) fn(v);
    }
    return true;
  }
  // A target fills one of its two parts: a value for Rate, a reference for Prices. Prices names no
  // sheet, so its cells come from "Main". Any other name gives nullopt, expected to surface as a
  // Name error.
  std::optional<FormulaNameTarget> resolveName(std::string_view name) override {
    if (name == "Rate") return FormulaNameTarget{V::number(0.21), std::nullopt};
    if (name == "Prices") return FormulaNameTarget{std::nullopt, parseFormulaRef("A1:A3")};
    return std::nullopt;
  }
};

struct Case {
  const char* formula;
  V expected;
};

V N(double d) { return V::number(d); }
V T(const char* s) { return V::text(s); }
V B(bool b) { return V::boolean(b); }
V E(FormulaError e) { return V::error(e); }

// The mix of kinds matters to the totals: A1:A3 sums to 10 + 20 with the text skipped, while A1:C1
// runs into the error in C1. The two cells of 'Data 2024' add up to 7 + 3 = 10, and its space
// forces the quoted sheet form.
MapContext MakeContext() {
  MapContext ctx;
  ctx.set("Main", "A1", N(10));
  ctx.set("Main", "A2", N(20));
  ctx.set("Main", "A3", T("text"));
  ctx.set("Main", "B1", T("5"));
  ctx.set("Main", "B2", B(true));
  ctx.set("Main", "C1", E(FormulaError::Div0));
  ctx.set("Data 2024", "A1", N(7));
  ctx.set("Data 2024", "B5", N(3));
  ctx.set("Sklad", "A1", N(1));
  return ctx;
}

TEST(Formula, EvaluatesTableOfCases) {
  // Some results differ from common arithmetic: minus binds tighter than ^, so -2^2 is (-2)^2 = 4,
  // and ^ groups from the left, so 2^3^2 is 8^2 = 64. ROUND takes halves away from zero, -2.5 to
  // -3. A text given directly to SUM is an error, though one inside a range is passed over.
  const Case cases[] = {
      {"=1+2*3", N(7)},
      {"=(1+2)*3", N(9)},
      {"=-2^2", N(4)},
      {"=2^3^2", N(64)},
      {"=10/4", N(2.5)},
      {"=1/0", E(FormulaError::Div0)},
      {"=50%", N(0.5)},
      {"=A1+A2", N(30)},
      {"=$A$1*2", N(20)},
      {"=A1+B1", N(15)},            // a text that reads as a number
      {"=A1+A3", E(FormulaError::Value)},
      {"=A1+C1", E(FormulaError::Div0)},
      {"=Z99+1", N(1)},             // empty cell is 0
      {"=\"a\"&\"b\"&1.5", T("ab1.5")},
      {"=\"x\"&B2", T("xTRUE")},
      {"=\"say \"\"hi\"\"\"", T("say \"hi\"")},
      {"=1<2", B(true)},
      {"=\"abc\"=\"ABC\"", B(true)},
      {"=\"b\">\"a\"", B(true)},
      {"=1<\"a\"", B(true)},        // numbers sort before texts
      {"=Z99=0", B(true)},
      {"=Z99=\"\"", B(true)},
      {"=2<>2", B(false)},
      {"=SUM(A1:A3)", N(30)},       // texts in ranges are skipped
      {"=SUM(A1,A2,5)", N(35)},
      {"=SUM(A1:C1)", E(FormulaError::Div0)},
      {"=SUM(1,\"x\")", E(FormulaError::Value)},
      {"=SUM(A:A)", N(30)},
      {"=SUM('Data 2024'!A1:B5)", N(10)},
      {"='Data 2024'!B5*2", N(6)},
      {"=Sklad!A1", N(1)},
      {"=SUM(Gone!A1:A2)", E(FormulaError::Ref)},
      {"=Gone!A1", E(FormulaError::Ref)},
      {"=IF(A1>5,\"big\",\"small\")", T("big")},
      {"=IF(A1>50,\"big\")", B(false)},
      {"=IF(A1>5,,1)", N(0)},
      {"=IF(A3,1,2)", E(FormulaError::Value)},
      {"=IF(TRUE,1,1/0)", N(1)},    // the other branch is not evaluated
      {"=ROUND(2.675,2)", N(2.68)},
      {"=ROUND(-2.5,0)", N(-3)},
      {"=ROUND(1234.5,-2)", N(1200)},
      {"=ROUND(\"x\",1)", E(FormulaError::Value)},
      {"=MIN(A1:A3,3)", N(3)},
      {"=MAX(A1:A3)", N(20)},
      {"=MAX(Z1:Z9)", N(0)},
      {"=COUNT(A1:C1)", N(1)},   // the text "5" and the error are not counted
      {"=COUNT(1,\"2\",\"x\")", N(2)},
      {"=AVERAGE(A1:A2)", N(15)},
      {"=AVERAGE(Z1:Z2)", E(FormulaError::Div0)},
      {"=AND(A1>5,B2)", B(true)},
      {"=AND(A1>50,B2)", B(false)},
      {"=OR(A1>50,FALSE)", B(false)},
      {"=OR(A1:A3)", B(true)},
      {"=AND(Z1:Z3)", E(FormulaError::Value)},
      {"=NOT(A1>5)", B(false)},
      {"=IFERROR(1/0,\"none\")", T("none")},
      {"=IFERROR(A1,0)", N(10)},
      {"=NOSUCHFUNC(1)", E(FormulaError::Name)},
      {"=unknownName+1", E(FormulaError::Name)},
      {"=Rate*100", N(21)},
      {"=SUM(Prices)", N(30)},
      {"=#N/A", E(FormulaError::NA)},
      {"=A1:A2", E(FormulaError::Value)},
      {"=sum(a1:a2)", N(30)},
  };
  MapContext ctx = MakeContext();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    auto ast = parseFormula(c.formula, FormulaSyntax::CellFormula);
    V got = evaluateFormula(*ast, ctx);
    // The tolerance applies only when both sides are numbers. A result of another kind falls
    // through to the exact comparison, so an error in place of a number still fails and is
    // described.
    if (c.expected.isNumber() && got.isNumber()) {
      EXPECT_NEAR(got.numberValue(), c.expected.numberValue(), 1e-9);
    } else {
      EXPECT_EQ(got, c.expected) << describeFormulaValue(got);
    }
  }
}

// These must fail while parsing, before any evaluation: missing operands, unclosed brackets or
// quotes, two operands with no operator, and leftover text after a complete formula, as in "=A1)".
TEST(Formula, RejectsBrokenSyntax) {
  for (const char* text : {"=", "=1+", "=(1", "=SUM(1", "=\"open", "=1 2", "=#BAD!", "=A1)", "=@"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(parseFormula(text, FormulaSyntax::CellFormula), ETolvaException);
  }
}

// The brackets balance, so the input is not merely unclosed. A parser that recursed once per
// bracket without a limit could exhaust the stack and end the whole test run instead of throwing.
TEST(Formula, DeepNestingIsAnErrorNotACrash) {
  std::string deep(5000, '(');
  deep += "1";
  deep += std::string(5000, ')');
  EXPECT_THROW(parseFormula(deep, FormulaSyntax::CellFormula), ETolvaException);
}

TEST(Formula, TemplateExpressionsTreatIdentifiersAsNames) {
  auto ast = parseFormula("record.c0 & A1", FormulaSyntax::TemplateExpression);
  // Asserted rather than expected, because the lines below index into the children.
  ASSERT_EQ(ast->kind, FormulaNode::Kind::Binary);
  EXPECT_EQ(ast->children[0]->kind, FormulaNode::Kind::Name);
  EXPECT_EQ(ast->children[0]->text, "record.c0");
  EXPECT_EQ(ast->children[1]->kind, FormulaNode::Kind::Name);
}

TEST(FormulaRef, ParsesAndWritesReferenceForms) {
  // Each pair is parsed and written back. Corners come out in order, C9:A1 as A1:C9, and the $
  // marks and doubled quotes survive. XFD1048576 is the last cell of the grid; the bad list below
  // steps just past it in each direction.
  const std::pair<const char*, const char*> cases[] = {
      {"B3", "B3"},
      {"$B$3", "$B$3"},
      {"C9:A1", "A1:C9"},
      {"A:C", "A:C"},
      {"$3:5", "$3:5"},
      {"'My sheet'!A1", "'My sheet'!A1"},
      {"'It''s'!$A1:B$2", "'It''s'!$A1:B$2"},
      {"Sheet1!XFD1048576", "Sheet1!XFD1048576"},
  };
  for (const auto& [in, out] : cases) {
    auto ref = parseFormulaRef(in);
    ASSERT_TRUE(ref) << in;
    EXPECT_EQ(formatFormulaRef(*ref), out);
  }
  for (const char* bad : {"A0", "XFE1", "A1048577", "1A", "A1:", "!A1", "A", "My sheet!A1"})
    EXPECT_FALSE(parseFormulaRef(bad)) << bad;
  // Unquoted, AB12 would read as a cell address, so it needs quotes; letters outside ASCII alone
  // do not call for them.
  EXPECT_EQ(quoteSheetName("AB12"), "'AB12'");
  EXPECT_EQ(quoteSheetName("Přehled"), "Přehled");
}

TEST(TextToValue, ConvertsCzechNumbersAndDatesOnly) {
  // An empty number means the text must not convert; isDate is then not looked at.
  struct C {
    const char* text;
    std::optional<double> number;
    bool isDate;
  };
  // Dates are read day first, so 5.3.2020 is 5 March, serial 43895. The no-break space literal is
  // split in two because the hex escape would otherwise swallow the digits 234.
  const C cases[] = {
      {"1 234,5", 1234.5, false},
      {"1\xC2\xA0" "234", 1234, false},
      {"-0,25", -0.25, false},
      {"42", 42, false},
      {"0", 0, false},
      {" 12 ", 12, false},
      {"5.3.2020", 43895, true},
      {"5. 3. 2020", 43895, true},
      {"2020-03-05", 43895, true},
      {"1.2", std::nullopt, false},
      {"2.5.1", std::nullopt, false},
      {"31.2.2020", std::nullopt, false},
      {"007", std::nullopt, false},
      {"64-17-5", std::nullopt, false},
      {"1234 567", std::nullopt, false},
      {"1,", std::nullopt, false},
      {"8594001234567", std::nullopt, false},
      {"H300", std::nullopt, false},
      {"", std::nullopt, false},
      {"1.5", std::nullopt, false},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = convertTextToValue(c.text);
    // Checked first, so that past the continue both optionals hold a value and can be
    // dereferenced.
    ASSERT_EQ(v.has_value(), c.number.has_value());
    if (!v) continue;
    EXPECT_DOUBLE_EQ(v->number, *c.number);
    EXPECT_EQ(v->isDate, c.isDate);
  }
}
}  // namespace

// Each case gives the formula, the shift in rows and columns, and the expected text. LOG10 before
// a bracket is a function, not a cell, so it stays while its argument moves. In $F:G moved one
// column only the G shifts, giving $F:H. Names in table brackets stay too, even one spelled A1,
// and a lowercase a1 comes back in capitals.
TEST(FormulaRewrite, MovedFormulasShiftRelativeReferencesOnly) {
  struct Case {
    const char* formula;
    int rows, columns;
    const char* moved;
  } cases[] = {
      {"A2*2+$A$1+LOG10(A2)", 1, 0, "A3*2+$A$1+LOG10(A3)"},
      {"SUM(F:G)", 0, 1, "SUM(G:H)"},                      // whole columns follow the column
      {"SUM(F:G)+SUM($F:G)", 5, 1, "SUM(G:H)+SUM($F:H)"},  // ... and not the row
      {"SUM(2:3)", 1, 3, "SUM(3:4)"},
      {"Sheet2!B1:B$4+'My sheet'!C1", 2, 0, "Sheet2!B3:B$4+'My sheet'!C3"},
      {"A1:INDEX(B:B,2)", 1, 1, "B2:INDEX(C:C,2)"},
      {"\"A1\"&A1&TRUE", 1, 0, "\"A1\"&A2&TRUE"},            // text literals stay
      {"ŽA1+A1", 1, 0, "ŽA1+A2"},                          // a name with letters of other scripts
      {"SUM({1,2;3,4})+Table1[[#This Row],[A1]]+A1", 1, 0, "SUM({1,2;3,4})+Table1[[#This Row],[A1]]+A2"},
      {"IFERROR(A1,#SPILL!)+_xlfn.CONCAT(a1)", 0, 1, "IFERROR(B1,#SPILL!)+_xlfn.CONCAT(B1)"},
      {"A1048576+B2", 1, 0, "#REF!+B3"},                   // moved off the sheet
      {"A1+\"open", 1, 0, "A2+\"open"},                     // broken text is passed over
      {"A1:B2:C3+'S'!A1:B2:C3", 1, 0, "A2:B3:C4+'S'!A2:B3:C4"},  // ranges chained by ':'
  };
  for (const auto& c : cases) EXPECT_EQ(moveFormula(c.formula, c.rows, c.columns), c.moved) << c.formula;
}
