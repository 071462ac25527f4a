// Saved list layouts. The JSON form is the record field by field; "ld" and
// "SD" are written as numbers.
#include "ui/grid/list_layout.h"

#include <QHeaderView>
#include <boost/json.hpp>

#include "foundation/log.h"
#include "records/view_queries.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "ui/grid/grid_view.h"

namespace json = boost::json;

namespace {
constexpr std::string_view kFullScreen = "_fscr";

// The pair -2 and -1 is kept under the entry ID 0; any other pair uses viewId as it is, so 7 with
// -1 gives 7. StoreView and ApplyToTree both go through here, so they find the same entry.
int EntryIdOf(int viewId, int secondId) { return (viewId == -2 && secondId == -1) ? 0 : viewId; }

// Takes any JSON number and cuts off fractions, so 3.7 reads as 3. A missing key or a value of
// another type gives the fallback.
std::int32_t IntOf(const json::object& o, std::string_view key, std::int32_t fallback) {
  const json::value* v = o.if_contains(key);
  if (!v) return fallback;
  if (v->is_int64()) return static_cast<std::int32_t>(v->as_int64());
  if (v->is_uint64()) return static_cast<std::int32_t>(v->as_uint64());
  if (v->is_double()) return static_cast<std::int32_t>(v->as_double());
  return fallback;
}
}  // namespace

std::string TLastTableSetting::ToJSON() const {
  json::object o;
  o["n"] = n;
  o["lvid"] = lvid;
  o["vtwidth"] = vtwidth;
  o["ld"] = static_cast<int>(ld);
  json::array list;
  for (const TViewSetting& v : views) {
    json::object e;
    e["ID"] = v.ID;
    e["SC"] = v.SC;
    e["SD"] = v.SD;
    json::array positions;
    for (const auto& p : v.ColPositions) positions.emplace_back(p);
    e["ColPositions"] = std::move(positions);
    json::array widths;
    for (int w : v.ColWidths) widths.emplace_back(w);
    e["ColWidths"] = std::move(widths);
    e["ColFixed"] = v.ColFixed;
    list.push_back(std::move(e));
  }
  o["views"] = std::move(list);
  return json::serialize(o);
}

// Reads into a separate record and moves it over this one at the end, so text that does not parse
// or is no object leaves the record unchanged. On success every field is replaced, n and ld
// included, which is why Load sets those two again.
bool TLastTableSetting::FromJSON(std::string_view text) {
  json::error_code ec;
  const json::value doc = json::parse(text, ec);
  if (ec || !doc.is_object()) return false;
  const json::object& o = doc.as_object();
  TLastTableSetting read;
  if (const auto* v = o.if_contains("n"); v && v->is_string()) read.n = std::string(v->as_string());
  read.lvid = IntOf(o, "lvid", -1);
  read.vtwidth = IntOf(o, "vtwidth", 0);
  read.ld = static_cast<LoadData>(IntOf(o, "ld", 0));
  if (const auto* list = o.if_contains("views"); list && list->is_array()) {
    for (const json::value& item : list->as_array()) {
      if (!item.is_object()) continue;
      const json::object& e = item.as_object();
      TViewSetting v;
      v.ID = IntOf(e, "ID", 0);
      v.SC = IntOf(e, "SC", -1);
      v.SD = IntOf(e, "SD", 0);
      // An entry of the wrong type is kept as an empty name, or as width 0 below, instead of being
      // skipped: names and widths belong together by index.
      if (const auto* p = e.if_contains("ColPositions"); p && p->is_array())
        for (const auto& s : p->as_array()) v.ColPositions.emplace_back(s.is_string() ? std::string(s.as_string()) : std::string());
      if (const auto* w = e.if_contains("ColWidths"); w && w->is_array())
        for (const auto& x : w->as_array()) v.ColWidths.push_back(x.is_int64() ? static_cast<int>(x.as_int64()) : 0);
      if (const auto* f = e.if_contains("ColFixed"); f && f->is_string()) v.ColFixed = std::string(f->as_string());
      read.views.push_back(std::move(v));
    }
  }
  *this = std::move(read);
  return true;
}

// Builds the row name from its parts: layoutName "Main" without a suffix in mode 2 gives
// "viewMain_fscr". When no row is found, n and ld stay set, so a later Save writes under that
// name. An excluded table sets ld to ldNone, which makes Save do nothing.
bool TLastTableSetting::Load(TAllData& tables, LoadData table, const std::string& layoutName,
                             const std::vector<LoadData>& excluded, const std::string& suffix, int mode) {
  ld = table;
  lvid = -1;
  if (std::find(excluded.begin(), excluded.end(), table) != excluded.end()) {
    ld = ldNone;
    return false;
  }
  n = "view" + layoutName + suffix + (mode == 2 ? std::string(kFullScreen) : std::string());
  const std::string name = n;
  const std::optional<std::string> data = tables.LocalRowData(name);
  if (!data || !FromJSON(*data)) return false;
  n = name;
  ld = table;
  // Only the tables from ldtable0 to LdTable(3), loaded without a suffix, have their entries
  // checked against the view table.
  if (table >= ldtable0 && table <= LdTable(3) && suffix.empty()) return CheckView(tables, lvid);
  return true;
}

void TLastTableSetting::Save(TAllData& tables, const std::string& layoutName, int mode) {
  if (views.empty() || ld == ldNone) return;
  if (n.empty()) n = "view" + layoutName;
  // The full-screen mark is taken out first and added again only for mode 2, so a layout loaded in
  // one mode can be saved in the other: "viewMain_fscr" saved with mode 1 goes to "viewMain".
  if (const auto pos = n.find(kFullScreen); pos != std::string::npos) n.erase(pos, kFullScreen.size());
  if (mode == 2) n += kFullScreen;
  tables.StoreLocalRow(ToJSON(), n);
}

int TLastTableSetting::IndexOfView(int viewId) const {
  for (std::size_t i = 0; i < views.size(); ++i)
    if (views[i].ID == viewId) return static_cast<int>(i);
  return -1;
}

void TLastTableSetting::DeleteView(int viewId) {
  const int i = IndexOfView(viewId);
  if (i >= 0) views.erase(views.begin() + i);
}

// Drops entries until it meets a view that still exists. Each further call asks about the first
// entry and removes it if its view is gone, so the recursion ends at the latest with an empty
// list. Without a view table no view counts as existing and all entries go.
bool TLastTableSetting::CheckView(TAllData& tables, int viewId) {
  TBasicData* viewTable = tables.GetObject(ldView);
  if (viewTable && ViewExists(*viewTable, viewId)) return true;
  DeleteView(viewId);
  if (!views.empty()) return CheckView(tables, views.front().ID);
  lvid = -1;
  return false;
}

void TLastTableSetting::StoreView(const TGridView& tree, const std::vector<std::string>& fieldNames, int viewId,
                                  int secondId) {
  if ((viewId == -1 && secondId == -1) || fieldNames.size() < 2) return;
  lvid = EntryIdOf(viewId, secondId);
  vtwidth = tree.width();
  int i = IndexOfView(lvid);
  if (i < 0) {
    views.emplace_back();
    i = static_cast<int>(views.size()) - 1;
  }
  // Taken only after emplace_back, which may move the entries and would leave an earlier reference
  // dangling.
  TViewSetting& v = views[static_cast<std::size_t>(i)];
  const QHeaderView* header = tree.header();
  const int count = header->count();
  // Both lists get one slot per header section, hidden ones included, because ApplyToTree refuses
  // an entry whose number of widths differs from the number of fields.
  v.ColPositions.assign(static_cast<std::size_t>(count), {});
  v.ColWidths.assign(static_cast<std::size_t>(count), 0);
  v.ColFixed.clear();
  v.SC = header->isSortIndicatorShown() ? header->sortIndicatorSection() : -1;
  v.SD = header->sortIndicatorOrder() == Qt::DescendingOrder ? 1 : 0;
  v.ID = lvid;
  // Visible columns fill the slots from the front without gaps. With A, a hidden B and C the names
  // become A, C and an empty one, the last with width 0.
  int slot = 0;
  for (int visual = 0; visual < count; ++visual) {
    const int logical = header->logicalIndex(visual);
    if (header->isSectionHidden(logical) || logical >= static_cast<int>(fieldNames.size())) continue;
    v.ColPositions[static_cast<std::size_t>(slot)] = fieldNames[static_cast<std::size_t>(logical)];
    v.ColWidths[static_cast<std::size_t>(slot)] = header->sectionSize(logical);
    // Overwritten for each visible fixed column, so the last one remains: the name marks where the
    // fixed part ends.
    if (visual < tree.FixedCount()) v.ColFixed = fieldNames[static_cast<std::size_t>(logical)];
    ++slot;
  }
}

bool TLastTableSetting::ApplyToTree(TGridView& tree, const std::vector<std::string>& fieldNames, int viewId,
                                    int secondId) const {
  if (fieldNames.size() < 2) return false;
  const int i = IndexOfView(EntryIdOf(viewId, secondId));
  if (i < 0) return false;
  const TViewSetting& v = views[static_cast<std::size_t>(i)];
  if (v.ColWidths.size() != fieldNames.size()) return false;
  QHeaderView* header = tree.header();
  // Works from the last position to the first. With a full list of names, a section still to be
  // placed lies at or left of pos, so moving it does not disturb those already placed to the
  // right. Empty or unknown names match no field and are passed over.
  for (int pos = static_cast<int>(v.ColPositions.size()) - 1; pos >= 0; --pos) {
    const auto found = std::find(fieldNames.begin(), fieldNames.end(), v.ColPositions[static_cast<std::size_t>(pos)]);
    if (found == fieldNames.end()) continue;
    const int logical = static_cast<int>(found - fieldNames.begin());
    const int visual = header->visualIndex(logical);
    if (visual != pos) header->moveSection(visual, pos);
    header->resizeSection(logical, v.ColWidths[static_cast<std::size_t>(pos)]);
  }
  // Read after the moves, as it depends on the final display order: a ColFixed column at visual
  // index 1 means 2 fixed columns. An empty or unknown name gives 0 and releases any fixed
  // columns.
  int fixed = 0;
  if (!v.ColFixed.empty()) {
    const auto found = std::find(fieldNames.begin(), fieldNames.end(), v.ColFixed);
    if (found != fieldNames.end()) fixed = header->visualIndex(static_cast<int>(found - fieldNames.begin())) + 1;
  }
  tree.SetFixedCount(fixed);
  // An SC of -1 stands for a layout saved without a sort indicator; the header's present indicator
  // then stays as it is.
  if (v.SC >= 0 && v.SC < header->count()) {
    header->setSortIndicatorShown(true);
    header->setSortIndicator(v.SC, v.SD == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
  }
  return true;
}

void TLastTableSetting::ScaleColumns(TGridView& tree) const {
  // A vtwidth of 0 is what FromJSON gives when no width was stored. Only the entry with ID 0 is
  // consulted, and no column gets narrower than 10 pixels.
  if (vtwidth == 0 || vtwidth == tree.width()) return;
  const int i = IndexOfView(0);
  if (i < 0 || views[static_cast<std::size_t>(i)].ColWidths.size() < 2) return;
  const int step = (vtwidth - tree.width()) / static_cast<int>(views[static_cast<std::size_t>(i)].ColWidths.size());
  QHeaderView* header = tree.header();
  for (int c = 0; c < header->count(); ++c) header->resizeSection(c, std::max(10, header->sectionSize(c) + step));
}

// Each inner array is read by position: name, alignment, sum flag, sort type, width. Missing
// elements at its end read as empty or 0, so ["name"] alone is a valid column. Text that is not a
// JSON array gives an empty list, and elements that are no arrays are left out.
TColViewItems ParseViewColumns(std::string_view cols) {
  TColViewItems items;
  json::error_code ec;
  const json::value doc = json::parse(cols, ec);
  if (ec || !doc.is_array()) return items;
  for (const json::value& inner : doc.as_array()) {
    if (!inner.is_array()) continue;
    const json::array& a = inner.as_array();
    auto text = [&](std::size_t k) -> std::string {
      if (k >= a.size()) return {};
      if (a[k].is_string()) return std::string(a[k].as_string());
      // Other types come back as their JSON text, so a plain true or 1 passes the sum test below
      // just like the strings "true" and "1".
      return json::serialize(a[k]);
    };
    auto number = [&](std::size_t k) -> int {
      if (k >= a.size()) return 0;
      if (a[k].is_int64()) return static_cast<int>(a[k].as_int64());
      // Numbers may also come as strings: "80" gives 80, and text that does not start with a
      // number gives 0.
      if (a[k].is_string()) return std::atoi(std::string(a[k].as_string()).c_str());
      return 0;
    };
    TColViewItem item;
    item.FieldName = text(0);
    item.Alignment = static_cast<std::uint8_t>(number(1));
    const std::string sum = text(2);
    item.Sum = sum == "true" || sum == "True" || sum == "1";
    item.SortType = static_cast<std::uint8_t>(number(3));
    item.Width = number(4);
    items.push_back(std::move(item));
  }
  return items;
}

// This and the following functions each return one value per item in the items' order, so the same
// index means the same column in all of the lists.
std::vector<std::string> ViewFieldNames(const TColViewItems& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.FieldName);
  return out;
}
std::vector<std::string> ViewCaptions(const TColViewItems& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.Caption);
  return out;
}
std::vector<std::uint8_t> ViewAlignments(const TColViewItems& items) {
  std::vector<std::uint8_t> out;
  for (const auto& i : items) out.push_back(i.Alignment);
  return out;
}
std::vector<std::int32_t> ViewWidths(const TColViewItems& items) {
  std::vector<std::int32_t> out;
  for (const auto& i : items) out.push_back(i.Width);
  return out;
}
std::vector<std::uint8_t> ViewSortTypes(const TColViewItems& items) {
  std::vector<std::uint8_t> out;
  for (const auto& i : items) out.push_back(i.SortType);
  return out;
}
