/*
 * Renders a change-log entry, a JSON object of field names and changes, as one line of captions
 * and readable values, and names the row an entry belongs to. ChangeLogText takes each member
 * through the same stages: resolving by column type, special fields, placeholders, then the arrow.
 * The ASCII arrow has to survive until the last stage, because MapSides, NewSide and
 * DescribeChanges split the text at it. A value that cannot be read as an object is returned
 * unchanged, while a member whose text ends up empty is left out.
 */
#include "records/change_log_text.h"

#include <boost/json.hpp>
#include <array>
#include <utility>
#include <vector>

#include "foundation/json_list_texts.h"
#include "foundation/json_writing.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/text_arrays.h"
#include "records/change_descriptions.h"
#include "records/file_grid_rows.h"
#include "records/lookup_texts.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/columns_info.h"
#include "store/result_table.h"
#include "store/translator_lookup.h"

namespace json = boost::json;

namespace {
constexpr std::string_view kArrow = " -> ";
constexpr std::string_view kShownArrow = " \xE2\x87\x92 ";  // " ⇒ "
// Serves both as the store column asked for the current name and as the member name searched in
// old log entries.
constexpr std::string_view kProductName = "nazev_prod";

// Searching goes on behind the inserted text, so a replacement that contains what is searched for
// cannot loop.
void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// Starts at element 1, so element 0 is never a match. The result points into cols, which must
// outlive it.
const TColumnInfo* FindColumn(const TColumnsInfo& cols, std::string_view field) {
  for (std::size_t i = 1; i < cols.size(); ++i)
    if (cols[i].FieldName == field) return &cols[i];
  return nullptr;
}

// Each side of "old -> new" through f (a missing old side stays missing).
template <class F>
std::string MapSides(const std::string& change, F&& f) {
  // Splits at the first arrow, whereas NewSide takes the last one: of "a -> b -> c" f gets "a" and
  // "b -> c" here, and NewSide gives "c".
  const std::size_t at = change.find(kArrow);
  if (at == std::string::npos) return f(change);
  return f(change.substr(0, at)) + std::string(kArrow) + f(change.substr(at + kArrow.size()));
}

std::string NewSide(const std::string& change) {
  const std::size_t at = change.rfind(kArrow);
  return at == std::string::npos ? change : change.substr(at + kArrow.size());
}

std::string ViewColumnsText(TAllData& registry, const std::string& layout) {
  const std::string lang = registry.State().GetLanguage();
  const TColumnsInfo table = registry.LoadColumns("table", lang);
  const TColumnsInfo aoui = registry.LoadColumns("aoui", lang);
  std::vector<std::string> captions;
  for (const auto& item : JSONArrayToTexts(layout)) {
    // An item may be a list itself, with the field as its first element; an item that yields no
    // elements is taken as the field name.
    const auto parts = JSONArrayToTexts(item);
    const std::string field = parts.empty() ? item : parts.front();
    const TColumnInfo* col = FindColumn(table, field);
    // The data-file columns take precedence over the workplace columns when both have the field. A
    // field found in neither appears under its raw name.
    if (!col) col = FindColumn(aoui, field);
    captions.push_back(col ? col->Caption : field);
  }
  return JoinTexts(captions, ", ");
}
}  // namespace

std::string ChangeLogText(TAllData& registry, LoadData logged, std::string_view logValue) {
  TBasicData* table = registry.GetObject(logged);
  if (!table) return std::string(logValue);
  if (logValue.empty() || logValue.front() != '{') return std::string(logValue);
  json::error_code ec;
  const json::value doc = json::parse(logValue, ec);
  if (ec || !doc.is_object()) return std::string(logValue);
  // Held for the whole loop, since the column pointers found below point into it.
  const TColumnsInfo cols =
      logged == ldtable49 ? registry.LoadColumns("table", registry.State().GetLanguage()) : table->ColumnsInfo();
  const bool listTable = logged == ldMSDS || IsDataFileTable(logged);
  std::vector<std::string> lines;
  bool first = true;
  for (const auto& member : doc.as_object()) {
    const bool firstMember = std::exchange(first, false);
    std::string caption(member.key());
    // A leading arrow means that there was no old value. It is dropped, so " -> 5" is shown as
    // "5".
    std::string change = JsonValueText(member.value());
    while (change.compare(0, kArrow.size(), kArrow) == 0) change.erase(0, kArrow.size());
    const std::string field = caption;
    const TColumnInfo* col = FindColumn(cols, field);
    // Skipped before the placeholders are looked at, so a column of this type never appears in the
    // text.
    if (col && col->TypeCode == 12) continue;
    // A change with a placeholder is not a value of the column, so it bypasses the look-ups and
    // keeps the member name as its caption for now.
    if (col && change.find("<#fil") == std::string::npos) {
      caption = col->Caption;
      if (col->TypeCode == 0) continue;
      if (col->TypeCode == 3 || col->TypeCode == 8 || col->TypeCode == 11) {
        // Each side is resolved on its own, as the arrow between them is no part of an identifier
        // list.
        change = MapSides(change, [&](const std::string& side) {
          return ResolveIdListText(registry, side, field, ldNone, "");
        });
      } else if (col->TypeCode == 5) {
        // A key without a translation becomes empty, and the member then drops out at the end of
        // the loop.
        change = TranslatorField(registry, change, "t").value_or(std::string());
      }
      if (listTable && (field == "items" || field == "aou")) {
        TDescribeContext context;
        context.Table = table;
        // An empty result, for instance when only amounts of the composition changed, removes the
        // field from the line.
        DescribeChanges(registry, context, change, field, table);
        change = context.Text;
      } else if (listTable && field == "substance") {
        const auto names = JSONArrayToTexts(TranslatorField(registry, "btn_substance", "v").value_or("[]"));
        // The stored number is a position in the translated list, counted from 0; a side that is
        // no number or lies outside the list becomes empty.
        change = MapSides(change, [&](const std::string& side) {
          std::int64_t n = -1;
          if (!TryTextToInt64(side, n) || n < 0 || n >= static_cast<std::int64_t>(names.size())) return std::string();
          return names[static_cast<std::size_t>(n)];
        });
      } else if (logged == ldView) {
        change = ViewColumnsText(registry, NewSide(change));
      }
    }
    if (change.find("<#fil") != std::string::npos || caption.find("<#fil") != std::string::npos) {
      const auto fills = JSONArrayToTexts(TranslatorField(registry, "<#fill>", "v").value_or("[]"));
      static constexpr std::array<std::string_view, 4> kHolders{"<#fill>", "<#file>", "<#filer>", "<#filrem>"};
      // The position in kHolders is also the position of the word in the translated list, so the
      // two orders must agree. The loop ends at the first placeholder found.
      for (std::size_t i = 0; i < kHolders.size(); ++i) {
        const std::string fill = i < fills.size() ? fills[i] : std::string();
        if (change.find(kHolders[i]) != std::string::npos) {
          // The first placeholder replaces the entire change, the others only their own place in
          // it.
          if (i == 0) change = fill;
          else ReplaceAll(change, kHolders[i], fill);
          break;
        }
        if (caption.find(kHolders[i]) != std::string::npos) {
          // In the first member the word becomes the whole caption: {"<#file>": "a.pdf"} gives the
          // second word of the list, then ": a.pdf".
          if (firstMember) caption = fill;
          else ReplaceAll(caption, kHolders[i], fill);
          break;
        }
      }
    }
    if (caption.find("<#msdsupdate>") != std::string::npos) {
      // Here the change holds a row identifier, which is exchanged for the product name. If that
      // row no longer exists the text is empty and the member is left out.
      caption = registry.TranslationText("<#msdsupdate>");
      std::int64_t id = -1;
      TBasicData* msds = registry.GetObject(ldMSDS);
      auto row = msds && TryTextToInt64(change, id) ? msds->SelectByID({"nazev_prod"}, 0, id) : nullptr;
      change = row && row->HasData() ? std::string(row->GetU(1, 0)) : std::string();
    }
    if (change.empty()) continue;
    // Done last, as the steps above look for the ASCII arrow.
    ReplaceAll(change, kArrow, kShownArrow);
    lines.push_back(caption.empty() ? change : caption + ": " + change);
  }
  return JoinTexts(lines, ", ");
}

std::string ChangeLogRowText(TAllData& registry, LoadData logged, const TSQLTolvaTableDB& log, int row) {
  const int idColumn = log.FieldIndex("ido");
  if (idColumn < 0) return {};
  const std::string id(log.GetU(row, idColumn));
  // Only product tables have a name to add; rows of other tables are shown by their identifier.
  if (logged != ldMSDS && !IsDataFileTable(logged)) return id;
  std::int64_t number = 0;
  std::string name;
  if (TryTextToInt64(id, number)) name = NameOfRow(registry.GetObject(logged), std::string(kProductName), number);
  // A deleted product: the name its newest entry that names it gave.
  std::string lastName;
  const int logColumn = log.FieldIndex("log");
  const int dateColumn = log.FieldIndex("date");
  double newest = 0;
  // The scan runs only when the table gave no name. Rows of log count from 1.
  for (int r = 1; name.empty() && logColumn >= 0 && r <= log.RowCount(); ++r) {
    if (log.GetU(r, idColumn) != id) continue;
    json::error_code ec;
    const json::value doc = json::parse(log.GetU(r, logColumn), ec);
    const json::value* given = !ec && doc.is_object() ? doc.as_object().if_contains(kProductName) : nullptr;
    if (!given) continue;
    const std::string named = TrimUTF8(NewSide(JsonValueText(*given)));
    const double date = dateColumn >= 0 ? log.GetFloat(r, dateColumn) : 0;
    // On equal dates the later row wins, so without a date column, where each date is 0, the last
    // row with a name decides. Entries whose new name is blank are passed over, which keeps the
    // last real name.
    if (!named.empty() && (lastName.empty() || date >= newest)) {
      newest = date;
      lastName = named;
    }
  }
  if (name.empty()) name = lastName;
  return name.empty() ? id : id + " " + name;
}
