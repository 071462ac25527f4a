// Finding and parsing the tags of a cell text.
#include "workbook/template_tag.h"

#include <charconv>
#include <cstdlib>

#include "foundation/tolva_exception.h"
#include "foundation/text_conversion.h"

namespace workbook {

namespace {
// Cuts the tags out of a cell text and parses each one. A body is first tried as a directive,
// compared in lower case without blanks; otherwise it is read as a format call or as an expression
// with an optional default. One scanner serves both public parsers: the directives-only mode steps
// over expressions and stops quietly at an unclosed tag, where the full mode throws. The offsets
// in the results refer to the original text.
std::string Normalized(std::string_view s) {
  // Lower case and without blanks, so that "<#Row Height(Autofit)>" and
  // "<#row height( autofit )>" are the same directive.
  std::string r;
  for (char c : s) {
    if (c == ' ' || c == '\t') continue;
    r += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  return r;
}

// The first stop character from begin outside quotes and at a parenthesis
// depth the caller accepts; npos when there is none.
template <class DepthAccepted>
size_t FindOutsideQuotes(std::string_view s, size_t begin, char stop, DepthAccepted accepted) {
  int depth = 0;
  // A doubled quote inside a text closes and reopens it, so the state stays right.
  bool quoted = false;
  for (size_t i = begin; i < s.size(); ++i) {
    char c = s[i];
    if (quoted) {
      if (c == '"') quoted = false;
      continue;
    }
    if (c == '"') quoted = true;
    else if (c == '(') ++depth;
    else if (c == ')') --depth;
    else if (c == stop && accepted(depth)) return i;
  }
  return std::string_view::npos;
}

// The end of a tag that starts at begin ("<#"): the ">" outside quotes and parentheses.
std::optional<size_t> TagEnd(std::string_view s, size_t begin) {
  // A > inside parentheses, as in IF(a>1,2,3), does not end the tag. Accepting a negative depth
  // lets a tag with a stray ) still end at its own >.
  const size_t end = FindOutsideQuotes(s, begin + 2, '>', [](int depth) { return depth <= 0; });
  if (end == std::string_view::npos) return std::nullopt;
  return end;
}

// Splits "expr;default" at the first ";" outside quotes and parentheses.
size_t DefaultSplit(std::string_view s) {
  // In f(a;b);none the split falls before none.
  return FindOutsideQuotes(s, 0, ';', [](int depth) { return depth == 0; });
}

[[noreturn]] void Fail(std::string_view tag, const std::string& why) {
  throw ETolvaException(TError::Err_Template, {"Template tag <#" + std::string(tag) + ">: " + why});
}

std::optional<TemplateTag> Directive(std::string_view body) {
  std::string n = Normalized(body);
  TemplateTag tag;
  if (n == "rowheight(autofit)") {
    tag.kind = TemplateTag::Kind::RowAutofit;
    return tag;
  }
  if (n == "sheetpos") {
    tag.kind = TemplateTag::Kind::SheetPos;
    return tag;
  }
  const std::string widthPrefix = "columnwidth(";
  if (n.rfind(widthPrefix, 0) == 0 && n.back() == ')') {
    std::string number = n.substr(widthPrefix.size(), n.size() - widthPrefix.size() - 1);
    double w = -1;
    const auto r = std::from_chars(number.data(), number.data() + number.size(), w);
    // For columnwidth(12.5) the number is 12.5. Leftover characters or a value outside 0 to 255
    // throw, in directives-only mode too.
    if (number.empty() || r.ec != std::errc() || r.ptr != number.data() + number.size() || w < 0 || w > 255)
      Fail(body, "bad column width");
    tag.kind = TemplateTag::Kind::ColumnWidth;
    tag.width = w;
    return tag;
  }
  return std::nullopt;
}

std::vector<TemplateTag> Parse(std::string_view text, bool directivesOnly) {
  std::vector<TemplateTag> tags;
  size_t pos = 0;
  while ((pos = text.find("<#", pos)) != std::string_view::npos) {
    auto end = TagEnd(text, pos);
    if (!end) {
      // The tags found so far are kept, and the rest stays text.
      if (directivesOnly) break;
      Fail(text.substr(pos + 2), "missing >");
    }
    std::string_view body = text.substr(pos + 2, *end - pos - 2);
    std::optional<TemplateTag> tag = Directive(body);
    if (!tag && !directivesOnly) {
      tag.emplace();
      std::string n = Normalized(body);
      try {
        if (n.rfind("format(", 0) == 0 && n.back() == ')') {
          // The positions come from body, not from n, because the expression must keep its case
          // and blanks.
          auto open = body.find('(');
          auto close = body.rfind(')');
          tag->kind = TemplateTag::Kind::Format;
          tag->expression = parseFormula(body.substr(open + 1, close - open - 1), FormulaSyntax::TemplateExpression);
          if (tag->expression->kind != FormulaNode::Kind::Call) Fail(body, "a format is called as name(arguments)");
        } else {
          size_t split = DefaultSplit(body);
          std::string_view expr = body.substr(0, split);
          // <#name;> gives an empty default, which is not the same as none.
          if (split != std::string_view::npos) tag->defaultText = std::string(body.substr(split + 1));
          tag->expression = parseFormula(expr, FormulaSyntax::TemplateExpression);
        }
      } catch (const ETolvaException& e) {
        // Fail() above throws inside this try; its message already names the tag and must not be
        // wrapped twice.
        if (e.Code() == static_cast<int>(TError::Err_Template)) throw;
        Fail(body, e.what());
      }
    }
    if (tag) {
      tag->begin = pos;
      tag->end = *end + 1;
      tags.push_back(std::move(*tag));
    }
    // The search goes on after the tag, so a <# inside a tag starts no tag of its own.
    pos = *end + 1;
  }
  return tags;
}
}  // namespace

// This does not look for the closing >, so parsing may still throw.
bool hasTemplateTags(std::string_view text) { return text.find("<#") != std::string_view::npos; }

std::vector<TemplateTag> parseTemplateTags(std::string_view text) { return Parse(text, false); }

std::vector<TemplateTag> parseTemplateDirectives(std::string_view text) { return Parse(text, true); }

}  // namespace workbook
