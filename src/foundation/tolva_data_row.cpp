// Reading of one service row over the tolerant row-table reader.
#include "foundation/tolva_data_row.h"

#include <boost/json.hpp>

#include "foundation/json_writing.h"
#include "foundation/service_rows.h"
#include "foundation/tolerant_json.h"

namespace {
// Drops blanks and control characters at both ends, then at most one pair of brackets: " [[1]] "
// gives "[1]". The result points into text, which must outlive it.
std::string_view StripBrackets(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') return text.substr(1, text.size() - 2);
  return text;
}

// A string member comes back without quotes, any other value as JSON text, a missing one as an
// empty string.
std::string MemberText(const boost::json::object& o, std::string_view name) {
  const auto* v = o.if_contains(name);
  if (!v) return {};
  if (const auto* s = v->if_string()) return std::string(*s);
  return SerializeJson(*v);
}
}  // namespace

TTolvaDataRow::TTolvaDataRow(std::string_view text) {
  if (text.empty()) return;
  try {
    std::string rows(text);
    if (text.find("\"table\"") != std::string_view::npos) {
      // The envelope may itself stand in an array, hence the brackets go first. Anything but an
      // object then throws in as_object and ends in the catch below.
      const boost::json::value envelope = tolerant_json::Parse(StripBrackets(text));
      const auto& o = envelope.as_object();
      rows = MemberText(o, "Rows");
      if (!rows.empty() && rows.front() == '[' && rows.size() > 2 && rows[1] == '[')
        rows = std::string(StripBrackets(rows));
      // Set before the rows are read, so both survive when reading the rows throws.
      Table = MemberText(o, "table");
      Schema = MemberText(o, "schema");
    }
    const auto table = TServiceRowTable::Read(rows);
    if (table.RowCount() == 0) return;
    // A missing column and a null value both give an empty text, which lets the callers below keep
    // their defaults.
    auto cell = [&](std::string_view name) -> std::string {
      const int c = table.ColumnIndex(name);
      if (c < 0) return {};
      const auto& v = table.At(0, static_cast<std::size_t>(c));
      if (v.kind == tolerant_json::ValueKind::None || v.kind == tolerant_json::ValueKind::Null) return {};
      return tolerant_json::ValueText(v.kind, v.raw);
    };
    ID = cell("id");
    if (ID.empty() && table.ColumnCount() > 0) {
      const auto& first = table.At(0, 0);
      ID = tolerant_json::ValueText(first.kind, first.raw);
    }
    // The assignments above have overwritten the default, so it is put back here.
    if (ID.empty()) ID = "-1";
    if (auto lang = cell("lang"); !lang.empty()) Lang = lang;
    if (auto stamp = cell("lastmodifieddate"); !stamp.empty()) LastModifiedDate = stamp;
    if (auto state = cell("state"); !state.empty()) State = state;
    // Set before the data document is parsed: if that throws, the row still counts as read and its
    // texts stay.
    Valid = true;
    if (const int c = table.ColumnIndex("data"); c >= 0) {
      const auto& v = table.At(0, static_cast<std::size_t>(c));
      // The document comes either as an object or as a string holding JSON, which has to be
      // unescaped before parsing. Other kinds leave Data an empty object.
      if (v.kind == tolerant_json::ValueKind::Object) Data = tolerant_json::Parse(v.raw);
      else if (v.kind == tolerant_json::ValueKind::String)
        Data = tolerant_json::Parse(tolerant_json::UnescapeString(v.raw));
      // A string may hold JSON that is not an object, on which as_object would throw.
      if (Data.is_object())
        if (const auto* files = Data.as_object().if_contains("files"))
          Files = files->is_string() ? std::string(files->as_string()) : SerializeJson(*files);
    }
  } catch (const std::exception&) {
    // What was read so far stays; Valid tells the caller.
  }
}
