// The formula evaluator and its built-in functions.
#include "workbook/formula_evaluator.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QString>

namespace workbook {

namespace {
using Kind = FormulaValue::Kind;
using Args = std::vector<std::unique_ptr<FormulaNode>>;

FormulaValue Err(FormulaError e) { return FormulaValue::error(e); }

// Only the ASCII letters a to z change, whatever the locale, and the bytes of UTF-8 characters
// pass through untouched. Function names are matched on this form, so "sum" and "Sum" both find
// SUM.
std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

bool IsAscii(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Pure ASCII pairs take the cheap byte comparison. As soon as one side holds other characters,
// both go through QString, because folding case byte by byte would not match "É" with "é". The
// result is cut to -1, 0 or 1.
int CompareTextNoCase(const std::string& a, const std::string& b) {
  if (IsAscii(a) && IsAscii(b)) {
    int r = strcasecmp(a.c_str(), b.c_str());
    return r < 0 ? -1 : r > 0 ? 1 : 0;
  }
  int r = QString::compare(QString::fromUtf8(a), QString::fromUtf8(b), Qt::CaseInsensitive);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Ranks logicals last. Errors and empty values do not get this far: binary() returns errors before
// comparing, and Compare replaces empty values first.
int TypeRank(Kind k) { return k == Kind::Number ? 0 : k == Kind::Text ? 1 : 2; }

// Spreadsheet ordering: numbers < texts < logicals; an empty value takes the other side's type.
int Compare(FormulaValue a, FormulaValue b) {
  if (a.isEmpty() && b.isEmpty()) return 0;
  auto blankLike = [](const FormulaValue& other) {
    if (other.isText()) return FormulaValue::text("");
    if (other.isBool()) return FormulaValue::boolean(false);
    return FormulaValue::number(0);
  };
  if (a.isEmpty()) a = blankLike(b);
  if (b.isEmpty()) b = blankLike(a);
  // Different kinds are ordered by rank alone and never converted, so 1="1" is false and any
  // number is less than any text.
  if (a.kind() != b.kind()) return TypeRank(a.kind()) < TypeRank(b.kind()) ? -1 : 1;
  if (a.isText()) return CompareTextNoCase(a.textValue(), b.textValue());
  double x = a.numberValue(), y = b.numberValue();
  return x < y ? -1 : x > y ? 1 : 0;
}

// Rounds half away from zero after cutting binary noise at 15 significant digits,
// so that ROUND(2.675, 2) is 2.68 as users expect.
double RoundDigits(double value, int digits) {
  // The power is taken of the absolute digit count, and negative counts divide by it, because a
  // factor such as 0.01 has no exact binary form. ROUND(1250, -2) gives 12.5, then 13, then 1300.
  double scale = std::pow(10.0, std::abs(digits));
  double scaled = digits >= 0 ? value * scale : value / scale;
  char buf[64];
  // 2.675 * 100 is 267.49999999999997 in binary, which would round down to 267. Written with 15
  // significant digits it reads 267.5, which rounds to 268 and gives 2.68.
  const auto cut = std::to_chars(buf, buf + sizeof buf, scaled, std::chars_format::general, 15);
  if (cut.ec == std::errc()) std::from_chars(buf, cut.ptr, scaled);
  scaled = std::round(scaled);
  return digits >= 0 ? scaled / scale : scaled * scale;
}

// Walks the syntax tree recursively and returns one scalar per node. Cells, names and functions
// that are not built in come from the context. Formula errors travel as ordinary values, so each
// operation tests its operands and passes an error on. Ranges have no scalar value: only the
// aggregates and AND/OR accept them, by asking refOf() for the reference before anything calls
// eval() on the argument.
class Evaluator {
 public:
  explicit Evaluator(FormulaContext& ctx) : ctx_(ctx) {}

  FormulaValue eval(const FormulaNode& n) {
    switch (n.kind) {
      case FormulaNode::Kind::Literal: return n.value;
      case FormulaNode::Kind::Missing: return {};
      case FormulaNode::Kind::Reference: return scalarOf(n.ref);
      case FormulaNode::Kind::Name: {
        auto target = ctx_.resolveName(n.text);
        if (!target) return Err(FormulaError::Name);
        // A value wins over a reference when the target has both; a target with neither gives a
        // default FormulaValue.
        if (target->value) return *target->value;
        if (target->ref) return scalarOf(*target->ref);
        return {};
      }
      case FormulaNode::Kind::Unary: {
        FormulaValue v = formulaValueToNumber(eval(*n.children[0]));
        // Plus returns the converted operand, not the original one, so it forces a number just as
        // minus does.
        if (v.isError() || n.text == "+") return v;
        return FormulaValue::number(-v.numberValue());
      }
      case FormulaNode::Kind::Percent: {
        FormulaValue v = formulaValueToNumber(eval(*n.children[0]));
        if (v.isError()) return v;
        return FormulaValue::number(v.numberValue() / 100);
      }
      case FormulaNode::Kind::Binary: return binary(n);
      case FormulaNode::Kind::Call: return call(n);
    }
    return Err(FormulaError::Value);
  }

 private:
  FormulaValue scalarOf(const FormulaRef& ref) {
    // The test looks at coordinates and not at the shape, so A1:A1 passes as a cell while A1:A2
    // gives #VALUE!.
    if (!ref.isSingleCell()) return Err(FormulaError::Value);
    return ctx_.cellValue(ref);
  }

  // Tells the aggregates whether an argument is to be walked as cells. A name that stands for a
  // plain value gives none here and is then evaluated like any direct argument.
  std::optional<FormulaRef> refOf(const FormulaNode& n) {
    if (n.kind == FormulaNode::Kind::Reference) return n.ref;
    if (n.kind == FormulaNode::Kind::Name) {
      auto target = ctx_.resolveName(n.text);
      if (target && target->ref) return target->ref;
    }
    return std::nullopt;
  }

  FormulaValue binary(const FormulaNode& n) {
    // Both sides are evaluated before the operator is looked at, and the left one is checked
    // first, so its error is the one reported when both fail.
    FormulaValue a = eval(*n.children[0]);
    FormulaValue b = eval(*n.children[1]);
    const std::string& op = n.text;
    if (op == "&") {
      if (a.isError()) return a;
      if (b.isError()) return b;
      char sep = ctx_.decimalSeparator();
      return FormulaValue::text(formulaValueToText(a, sep) + formulaValueToText(b, sep));
    }
    if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
      if (a.isError()) return a;
      if (b.isError()) return b;
      int c = Compare(a, b);
      bool r = op == "=" ? c == 0 : op == "<>" ? c != 0 : op == "<" ? c < 0 : op == ">" ? c > 0 : op == "<=" ? c <= 0 : c >= 0;
      return FormulaValue::boolean(r);
    }
    FormulaValue x = formulaValueToNumber(a);
    if (x.isError()) return x;
    FormulaValue y = formulaValueToNumber(b);
    if (y.isError()) return y;
    double p = x.numberValue(), q = y.numberValue();
    if (op == "+") return FormulaValue::number(p + q);
    if (op == "-") return FormulaValue::number(p - q);
    if (op == "*") return FormulaValue::number(p * q);
    if (op == "/") return q == 0 ? Err(FormulaError::Div0) : FormulaValue::number(p / q);
    if (op == "^") {
      // std::pow(0, 0) returns 1, so the #NUM! result needs its own test.
      if (p == 0 && q == 0) return Err(FormulaError::Num);
      return FormulaValue::number(std::pow(p, q));
    }
    return Err(FormulaError::Value);
  }

  // Walks the arguments of an aggregate: range cells give their values as they are
  // (the caller skips texts), direct arguments their converted values.
  template <typename Fn>
  std::optional<FormulaValue> forEachArg(const Args& args, bool convertDirect, Fn fn) {
    // The outcome of the walk: none when every argument was handed to fn, otherwise the error that
    // becomes the result of the whole function.
    std::optional<FormulaValue> failure;
    for (const auto& a : args) {
      if (auto ref = refOf(*a)) {
        bool ok = ctx_.forEachInRange(*ref, [&](const FormulaValue& v) {
          // The context's walk has no way to stop early, so after the first error the remaining
          // cells are passed over here.
          if (failure) return;
          if (v.isError()) {
            failure = v;
            return;
          }
          fn(v, true);
        });
        if (!ok) return Err(FormulaError::Ref);
      } else {
        // An omitted argument is skipped, not counted as zero: AVERAGE(2,,4) is 6 / 2 = 3.
        if (a->kind == FormulaNode::Kind::Missing) continue;
        FormulaValue v = eval(*a);
        if (v.isError()) return v;
        if (convertDirect) {
          v = formulaValueToNumber(v);
          if (v.isError()) return v;
        }
        fn(v, false);
      }
      if (failure) return failure;
    }
    return std::nullopt;
  }

  // The special forms come first and receive unevaluated nodes, because they must choose what to
  // evaluate or need to see ranges. A name added here must also be added to kBuiltins, in
  // capitals.
  FormulaValue call(const FormulaNode& n) {
    std::string name = Upper(n.text);
    const Args& args = n.children;
    if (name == "IF") {
      if (args.empty() || args.size() > 3) return Err(FormulaError::Value);
      FormulaValue c = formulaValueToBool(eval(*args[0]));
      if (c.isError()) return c;
      // Only the chosen branch is evaluated, so IF(A1=0,0,1/A1) never divides by zero. Without a
      // branch to return, the condition itself is the answer: TRUE or FALSE.
      if (c.boolValue()) return args.size() > 1 ? orZero(*args[1]) : FormulaValue::boolean(true);
      return args.size() > 2 ? orZero(*args[2]) : FormulaValue::boolean(false);
    }
    if (name == "IFERROR") {
      if (args.size() != 2) return Err(FormulaError::Value);
      FormulaValue v = eval(*args[0]);
      // The fallback is evaluated only when the first argument fails; otherwise the value already
      // computed is returned.
      return v.isError() ? orZero(*args[1]) : v;
    }
    if (name == "NOT") {
      if (args.size() != 1) return Err(FormulaError::Value);
      FormulaValue v = formulaValueToBool(eval(*args[0]));
      return v.isError() ? v : FormulaValue::boolean(!v.boolValue());
    }
    if (name == "ROUND") {
      if (args.size() != 2) return Err(FormulaError::Value);
      FormulaValue v = formulaValueToNumber(eval(*args[0]));
      if (v.isError()) return v;
      FormulaValue d = formulaValueToNumber(eval(*args[1]));
      if (d.isError()) return d;
      // The digit count is cut towards zero, so 2.9 means 2 digits.
      return FormulaValue::number(RoundDigits(v.numberValue(), static_cast<int>(std::trunc(d.numberValue()))));
    }
    if (name == "SUM" || name == "AVERAGE" || name == "MIN" || name == "MAX" || name == "COUNT")
      return aggregate(name, args);
    if (name == "AND" || name == "OR") return logical(name == "AND", args);
    std::vector<FormulaValue> values;
    values.reserve(args.size());
    // Arguments reach the context as scalars. An error is passed along as a value instead of
    // ending the call, and a range of several cells arrives as #VALUE!.
    for (const auto& a : args) values.push_back(eval(*a));
    // The context gets the name as the formula wrote it, not the upper-case copy.
    if (auto r = ctx_.callFunction(n.text, values)) return *r;
    return Err(FormulaError::Name);
  }

  FormulaValue orZero(const FormulaNode& n) {
    // A missing branch (IF(x,,1)) gives 0 like in spreadsheets.
    if (n.kind == FormulaNode::Kind::Missing) return FormulaValue::number(0);
    return eval(n);
  }

  FormulaValue aggregate(const std::string& name, const Args& args) {
    if (args.empty()) return Err(FormulaError::Value);
    double sum = 0, best = 0;
    long count = 0;
    bool isCount = name == "COUNT";
    if (isCount) {
      // COUNT ignores errors and texts instead of failing on them.
      for (const auto& a : args) {
        if (auto ref = refOf(*a)) {
          ctx_.forEachInRange(*ref, [&](const FormulaValue& v) { count += v.isNumber() ? 1 : 0; });
        } else if (a->kind != FormulaNode::Kind::Missing) {
          // Direct arguments are converted before the test, while range cells count only if they
          // already hold numbers.
          FormulaValue v = formulaValueToNumber(eval(*a));
          count += v.isNumber() ? 1 : 0;
        }
      }
      return FormulaValue::number(static_cast<double>(count));
    }
    auto failure = forEachArg(args, true, [&](const FormulaValue& v, bool fromRange) {
      // Texts and logicals in cells are ignored. Direct arguments were already converted by
      // forEachArg, so they are numbers here.
      if (fromRange && !v.isNumber()) return;
      double x = v.numberValue();
      // The first number seeds the result; starting from 0 would make MIN(5, 3) return 0 instead
      // of 3.
      if (count == 0) best = x;
      if (name == "MIN") best = std::min(best, x);
      if (name == "MAX") best = std::max(best, x);
      sum += x;
      ++count;
    });
    if (failure) return *failure;
    if (name == "SUM") return FormulaValue::number(sum);
    if (name == "AVERAGE") return count == 0 ? Err(FormulaError::Div0) : FormulaValue::number(sum / count);
    // MIN and MAX over no numbers give 0, whereas AVERAGE has nothing to divide by and gives
    // #DIV/0!.
    return FormulaValue::number(count == 0 ? 0 : best);
  }

  FormulaValue logical(bool isAnd, const Args& args) {
    if (args.empty()) return Err(FormulaError::Value);
    // Starts from the neutral value, TRUE for AND and FALSE for OR. All arguments are still
    // visited after the outcome is settled, so that a later error is noticed.
    bool result = isAnd;
    bool any = false;
    std::optional<FormulaValue> bad;
    auto failure = forEachArg(args, false, [&](const FormulaValue& v, bool fromRange) {
      if (fromRange && v.isText()) return;
      FormulaValue b = formulaValueToBool(v);
      if (b.isError()) {
        // The first failed conversion is remembered while the walk goes on. An error value found
        // later in the arguments takes precedence over it.
        if (!bad) bad = b;
        return;
      }
      any = true;
      result = isAnd ? (result && b.boolValue()) : (result || b.boolValue());
    });
    if (failure) return *failure;
    if (bad) return *bad;
    // With nothing but texts or empty cells there is no logical value to combine, so the neutral
    // start value must not leak out as an answer.
    if (!any) return Err(FormulaError::Value);
    return FormulaValue::boolean(result);
  }

  FormulaContext& ctx_;
};

// Must list the same names as Evaluator::call(), in capitals, since the lookup compares them with
// an upper-cased name.
const char* const kBuiltins[] = {"IF", "IFERROR", "NOT", "ROUND", "SUM", "AVERAGE", "MIN", "MAX", "COUNT", "AND", "OR"};
}  // namespace

FormulaValue evaluateFormula(const FormulaNode& root, FormulaContext& context) {
  return Evaluator(context).eval(root);
}

bool isBuiltinFormulaFunction(std::string_view name) {
  std::string u = Upper(name);
  for (const char* b : kBuiltins)
    if (u == b) return true;
  return false;
}

}  // namespace workbook
