// Result tables and text wrapping of the fixed reports.
#include "reporting/report_rows.h"

#include <boost/json.hpp>
#include <optional>

#include "store/result_table.h"

namespace reporting {
namespace json = boost::json;

namespace {

// Missing and null give no value, which stays distinct from an empty text in the table's cell.
std::optional<std::string> ReportCellText(const json::value* v) {
  if (!v || v->is_null()) return std::nullopt;
  if (v->is_string()) return std::string(v->as_string());
  return json::serialize(*v);
}

// Counts characters, not bytes, by leaving out UTF-8 continuation bytes: "é" takes two bytes and
// counts as 1.
std::size_t Utf8Length(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

std::unique_ptr<TSQLTolvaTableDB> ReportRowsTable(const json::array& rows, const std::vector<std::string>& columns) {
  std::vector<std::int64_t> ids;
  std::vector<std::vector<std::optional<std::string>>> cells;
  for (const json::value& row : rows) {
    if (!row.is_object()) continue;
    const json::object& object = row.as_object();
    const json::value* id = object.if_contains("ID");
    // Rows without a whole-number ID are numbered by their place among the rows kept: the third
    // one gets 3. Identifier and cells are added once per kept row, so the two lists stay in step.
    ids.push_back(id && id->is_int64() ? id->as_int64() : static_cast<std::int64_t>(ids.size() + 1));
    std::vector<std::optional<std::string>> line;
    for (const std::string& column : columns) line.push_back(ReportCellText(object.if_contains(column)));
    cells.push_back(std::move(line));
  }
  return TSQLTolvaTableDB::CreateForRows(columns, ids, cells);
}

// With width 10, "alpha beta gamma" splits into "alpha " (6), "beta " (5) and "gamma" (5). 6 + 5
// is over 10, so "alpha" is closed; 5 + 5 just fits, which leaves "beta gamma" as the second line.
std::string WrapReportText(std::string_view text, std::size_t width, std::string_view breakAfter) {
  std::string out, line;
  std::size_t lineLength = 0;
  std::string word;
  const auto flushLine = [&] {
    if (!out.empty()) out += "\r\n";
    // Blanks at a break are not carried to the line's end.
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    out += line;
    line.clear();
    lineLength = 0;
  };
  const auto addWord = [&] {
    const std::size_t length = Utf8Length(word);
    // The test for a started line keeps an overlong word from putting an empty line before itself.
    if (lineLength > 0 && lineLength + length > width) flushLine();
    if (lineLength == 0)
      while (!word.empty() && (word.front() == ' ' || word.front() == '\t')) word.erase(0, 1);
    line += word;
    lineLength += Utf8Length(word);
    word.clear();
  };
  for (char c : text) {
    word += c;
    // The break character stays at the end of its word, so a hyphen remains on the upper line. The
    // comparison is by byte, so breakAfter can only hold ASCII characters.
    if (breakAfter.find(c) != std::string_view::npos) addWord();
  }
  if (!word.empty()) addWord();
  // An empty text passes here once as well and gives an empty result without a line break.
  if (!line.empty() || out.empty()) flushLine();
  return out;
}

}  // namespace reporting
