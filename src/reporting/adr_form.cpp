// Transport texts of the ADR form.
#include "reporting/adr_form.h"

#include "foundation/text_conversion.h"
#include "records/adr_info.h"

namespace reporting {

// Repeats the quantity on two lines, each with its own text, joined by "<br>".
std::string ADRLimitedQuantityText(const std::string& lq1, const TADRFormTexts& texts) {
  if (lq1.empty() || lq1 == "0") return {};
  return lq1 + " " + texts.lq1 + "<br>" + lq1 + " " + texts.lq1b;
}

// Cuts the amounts out after "</b>": "<b>E2</b>30 g<br>500 g" leaves the code "<b>E2</b>" with 30
// g and 500 g on separate lines, and sets the mark. Without amounts the text stays as given and
// unmarked.
TExceptedQuantity ADRExceptedQuantityText(const std::string& lq2, bool hasLabels, const TADRFormTexts& texts) {
  TExceptedQuantity result{lq2, false};
  if (lq2.empty()) return result;
  // The amounts follow the bold code; a closing "<b>" bounds them when nothing else does.
  const std::string padded = lq2 + "<b>";
  std::string tail;
  if (const std::size_t close = padded.find("</b>"); close != std::string::npos) {
    const std::size_t from = close + 4;
    const std::size_t to = padded.find("<b>", from);
    tail = padded.substr(from, to - from);
  }
  std::string code = lq2;
  if (!tail.empty()) {
    if (const std::size_t at = code.find(tail); at != std::string::npos) code.erase(at, tail.size());
    std::string first = tail, second;
    if (const std::size_t br = tail.find("<br>"); br != std::string::npos) {
      first = tail.substr(0, br);
      second = tail.substr(br + 4);
    }
    // "NA" as second amount replaces both amounts by one text and leaves the mark off.
    if (second == "NA") {
      first = second = texts.lq2NA;
    } else {
      // A single amount has no second line to mark.
      result.mark = !second.empty();
    }
    result.text = code + "<br>" + texts.lq2 + " " + first + "<br>" + texts.lq2b + " " + second;
  }
  // The footnotes repeat the code without its amounts; E0 gets none.
  if (hasLabels && lq2.find("E0") == std::string::npos)
    result.text += "<br>*  " + texts.note + " " + code + "<br>** " + texts.note + " " + texts.note2;
  return result;
}

std::string ADRBelowLimitText(const TADRInfo& info, const std::string& unit, const TADRFormTexts& texts) {
  if (info.PLimitKat.isEmpty()) return {};
  const std::string amount = StrToUTF8(info.PLimitAmmount);
  // "NL" drops the danger code, amount and unit in favour of a fixed text; the closing sentence
  // below follows in both cases.
  std::string text = amount == "NL" ? texts.podlimit
                                    : "<b>" + StrToUTF8(info.DngCode) + "</b><br>" + amount + " " + unit + " ";
  text += StrToUTF8(info.UN) == "1950" ? texts.podlimitAerosol : texts.podlimit2;
  return text;
}

// Tracks bracket depth, where 1 means directly inside the outer array. Nested objects stay part of
// their element, and an object left unclosed is not returned.
std::vector<std::string> SplitJSONObjects(std::string_view text) {
  std::vector<std::string> objects;
  int depth = 0;
  bool inString = false, escaped = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Brackets inside strings must not change the depth, and an escaped quote must not end the
    // string.
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (c == '{' && depth == 1) start = i;
      ++depth;
    } else if (c == '}' || c == ']') {
      // Lowered before the test, so an element's own closing brace is seen at depth 1. A surplus
      // closing bracket ends the scan.
      --depth;
      if (c == '}' && depth == 1) objects.emplace_back(text.substr(start, i - start + 1));
      if (depth < 0) break;
    }
  }
  return objects;
}

}  // namespace reporting
