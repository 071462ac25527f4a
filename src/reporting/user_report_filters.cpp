// User report filters, pictogram entries, the stored definition and the
// page widths.
#include "reporting/user_report_filters.h"

#include <algorithm>
#include <boost/json.hpp>
#include <charconv>
#include <cmath>

#include "foundation/list_column_texts.h"
#include "foundation/tolva_exception.h"
#include "foundation/units_texts.h"

namespace reporting {

namespace {

// Accepts one optional leading minus followed by ASCII digits, at most 19 characters with the sign
// counted. The check for a lone "-" is needed because all_of over an empty range is true and would
// let it through.
bool UserReportIdValue(std::string_view value) {
  if (value.empty() || value.size() > 19) return false;
  std::size_t start = value.front() == '-' ? 1 : 0;
  if (start == value.size()) return false;
  return std::all_of(value.begin() + static_cast<std::ptrdiff_t>(start), value.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// Statement codes ("H300", "EUH071", "P370+P378") and regulated-list marks.
bool UserReportCodeValue(std::string_view value) {
  if (value.empty() || value.size() > 40) return false;
  return std::all_of(value.begin(), value.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '+';
  });
}

// Chooses the form from the filter kind: statement codes and regulated-list marks may hold
// letters, digits and "+", while values of all other kinds must be integer ids. A new kind whose
// values hold letters has to be named here, or AddReportFilter rejects them.
bool UserReportValueOfForm(LoadData kind, std::string_view value) {
  return kind == ldGHSHP || kind == ldSVHC ? UserReportCodeValue(value) : UserReportIdValue(value);
}

std::vector<std::string> UserReportProductList(std::string_view field) {
  std::vector<std::string> list;
  ParseListColumn(field, 0, list);
  return list;
}

// The result is a view into the product's own texts, so it is valid only as long as those are.
// Under ldGHSHP the key decides: "P" reads the P field and any other key reads the H field. A kind
// not handled here yields an empty view.
std::string_view UserReportFieldOf(const TUserReportProduct& product, const TUserReportRecord& filter) {
  switch (filter.FilterKind) {
    case ldClass: return product.cls;
    case ldEccs:
    case ldSVHC: return product.items;
    case ldGHSHP: return filter.FilterKey == "P" ? product.p : product.h;
    default: return filter.FilterKind >= ldaou0 && filter.FilterKind <= ldaou49 ? product.aou : std::string_view();
  }
}

// Accepts numbers as well as number texts, so 3, 3.0 and "3" all give 3. A missing value or any
// other JSON type gives the fallback.
int UserReportIntOf(const boost::json::value* value, int fallback) {
  if (!value) return fallback;
  if (value->is_int64()) return static_cast<int>(value->as_int64());
  if (value->is_uint64()) return static_cast<int>(value->as_uint64());
  if (value->is_double()) return static_cast<int>(std::lround(value->as_double()));
  if (value->is_string()) {
    const auto& s = value->as_string();
    int out = fallback;
    const char* end = s.data() + s.size();
    // The text must be consumed to its end, so "12a" gives the fallback. For an empty or
    // overflowing text from_chars leaves out unchanged, so returning it still gives the fallback.
    if (std::from_chars(s.data(), end, out).ptr == end) return out;
  }
  return fallback;
}

// A value that is not a string comes back as its JSON text, so a list stored as the array [1,2]
// reads the same as one stored as the text "[1,2]". Missing and null both give an empty text.
std::string UserReportTextOf(const boost::json::object& doc, std::string_view name) {
  const auto* value = doc.if_contains(name);
  if (!value || value->is_null()) return {};
  if (value->is_string()) return std::string(value->as_string());
  return boost::json::serialize(*value);
}

// Inverse of UserReportGroupBits: 2 gives only NotContain, 3 gives both boxes, and a missing field
// reads as 0, which is neither.
TUserReportGroup UserReportGroupOf(const boost::json::object& doc, std::string_view name) {
  const int bits = UserReportIntOf(doc.if_contains(name), 0);
  return {(bits & 1) != 0, (bits & 2) != 0};
}

int UserReportGroupBits(const TUserReportGroup& group) { return (group.Combination ? 1 : 0) | (group.NotContain ? 2 : 0); }

}  // namespace

// The kind alone does not identify a filter, since H and P filters can share ldGHSHP and differ
// only by key. The index holds only until an earlier entry is removed.
int FindReportFilter(const TReportRecords& filters, LoadData kind, std::string_view key) {
  for (std::size_t i = 0; i < filters.size(); ++i)
    if (filters[i].FilterKind == kind && filters[i].FilterKey == key) return static_cast<int>(i);
  return -1;
}

void RemoveReportFilter(TReportRecords& filters, LoadData kind, std::string_view key) {
  const int index = FindReportFilter(filters, kind, key);
  if (index >= 0) filters.erase(filters.begin() + index);
}

// Values and display texts add up over repeated calls for the same kind and key, while Negate and
// Combination take the values of the latest call. Every value is checked before the list is
// touched, so a throw for a bad value leaves the filters as they were.
void AddReportFilter(TReportRecords& filters, LoadData kind, const std::string& key, std::string_view values,
                     const std::string& displayText, bool negate, bool combination) {
  const bool empty = values.empty() || values == "{}" || values == "[]";
  if (empty && !negate) return;
  std::vector<std::string> texts;
  if (!empty) texts = JSONDocToTexts(kind == ldGHSHP ? std::string_view(ExpandHPCodes(values)) : values);
  for (const auto& value : texts)
    if (!UserReportValueOfForm(kind, value)) throw ETolvaException(TError::Err_invalid_value, {value});

  int index = FindReportFilter(filters, kind, key);
  if (index < 0) {
    filters.push_back({});
    index = static_cast<int>(filters.size()) - 1;
  }
  // The reference is taken only after the possible push_back, which can move the records to new
  // memory.
  TUserReportRecord& filter = filters[static_cast<std::size_t>(index)];
  if (!displayText.empty()) filter.DisplayText += (filter.DisplayText.empty() ? "" : ", ") + displayText;
  filter.FilterKind = kind;
  filter.FilterKey = key;
  filter.Negate = negate;
  filter.Combination = combination;
  // A value already in the filter is skipped, so adding ["1","2"] and then ["2","3"] leaves 1, 2,
  // 3.
  for (auto& value : texts)
    if (std::find(filter.FilterValues.begin(), filter.FilterValues.end(), value) == filter.FilterValues.end())
      filter.FilterValues.push_back(std::move(value));
}

// Without values the loop never runs and the result is false, which RowPassesFilters turns into
// true for a negated filter. For regulated lists with combination, each mark must be carried by
// some listed substance, not necessarily the same one. A substance missing from marks counts as
// having none.
bool FilterMatches(const TUserReportRecord& filter, bool combination, const std::vector<std::string>& list,
                   const TRegulatedMarks& marks) {
  bool found = false;
  for (const auto& value : filter.FilterValues) {
    if (filter.FilterKind == ldSVHC) {
      found = std::any_of(list.begin(), list.end(), [&](const std::string& substance) {
        const auto it = marks.find(substance);
        return it != marks.end() && std::find(it->second.begin(), it->second.end(), value) != it->second.end();
      });
    } else {
      found = std::find(list.begin(), list.end(), value) != list.end();
    }
    // With combination the first missing value decides, without it the first hit does. Because of
    // this stop, found holds the answer for the whole filter after the loop and not just for the
    // last value tried.
    if (combination ? !found : found) break;
  }
  return found;
}

// Filters are joined by AND, and the first one that fails ends the loop. Negation is applied to
// the finished result of a filter: with combination set, a negated filter rejects only products
// that hold all its values, without it those that hold at least one.
bool RowPassesFilters(const TUserReportProduct& product, const TReportRecords& filters, const TRegulatedMarks& marks) {
  bool result = true;
  for (const auto& filter : filters) {
    const auto list = UserReportProductList(UserReportFieldOf(product, filter));
    result = FilterMatches(filter, filter.Combination, list, marks);
    if (filter.Negate) result = !result;
    if (!result) break;
  }
  return result;
}

// --- pictogram entries

int TGHSItems::AddGHSItem(const std::string& code, const std::string& pictogramCode, int row, int pictogram,
                          const std::string& text) {
  // The record lists Pictogram before Row while the parameters come in the opposite order. Both
  // are int, so swapping them here would still compile. Entries are only ever appended, which
  // keeps returned indexes valid.
  items_.push_back({code, pictogramCode, text, pictogram, row, false});
  return Count() - 1;
}

// Row -1 finds the pictogram's own entry.
int TGHSItems::FindGHSItemByRow(int pictogram, int row) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<std::size_t>(i)].Pictogram == pictogram && items_[static_cast<std::size_t>(i)].Row == row)
      return i;
  return -1;
}

// Own and list entries are both searched, and the first one added wins if a code occurs twice
// under a pictogram. The same code under another pictogram is a different entry.
int TGHSItems::FindGHSItemByCode(int pictogram, std::string_view code) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<std::size_t>(i)].Pictogram == pictogram && items_[static_cast<std::size_t>(i)].Code == code)
      return i;
  return -1;
}

// Sets the pictogram's own entry together with all of its list entries.
void TGHSItems::CheckGHSPictogram(int pictogram, bool checked) {
  for (auto& item : items_)
    if (item.Pictogram == pictogram) item.Checked = checked;
}

std::vector<std::string> TGHSItems::GHSCheckedCodes(int pictogram) const {
  std::vector<std::string> codes;
  for (const auto& item : items_)
    if (item.Pictogram == pictogram && item.Row >= 0 && item.Checked) codes.push_back(item.Code);
  return codes;
}

std::vector<std::string> TGHSItems::GHSSelectedCodes(int pictogram) const {
  std::vector<std::string> codes;
  for (const auto& item : items_)
    if (item.Pictogram == pictogram && item.Checked) codes.push_back(item.Code);
  return codes;
}

// With list entries H300 and H301 under "GHS01", checking both gives "GHS 01" and checking only
// H300 gives "GHS 01: H300". Checking nothing but the pictogram's own entry gives an empty text,
// because GHSCheckedCodes leaves that entry out.
std::string TGHSItems::GHSFilterText(int pictogram) const {
  const auto checked = GHSCheckedCodes(pictogram);
  if (checked.empty()) return {};
  int listed = 0;
  std::string pictogramCode;
  for (const auto& item : items_)
    if (item.Pictogram == pictogram) {
      if (item.Row >= 0) ++listed;
      if (pictogramCode.empty()) pictogramCode = item.PictogramCode;
    }
  // "GHS01" reads "GHS 01" when the whole pictogram is meant.
  const std::string spaced = pictogramCode.size() > 3 && pictogramCode.rfind("GHS", 0) == 0
                                 ? "GHS " + pictogramCode.substr(3)
                                 : pictogramCode;
  // A pictogram with a single list entry still names its code, hence the test for more than one.
  if (listed > 1 && static_cast<int>(checked.size()) == listed) return spaced;
  std::string joined;
  for (const auto& code : checked) joined += (joined.empty() ? "" : ", ") + code;
  return spaced + ": " + joined;
}

// Only sets checks and never clears any, so entries checked earlier stay checked. Codes without an
// entry under their pictogram are ignored.
void TGHSItems::ApplyGHSSelection(std::string_view stored) {
  const auto arrays = JSON2DToTexts(stored);
  for (std::size_t k = 0; k < arrays.size(); ++k)
    for (const auto& code : arrays[k]) {
      const int index = FindGHSItemByCode(static_cast<int>(k) + 1, code);
      if (index >= 0) items_[static_cast<std::size_t>(index)].Checked = true;
    }
}

// Codes are collected in the order of the hazard rows, and repeats are kept; AddReportFilter drops
// them when the text becomes a filter. It also takes the empty text as having no values.
std::string GHSFilterCodes(const TGHSItems& items, int pictogram, const std::vector<THazardPictogramRow>& hazards) {
  boost::json::array codes;
  if (pictogram < 0) {
    for (const auto& row : hazards)
      if (row.GhsType.find("GHS") != std::string::npos) codes.emplace_back(row.H);
  } else {
    const auto selected = items.GHSSelectedCodes(pictogram);
    if (selected.empty()) return {};
    std::string pictogramCode;
    for (int i = 0; i < items.Count(); ++i)
      if (items.At(i).Pictogram == pictogram) {
        pictogramCode = items.At(i).PictogramCode;
        break;
      }
    // A row counts only if both its pictogram type and the code it is listed under match, since
    // the same listing code may be selected under a different pictogram. What is collected is the
    // row's H code, not the selected code.
    for (const auto& row : hazards)
      if (row.GhsType == pictogramCode && std::find(selected.begin(), selected.end(), row.Ghs) != selected.end())
        codes.emplace_back(row.H);
  }
  if (codes.empty()) return {};
  return boost::json::serialize(codes);
}

// --- stored definition

void WriteUserReportDefinition(const TUserReportDefinition& definition, boost::json::object& document) {
  // A pictogram without codes still writes an empty array, because readers derive the pictogram
  // number from the position in the outer array.
  boost::json::array ghs;
  for (const auto& codes : definition.Pictograms) {
    boost::json::array one;
    for (const auto& code : codes) one.emplace_back(code);
    ghs.emplace_back(std::move(one));
  }
  document["ghs"] = std::move(ghs);
  document["h"] = definition.H;
  document["p"] = definition.P;
  document["eccs"] = definition.Eccs;
  document["ecd"] = definition.Ecd;
  document["cl"] = definition.Cl;
  document["n"] = definition.Name;
  document["gb"] = UserReportGroupBits(definition.Ghs);
  document["hb"] = UserReportGroupBits(definition.HGroup);
  document["pb"] = UserReportGroupBits(definition.PGroup);
  document["cb"] = UserReportGroupBits(definition.ClassGroup);
  document["eb"] = UserReportGroupBits(definition.EccsGroup);
  // Every view id that is not positive is stored as -1, the one value for no view.
  document["view"] = definition.View > 0 ? definition.View : -1;
  if (definition.View > 0 && definition.Sort) {
    boost::json::array sort;
    for (int value : *definition.Sort) sort.emplace_back(value);
    document["sort"] = std::move(sort);
  } else {
    // The document may come from an earlier save, so a sort left in it has to be removed once
    // there is no view or no sort. Fields not written here stay untouched.
    document.erase("sort");
  }
}

TUserReportDefinition ReadUserReportDefinition(const boost::json::object& document) {
  TUserReportDefinition definition;
  definition.Name = UserReportTextOf(document, "n");
  definition.H = UserReportTextOf(document, "h");
  definition.P = UserReportTextOf(document, "p");
  definition.Eccs = UserReportTextOf(document, "eccs");
  definition.Ecd = UserReportTextOf(document, "ecd");
  definition.Cl = UserReportTextOf(document, "cl");
  definition.Ghs = UserReportGroupOf(document, "gb");
  definition.HGroup = UserReportGroupOf(document, "hb");
  definition.PGroup = UserReportGroupOf(document, "pb");
  definition.ClassGroup = UserReportGroupOf(document, "cb");
  definition.EccsGroup = UserReportGroupOf(document, "eb");
  // The nested array is turned into JSON text first, so a "ghs" stored as an array and one stored
  // as text take the same path. Arrays beyond the ninth are ignored by the bound in the loop.
  const auto arrays = JSON2DToTexts(UserReportTextOf(document, "ghs"));
  for (std::size_t k = 0; k < arrays.size() && k < definition.Pictograms.size(); ++k) definition.Pictograms[k] = arrays[k];
  const int view = UserReportIntOf(document.if_contains("view"), -1);
  definition.View = view > 0 ? view : -1;
  const auto* sort = document.if_contains("sort");
  // A sort with fewer than four entries is dropped as a whole, and entries after the fourth are
  // ignored. A single unreadable entry becomes 0.
  if (definition.View > 0 && sort && sort->is_array() && sort->as_array().size() >= 4) {
    std::array<int, 4> values{};
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = UserReportIntOf(&sort->as_array()[i], 0);
    definition.Sort = values;
  }
  return definition;
}

// Stored columns count from 0 and pick rows from 1. With five columns, 4 gives row 5, while 5 and
// the stored -2 both give -1.
int SortRowFromStored(int storedColumn, int columnCount) {
  if (storedColumn < 0 || storedColumn >= columnCount) return -1;
  return storedColumn + 1;
}

// Row 3 is stored as column 2; rows 0 and -1 are both stored as -2, which SortRowFromStored reads
// back as -1.
int StoredSortColumn(int sortRow) { return sortRow > 0 ? sortRow - 1 : -2; }

// --- layout

std::vector<int> PagePercentWidths(const std::vector<int>& widths, int columnsPerPage) {
  std::vector<int> out(widths.size(), 0);
  // A page size of zero or less puts all columns on one page. The step could be 0 only for an
  // empty list, where the loop does not run.
  const std::size_t perPage = columnsPerPage > 0 ? static_cast<std::size_t>(columnsPerPage) : widths.size();
  for (std::size_t start = 0; start < widths.size(); start += perPage) {
    const std::size_t end = std::min(widths.size(), start + perPage);
    double sum = 0;
    for (std::size_t i = start; i < end; ++i) sum += std::max(0, widths[i]);
    // A page whose widths are all zero or negative keeps its zeros, which also avoids dividing by
    // zero.
    if (sum <= 0) continue;
    int total = 0;
    for (std::size_t i = start; i < end; ++i) {
      out[i] = static_cast<int>(std::lround(std::max(0, widths[i]) * 100.0 / sum));
      total += out[i];
    }
    // Rounding can miss 100 either way: three equal columns give 33, 33, 33 and the last becomes
    // 34, six give 17 each, 102 in all, and the last becomes 15. If every share rounds to 0, as
    // with 300 equal columns, the page is left alone.
    if (total > 0 && total != 100) out[end - 1] += 100 - total;
  }
  return out;
}

// Cuts the text into pieces that each end with their comma and fills lines with them. "H300, H301,
// H302" at width 11 gives "H300, H301," and then "H302". A piece is never split, so one longer
// than width takes a line of its own.
std::string WrapAfterCommas(const std::string& text, std::size_t width) {
  std::string out, line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t comma = text.find(',', start);
    const std::size_t end = comma == std::string::npos ? text.size() : comma + 1;
    const std::string piece = text.substr(start, end - start);
    if (!line.empty() && line.size() + piece.size() > width) {
      out += line + "\r\n";
      line.clear();
    }
    // Drops the one space that followed the comma when a piece opens a line; within a line the
    // space stays. The width test above still counts it.
    line += line.empty() && !piece.empty() && piece.front() == ' ' ? piece.substr(1) : piece;
    start = end;
  }
  // The last line is still pending when the loop ends and gets no line break.
  out += line;
  return out;
}

}  // namespace reporting
