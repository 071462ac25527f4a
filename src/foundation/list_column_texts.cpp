// List column texts over Boost.JSON, with the tolerant reader as fallback.
#include "foundation/list_column_texts.h"

#include <QString>
#include <algorithm>
#include <boost/json.hpp>

#include "foundation/char_classes.h"
#include "foundation/json_arrays.h"
#include "foundation/json_writing.h"
#include "foundation/tolerant_json.h"
#include "foundation/utf8_sequences.h"
#include "foundation/variant_conversion.h"

namespace json = boost::json;

namespace {
// The strict parser goes first and the tolerant reader sees only what it refuses. An exception
// from the tolerant reader ends here as false, so callers need only test the result.
bool ParseAny(std::string_view text, json::value& out) {
  json::error_code ec;
  out = json::parse(text, ec);
  if (!ec) return true;
  try {
    out = tolerant_json::Parse(text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
}  // namespace

TTextArray JSONDocToTexts(std::string_view text) {
  TTextArray out;
  text = TrimBlanks(text);
  json::value doc;
  // The empty test must precede front(), and the "[" test spares other texts both parsers.
  if (text.empty() || text.front() != '[' || !ParseAny(text, doc) || !doc.is_array()) return out;
  for (const auto& item : doc.as_array()) {
    std::string t = JsonValueText(item);
    // So "[[1,2],3]" gives "1,2" and "3"; a lone "[" becomes empty, as there is no second
    // character to cut.
    if (!t.empty() && t.front() == '[') t = t.size() >= 2 ? t.substr(1, t.size() - 2) : std::string();
    out.push_back(std::move(t));
  }
  return out;
}

TTextArray2D JSON2DToTexts(std::string_view text) {
  TTextArray2D rows;
  const std::string_view t = TrimBlanks(text);
  if (t.size() < 4) return rows;
  std::string compact;
  for (char c : t)
    if (static_cast<unsigned char>(c) > ' ') compact += c;
  // "[ [ ] ]" ends here too; parsed, it would yield one empty row instead of none.
  if (compact == "[[]]") return rows;
  json::value doc;
  if (!ParseAny(t, doc)) {
    // Keep the rows before the fault: cut after the last complete row and close.
    const auto cut = t.rfind("],");
    // Reached when both readers refuse the text: "[[1,2],[3,4],[5" is cut after "[3,4]" and closed
    // to "[[1,2],[3,4]]". With no "]," there is no complete row to keep.
    if (cut == std::string_view::npos || !ParseAny(std::string(t.substr(0, cut + 1)) + "]", doc))
      return rows;
  }
  if (!doc.is_array()) return rows;
  for (const auto& item : doc.as_array()) {
    TTextArray row;
    // An item that is no array becomes a row of one text: "[[1,2],3]" gives a row of two and a row
    // of one.
    if (const auto* inner = item.if_array())
      for (const auto& v : *inner) row.push_back(JsonValueText(v));
    else
      row.push_back(JsonValueText(item));
    rows.push_back(std::move(row));
  }
  return rows;
}

TTextArray2D VarTo2DTexts(const TVariant& value) {
  if (value.isEmptyOrNull()) return {};
  return JSON2DToTexts(VarToUTF8Safe(value));
}

TTextArray BufferToTexts(std::u16string_view buffer) {
  const QString text = QString::fromUtf16(buffer.data(), static_cast<qsizetype>(buffer.size()));
  return JSONArrayToTexts(text.toUtf8().toStdString());
}

void ParseListColumn(std::string_view list, std::size_t column, TTextArray& out) {
  if (list.empty()) return;
  // Tested before the ";" split, so a semicolon inside a cell does not break a two-dimensional
  // list apart.
  if (list.rfind("[[", 0) == 0) {
    out.clear();
    // Rows too short for the column are skipped: column 1 of "[[1,2],[3]]" gives just "2", so
    // positions in the output need not match row numbers.
    for (const auto& row : JSON2DToTexts(list))
      if (column < row.size()) out.push_back(row[column]);
    return;
  }
  if (list.find(';') != std::string_view::npos) {
    out = SplitToTexts(list, ";");
    return;
  }
  if (list.front() == '[') {
    out = JSONArrayToTexts(list);
    return;
  }
  out = {std::string(list)};
}

std::string StripEnclosing(std::string_view text, char first, char last) {
  if (text.size() == 1 && text.front() == first) return {};
  if (!text.empty() && text.front() == first) text.remove_prefix(1);
  // Each end is tested by itself, so a text with only a leading character loses just that one.
  if (!text.empty() && text.back() == last) text.remove_suffix(1);
  return std::string(text);
}

// Stripping first keeps a text that is already quoted from gaining a second pair.
std::string RequoteJSON(std::string_view text) { return QuoteJSON(StripEnclosing(text, '"', '"')); }

std::string FilterChars(std::string_view text, std::string_view set) {
  std::string out;
  for (char c : text)
    if (set.find(c) != std::string_view::npos) out += c;
  return out;
}

std::string DigitsOnly(std::string_view text) { return FilterChars(text, "0123456789"); }

std::string JoinFolders(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += n + "/";
  return out;
}

std::string TextBetween(std::string_view startMarker, std::string_view endMarker, std::string_view text) {
  const std::size_t start = text.find(startMarker);
  if (start == std::string_view::npos) return {};
  const std::size_t begin = start + startMarker.size();
  // Searching from behind the start marker lets both markers be the same: "|" and "|" in "a|b|c"
  // give "b".
  const std::size_t end = text.find(endMarker, begin);
  if (end == std::string_view::npos) return {};
  return std::string(text.substr(begin, end - begin));
}

std::string LeftChars(std::string_view text, int n) {
  std::size_t at = 0;
  // The minimum of 1 keeps the loop moving when no sequence length is reported. For n <= 0 the
  // loop never runs and the result is empty.
  for (int i = 0; i < n && at < text.size(); ++i) at += std::max<std::size_t>(UTF8SequenceAt(text, at), 1);
  return std::string(text.substr(0, at));
}

std::string RightChars(std::string_view text, int n) {
  // Character starts from the front, so that a broken sequence counts as the left one does.
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size(); at += std::max<std::size_t>(UTF8SequenceAt(text, at), 1))
    starts.push_back(at);
  // Must come before the cast below, which would turn a negative n into a huge count and return
  // the whole text.
  if (n <= 0) return {};
  if (static_cast<std::size_t>(n) >= starts.size()) return std::string(text);
  // For "aéz" the starts are 0, 1 and 3; n = 2 picks the start at 1 and returns "éz".
  return std::string(text.substr(starts[starts.size() - static_cast<std::size_t>(n)]));
}
