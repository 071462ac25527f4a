// Formula tokenizer: literals, references, names, operators.
#include "workbook/formula_tokenizer.h"

#include <charconv>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "foundation/char_classes.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"

namespace workbook {

namespace {
// Turns formula text into a flat token list in one left-to-right pass. run() skips blanks and
// hands over to next(), which picks a reader by the first character; the reader moves pos_ past
// what it consumed and push() records the token with its byte span. Text that fits no reader goes
// through fail(), which throws in Strict mode, while in Loose mode it adds an Other token and lets
// the scan go on. References are tried before numbers and names, and only for cell formulas.
bool IsHigh(char c) { return static_cast<unsigned char>(c) >= 0x80; }
bool IsNameStart(char c) { return IsAsciiLetter(c) || c == '_' || c == '\\' || IsHigh(c); }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c) || c == '.'; }
// Wide enough to take in a sheet name, the '!' and a range in one run; longestRef then decides how
// much of that run is a reference.
bool IsRefChar(char c) { return IsNameChar(c) || c == '$' || c == ':' || c == '!'; }

[[noreturn]] void Fail(std::string_view text, size_t pos, const char* what) {
  // pos is a zero-based byte offset, while the message counts from 1.
  throw ETolvaException(TError::Err_invalid_value,
                        {std::string("Formula error: ") + what + " at position " + std::to_string(pos + 1) +
                         " in \"" + std::string(text) + "\""});
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

class Tokenizer {
 public:
  enum class Mode { Strict, Loose };

  Tokenizer(std::string_view text, FormulaSyntax syntax, Mode mode) : s_(text), syntax_(syntax), mode_(mode) {}

  std::vector<FormulaToken> run() {
    // Only a '=' in the very first byte is skipped; after a leading blank it comes out as an
    // Operator token.
    if (!s_.empty() && s_.front() == '=') pos_ = 1;
    while (true) {
      while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t'))
        ++pos_;
      if (pos_ >= s_.size()) break;
      // next() has to consume at least one byte on every path, or this loop would not end.
      next();
    }
    FormulaToken end;
    end.begin = end.end = s_.size();
    out_.push_back(end);
    // The list is moved out, so a Tokenizer serves for a single run.
    return std::move(out_);
  }

 private:
  // The span ends at pos_, so a reader must advance pos_ before it calls this.
  void push(FormulaToken t, size_t begin) {
    t.begin = begin;
    t.end = pos_;
    out_.push_back(std::move(t));
  }

  // Strict: the text cannot be split. Loose: the text from begin to end is passed over.
  void fail(size_t begin, size_t end, const char* what) {
    if (mode_ == Mode::Strict) Fail(s_, begin, what);
    // At least one byte is passed over whatever end the caller gives, which keeps the loose scan
    // moving.
    pos_ = std::max(end, begin + 1);
    FormulaToken t;
    t.kind = FormulaTokenKind::Other;
    push(std::move(t), begin);
  }

  // The end of a run of reference characters from `from`. A reference holds at most one '!'
  // and one ':', so the run stops before a second of either: every later try starts over,
  // and a long "A1:A1:A1..." must not be scanned again to its end at each step.
  size_t refRunEnd(size_t from, bool (*isRefChar)(char)) const {
    size_t p = from;
    int bangs = 0, colons = 0;
    for (; p < s_.size() && isRefChar(s_[p]); ++p) {
      if (s_[p] == '!' && ++bangs == 2) break;
      if (s_[p] == ':' && ++colons == 2) break;
    }
    return p;
  }

  // Only looks ahead and leaves pos_ alone. Spaces before the parenthesis are accepted, so "SUM ("
  // is still a function.
  bool followedByParen() const {
    size_t p = pos_;
    while (p < s_.size() && s_[p] == ' ') ++p;
    return p < s_.size() && s_[p] == '(';
  }

  void next() {
    size_t begin = pos_;
    char c = s_[pos_];
    FormulaToken t;
    if (c == '"') return readText(begin);
    if (c == '#') return readError(begin);
    if (c == '\'' && syntax_ == FormulaSyntax::CellFormula) return readQuotedRef(begin);
    if (IsDigit(c) || (c == '.' && pos_ + 1 < s_.size() && IsDigit(s_[pos_ + 1]))) {
      // Row ranges come before numbers because "3:5" read as a number would give 3 and leave a
      // colon that has no token kind.
      if (syntax_ == FormulaSyntax::CellFormula && tryRowRange(begin)) return;
      return readNumber(begin);
    }
    if (IsNameStart(c) || (c == '$' && syntax_ == FormulaSyntax::CellFormula)) return readWord(begin);
    if (c == '[' && mode_ == Mode::Loose) return skipBrackets(begin);
    if (c == '<' || c == '>') {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '=' || (c == '<' && s_[pos_] == '>'))) ++pos_;
      t.kind = FormulaTokenKind::Operator;
      t.text = std::string(s_.substr(begin, pos_ - begin));
      return push(std::move(t), begin);
    }
    ++pos_;
    switch (c) {
      case '+': case '-': case '*': case '/': case '^': case '&': case '=': case '%':
        t.kind = FormulaTokenKind::Operator;
        t.text = std::string(1, c);
        return push(std::move(t), begin);
      case '(': t.kind = FormulaTokenKind::LeftParen; return push(std::move(t), begin);
      case ')': t.kind = FormulaTokenKind::RightParen; return push(std::move(t), begin);
      case ',': t.kind = FormulaTokenKind::Comma; return push(std::move(t), begin);
      default: return fail(begin, pos_, "unexpected character");
    }
  }

  // "[...]" with nested brackets: structured references and external workbook numbers.
  void skipBrackets(size_t begin) {
    int depth = 0;
    size_t p = begin;
    for (; p < s_.size(); ++p) {
      if (s_[p] == '[') ++depth;
      // The run starts at '[', so depth is at least 1 before a ']' is met. In "[a[b]]" the first
      // ']' takes it from 2 to 1 and the second to 0. Without a match p reaches the end of the
      // text, and the clamp below keeps the span inside it.
      if (s_[p] == ']' && --depth == 0) break;
    }
    fail(begin, std::min(p + 1, s_.size()), "unexpected character");
  }

  void readText(size_t begin) {
    FormulaToken t;
    t.kind = FormulaTokenKind::Text;
    ++pos_;
    while (true) {
      if (pos_ >= s_.size()) return fail(begin, s_.size(), "unterminated text");
      char c = s_[pos_++];
      if (c == '"') {
        // A doubled quote is one quote of the content: "a""b" decodes to a"b, while the token's
        // span still covers the outer quotes.
        if (pos_ < s_.size() && s_[pos_] == '"') {
          t.text += '"';
          ++pos_;
          continue;
        }
        break;
      }
      t.text += c;
    }
    push(std::move(t), begin);
  }

  void readError(size_t begin) {
    static const char* kErrors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
    for (const char* e : kErrors) {
      std::string_view ev(e);
      if (s_.size() - pos_ >= ev.size() && EqualsNoCase(s_.substr(pos_, ev.size()), ev)) {
        FormulaToken t;
        t.kind = FormulaTokenKind::Error;
        // The dereference relies on every spelling in kErrors also being in the table behind
        // formulaErrorFromText; an entry added only here would dereference an empty optional.
        t.error = *formulaErrorFromText(ev);
        pos_ += ev.size();
        return push(std::move(t), begin);
      }
    }
    // Error values of newer programs ("#SPILL!") pass as a whole in the loose scan.
    size_t p = begin + 1;
    while (p < s_.size() && (IsNameChar(s_[p]) || s_[p] == '/')) ++p;
    if (p < s_.size() && (s_[p] == '!' || s_[p] == '?')) ++p;
    fail(begin, p, "unknown error value");
  }

  void readNumber(size_t begin) {
    // The cap on the copy keeps a long formula from being copied to its end for every number in
    // it.
    std::string buf(s_.substr(pos_, std::min<size_t>(s_.size() - pos_, 64)));
    // Read without the C locale; formulas only have decimal numbers (no inf, nan or hex).
    double d = 0;
    auto [end, ec] = std::from_chars(buf.data(), buf.data() + buf.size(), d);
    // A value out of range, such as 1e999, sets ec and ends as "bad number" instead of becoming
    // infinity.
    size_t len = ec == std::errc() ? static_cast<size_t>(end - buf.data()) : 0;
    for (size_t i = 0; i < len; ++i)
      if (!IsDigit(buf[i]) && buf[i] != '.' && buf[i] != 'e' && buf[i] != 'E' && buf[i] != '+' && buf[i] != '-')
        len = i;
    if (len == 0) return fail(begin, pos_ + 1, "bad number");
    std::from_chars(buf.data(), buf.data() + len, d);
    pos_ += len;
    FormulaToken t;
    t.kind = FormulaTokenKind::Number;
    t.number = d;
    push(std::move(t), begin);
  }

  // The longest reference in s_[from, to): the whole text, else the text before one of
  // its colons ("A1:INDEX(...)" begins with the reference A1). Sets pos_ after it.
  std::optional<FormulaRef> longestRef(size_t from, size_t to) {
    // The last '!' separates sheet and cells, so colons are looked for only after it and a colon
    // in the sheet part is no place to cut.
    const size_t bang = s_.substr(from, to - from).rfind('!');
    const size_t refStart = bang == std::string_view::npos ? from : from + bang + 1;
    for (size_t end = to; end > refStart;) {
      if (auto ref = parseFormulaRef(s_.substr(from, end - from))) {
        // pos_ changes only on success; after nullopt the caller still stands at the start of its
        // token.
        pos_ = end;
        return ref;
      }
      const size_t colon = s_.substr(refStart, end - refStart).rfind(':');
      if (colon == std::string_view::npos) break;
      // For "A1:INDEX" the whole text is tried first, then end drops from 8 to 2 and "A1" is
      // tried. The colon is left for next(), which has no token for it: Strict throws, Loose makes
      // it Other and goes on to read INDEX.
      end = refStart + colon;
    }
    return std::nullopt;
  }

  void pushRef(const FormulaRef& ref, size_t begin) {
    FormulaToken t;
    t.kind = FormulaTokenKind::Reference;
    t.ref = ref;
    push(std::move(t), begin);
  }

  // "3:5" (whole rows) starts like a number.
  bool tryRowRange(size_t begin) {
    const size_t p = refRunEnd(pos_, IsRefChar);
    auto ref = parseFormulaRef(s_.substr(pos_, p - pos_));
    // Returning false leaves pos_ untouched, so readNumber can start again at the same digit.
    if (!ref || ref->shape != FormulaRef::Shape::Rows) return false;
    pos_ = p;
    pushRef(*ref, begin);
    return true;
  }

  void readQuotedRef(size_t begin) {
    size_t p = pos_ + 1;
    while (true) {
      if (p >= s_.size()) return fail(begin, s_.size(), "unterminated sheet name");
      if (s_[p] == '\'') {
        // Two apostrophes are one inside the name and do not close it, as in 'It''s'!A1.
        if (p + 1 < s_.size() && s_[p + 1] == '\'') {
          p += 2;
          continue;
        }
        break;
      }
      ++p;
    }
    ++p;
    if (p >= s_.size() || s_[p] != '!') return fail(begin, p, "sheet name without reference");
    ++p;
    // Points just after the '!'. If the reference is bad, the loose scan passes over the sheet
    // name only and reads what follows anew.
    const size_t bang = p;
    p = refRunEnd(p, [](char c) { return IsAsciiLetter(c) || IsDigit(c) || c == '$' || c == ':'; });
    // Starts at the opening quote so that the parser sees the sheet name too. The run after the
    // name holds no '!', so longestRef splits at the right one even if the quoted name contains
    // another.
    auto ref = longestRef(pos_, p);
    if (!ref) return fail(begin, bang, "bad reference");
    pushRef(*ref, begin);
  }

  void readWord(size_t begin) {
    if (syntax_ == FormulaSyntax::CellFormula) {
      const size_t p = refRunEnd(pos_, IsRefChar);
      // A sheet name with a path such as "Sheet1!A1:B2" or a plain "A1".
      if (auto ref = longestRef(pos_, p)) {
        if (!followedByParen()) return pushRef(*ref, begin);
        // A name such as LOG10 has the shape of a cell, but before "(" it is a function; going
        // back to begin lets it be read as a word.
        pos_ = begin;
      }
    }
    // '$' may start a reference but not a name, so the name loop below would consume nothing here.
    if (s_[pos_] == '$') return fail(begin, pos_ + 1, "bad reference");
    while (pos_ < s_.size() && IsNameChar(s_[pos_])) ++pos_;
    FormulaToken t;
    t.text = std::string(s_.substr(begin, pos_ - begin));
    // Tested before the logicals, so "TRUE()" gives a Function token and a bare TRUE a Bool.
    if (followedByParen()) {
      t.kind = FormulaTokenKind::Function;
    } else if (EqualsNoCase(t.text, "TRUE") || EqualsNoCase(t.text, "FALSE")) {
      t.kind = FormulaTokenKind::Bool;
      t.number = EqualsNoCase(t.text, "TRUE") ? 1 : 0;
    } else {
      t.kind = FormulaTokenKind::Name;
    }
    push(std::move(t), begin);
  }

  std::string_view s_;
  FormulaSyntax syntax_;
  Mode mode_;
  size_t pos_ = 0;
  std::vector<FormulaToken> out_;
};
}  // namespace

std::vector<FormulaToken> tokenizeFormula(std::string_view text, FormulaSyntax syntax) {
  return Tokenizer(text, syntax, Tokenizer::Mode::Strict).run();
}

std::vector<FormulaToken> tokenizeFormulaLoosely(std::string_view text) {
  // Loose mode is tied to cell formulas, as its purpose is to find their references.
  return Tokenizer(text, FormulaSyntax::CellFormula, Tokenizer::Mode::Loose).run();
}

}  // namespace workbook
