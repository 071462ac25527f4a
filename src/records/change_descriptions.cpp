/*
 * Turns a logged pair of JSON lists into a readable text of what differs between them.
 * DescribeChanges splits the value into its sides, PairEntries strips what both sides share and
 * lines up the rest, and each side then goes to ComponentText or WorkplaceText by the column name.
 * Between these steps the sides travel as JSON text, with placeholder elements standing for an
 * entry the other side lacks; MarkerOf later turns these into translated words. The context is
 * scratch space and output at once, so two calls must not share one at the same time.
 */
#include "records/change_descriptions.h"

#include <algorithm>
#include <boost/json.hpp>
#include <optional>
#include <vector>

#include "foundation/json_arrays.h"
#include "foundation/json_list_texts.h"
#include "foundation/json_writing.h"
#include "foundation/text_arrays.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "records/loose_json.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/translator_lookup.h"

namespace json = boost::json;

namespace {
// Placeholders of the side an added or removed entry is missing on.
constexpr std::string_view kFillAdded = "<#fill>";
constexpr std::string_view kFillRemoved = "<#fillrem>";

// The entries of a list text, each as a list (a bare element becomes a list of one).
std::vector<json::array> Entries(std::string_view text) {
  std::vector<json::array> entries;
  const json::value parsed = ParseLooseOrNull(text);
  if (!parsed.is_array()) return entries;
  for (const auto& e : parsed.as_array())
    entries.push_back(e.is_array() ? e.as_array() : json::array{e});
  return entries;
}

// Compares through JsonValueText, not by JSON type, and looks only at as many elements as a has.
bool SameElements(const json::array& a, const json::array& b) {
  if (b.size() < a.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (JsonValueText(a[i]) != JsonValueText(b[i])) return false;
  return true;
}

// An entry without elements matches nothing, which also keeps a[0] and b[0] from being read on an
// empty array.
bool SameFirst(const json::array& a, const json::array& b) {
  return !a.empty() && !b.empty() && JsonValueText(a[0]) == JsonValueText(b[0]);
}

std::string ListText(const std::vector<json::array>& entries) {
  json::array list;
  for (const auto& e : entries) list.push_back(e);
  return json::serialize(list);
}

// Drops the entries both lists hold alike; the rest paired by their first element.
void PairEntries(std::string& oldPart, std::string& newPart) {
  std::vector<json::array> olds = Entries(oldPart), news = Entries(newPart);
  // Runs from the back so that erasing olds[i] does not shift the entries still to be visited.
  for (std::size_t i = olds.size(); i-- > 0;) {
    if (news.empty() || olds[i].size() != news.front().size()) continue;
    for (std::size_t j = 0; j < news.size(); ++j)
      if (SameElements(olds[i], news[j])) {
        news.erase(news.begin() + static_cast<std::ptrdiff_t>(j));
        olds.erase(olds.begin() + static_cast<std::ptrdiff_t>(i));
        // One old entry cancels one new entry only. With [4,"1"] twice in the old list and once in
        // the new one, a single old entry is left over and later counts as removed.
        break;
      }
  }
  // Both sides grow in step, so position k of one belongs to position k of the other. Old
  // [[2,"7"]] against new [[2,"8"],[3,"1"]] gives old [[2,"7"],[3,"<#fill>"]] and new
  // [[2,"8"],[3,"1"]]. The remaining entries come out in reverse order, because both loops count
  // down.
  std::vector<json::array> oldSide, newSide;
  for (std::size_t i = olds.size(); i-- > 0;) {
    oldSide.push_back(olds[i]);
    auto match = std::find_if(news.begin(), news.end(), [&](const json::array& n) { return SameFirst(olds[i], n); });
    if (match == news.end()) {
      newSide.push_back(json::array{json::string(kFillRemoved)});
    } else {
      newSide.push_back(*match);
      // A matched entry leaves the list, so no second old entry can pair with it and whatever
      // remains in news afterwards was added.
      news.erase(match);
    }
  }
  for (std::size_t j = news.size(); j-- > 0;) {
    // The first element is kept beside the placeholder so that the old side can still name the
    // added entry.
    oldSide.push_back(json::array{news[j].empty() ? json::value() : news[j][0], json::string(kFillAdded)});
    newSide.push_back(news[j]);
  }
  oldPart = ListText(oldSide);
  newPart = ListText(newSide);
}

// "Added " or "Removed " for a side that holds a placeholder, else empty.
std::string MarkerOf(const TAllData& registry, std::string_view part) {
  // The common beginning of both placeholders, so one search finds either.
  if (part.find("<#fil") == std::string_view::npos) return {};
  const auto words = TranslatorField(registry, std::string(kFillAdded), "v");
  if (!words) return {};
  const std::vector<std::string> list = JSONArrayToTexts(*words);
  // The words share one translator list: element 0 is the word for added, element 3 the one for
  // removed. A shorter list or an empty word gives no marker.
  const std::size_t n = part.find(kFillAdded) != std::string_view::npos ? 0 : 3;
  if (n >= list.size() || list[n].empty()) return {};
  return StrToUTF8(CapitalizeFirst(UTF8ToStr(list[n]), false)) + " ";
}

std::string ComponentText(TAllData& registry, TDescribeContext& context, std::string_view part,
                          const std::string& marker, bool second) {
  LoadItemInfoRecords(registry, context.Items, part, 2, TDuplicates::Keep, registry.State().GetLanguage());
  // Without a marker nothing was added or removed, only amounts differ, and the text stays empty
  // on purpose.
  if (marker.empty() || context.Items.empty()) return {};
  context.Items[0].Prefix = marker;
  // The second side leaves the name out, since the first side has already given it.
  return StrToUTF8(ItemCaption(context.Items, 0, TConcentration::With, second ? TItemName::Skipped : TItemName::Shown));
}

// The name of a workplace: the "aou" of its row in the workplace list.
std::optional<std::string> WorkplaceName(TBasicData* list, const std::string& id) {
  // No value means there is no list to ask; an identifier that is not a number, such as a
  // placeholder, gives an empty name instead. WorkplaceText relies on the difference only through
  // its own check of list.
  if (!list) return std::nullopt;
  std::int64_t n = 0;
  if (!TryTextToInt64(id, n)) return std::string();
  auto rows = list->SelectByID({"aou"}, 0, n);
  return rows && rows->HasData() ? std::string(rows->GetU(1, 0)) : std::string();
}

std::string WorkplaceText(TAllData& registry, TDescribeContext& context, std::string_view part,
                          const std::string& marker, bool second) {
  const std::vector<json::array> entries = Entries(part);
  if (entries.empty()) return {};
  const LoadData own = context.Table ? context.Table->GetLoadData() : ldNone;
  // A data-file table has a workplace list of its own; other tables, and an unknown one, use
  // ldaou49.
  const LoadData listId = IsDataFileTable(own) ? AouListOf(own) : ldaou49;
  TBasicData* list = registry.GetObject(listId);
  const auto button = TranslatorField(registry, "btn_aou", "t"), button2 = TranslatorField(registry, "btn_aou", "t2");
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string first = entries[i].empty() ? std::string() : JsonValueText(entries[i][0]);
    // An entry of one element has no amount, so the whole side without its brackets is taken. For
    // a removed entry that is "<#fillrem>", which the next line recognises as a placeholder.
    std::string amount = entries[i].size() >= 2 ? JsonValueText(entries[i][1]) : StripBrackets(std::string(part));
    const bool placeholder = amount.find("<#f") != std::string::npos;
    std::string name;
    if (!second || i == 0) {
      if (list) {
        const auto n = WorkplaceName(list, first);
        if (n && !n->empty()) name = *n + " ";
      } else if (!placeholder) {
        name = button2.value_or(std::string()) + " ";
      } else {
        first = button.value_or(std::string());
      }
    }
    // The translated word replaces the placeholder; a real amount stays, even when the other side
    // carries the marker.
    if (!marker.empty() && placeholder) amount = marker;
    lines.push_back(name + amount);
  }
  return JoinTexts(lines, ", ");
}
}  // namespace

void DescribeChanges(TAllData& registry, TDescribeContext& context, std::string_view value, std::string_view column,
                     TBasicData* table, std::string_view separator, std::string_view splitter) {
  // Cleared first, so each early return below leaves an empty description rather than that of a
  // previous call.
  context.Text.clear();
  context.Table = table;
  std::vector<std::string> parts;
  // Runs at least once, so parts holds the whole value when no splitter occurs. The splitter must
  // not be empty, as the search position would then never advance.
  for (std::size_t from = 0;;) {
    const std::size_t at = value.find(splitter, from);
    parts.emplace_back(TrimUTF8(value.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from)));
    if (at == std::string_view::npos) break;
    from = at + splitter.size();
  }
  if (parts.empty() || !IsJSONArrayText(parts[0])) return;
  // Only the first two parts are compared; a value with a single part is described as it stands.
  if (parts.size() >= 2) PairEntries(parts[0], parts[1]);
  // An entry added or removed is marked on both sides of the pair.
  std::string pairMarker;
  // Found before any text is built, because the placeholder may stand on one side only while
  // ComponentText needs a marker for both.
  for (const auto& part : parts)
    if (pairMarker.empty()) pairMarker = MarkerOf(registry, part);
  std::vector<std::string> texts;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    std::string marker = MarkerOf(registry, parts[p]);
    if (marker.empty()) marker = pairMarker;
    std::string text;
    // A column other than these two gives no text, and empty sides are left out so that no
    // separator stands alone.
    if (column == "items") text = ComponentText(registry, context, parts[p], marker, p > 0);
    else if (column == "aou") text = WorkplaceText(registry, context, parts[p], marker, p > 0);
    text = TrimUTF8(text);
    if (!text.empty()) texts.push_back(text);
  }
  context.Text = JoinTexts(texts, separator);
}
