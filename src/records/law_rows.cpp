/*
 * Looks up single laws by id, designation or web address, and works out which rows of the register
 * a type and part choice hides. Stored numbers arrive as text and pass through one strict parser
 * that answers -1 for anything else, so the callers' range checks also cover unreadable values. A
 * missing table or row gives an empty answer.
 */
#include "records/law_rows.h"

#include <algorithm>
#include <boost/json.hpp>
#include <charconv>

#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace {

// The whole text must be a decimal number: "12" gives 12, while "", " 12" and "12a" give -1. A
// stored "-1" therefore looks the same as a failure.
std::int64_t LawNumber(std::string_view text) {
  std::int64_t n = 0;
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), n);
  return err == std::errc() && end == text.data() + text.size() ? n : -1;
}

TBasicData* LawTable(TAllData& registry) { return registry.GetObject(ldLegislativa); }

}  // namespace

TLInfo ReadLawRecord(TAllData& registry, std::int64_t id) {
  TLInfo info;
  info.idText = std::to_string(id);
  // The id text stands in as the address until a web address is found, so a record that is not
  // found still carries both.
  info.address = info.idText;
  TBasicData* table = LawTable(registry);
  if (!table) return info;
  const auto rows = table->SelectByID({"lid", "nazev", "url", "filestamp", "valid"}, 0, id);
  if (!rows || !rows->HasData()) return info;
  info.found = true;
  info.designation = std::string(rows->GetU(1, 0));
  info.name = std::string(rows->GetU(1, 1));
  const std::string url(rows->GetU(1, 2));
  info.fileStamp = std::string(rows->GetU(1, 3));
  // Only a stored zero makes the law invalid; an empty or unreadable value parses as -1 and counts
  // as valid.
  info.valid = LawNumber(rows->GetU(1, 4)) != 0;
  info.web = !url.empty();
  if (info.web) info.address = url;
  return info;
}

std::string FindLawIDByLid(TAllData& registry, const std::string& lid) {
  TBasicData* table = LawTable(registry);
  if (!table || lid.empty()) return {};
  const auto rows = table->Select({"lid"}, {lid}, {"id"}, 0, "");
  if (!rows || !rows->HasData()) return {};
  return std::string(rows->GetU(1, 0));
}

std::optional<std::string> LawLidOfId(TAllData& registry, const std::string& idText) {
  const std::int64_t id = LawNumber(idText);
  if (id <= 0) return std::nullopt;
  const TLInfo info = ReadLawRecord(registry, id);
  return info.found ? std::optional<std::string>(info.designation) : std::nullopt;
}

std::optional<std::string> LawNameOfUrl(TAllData& registry, const std::string& url) {
  TBasicData* table = LawTable(registry);
  if (!table) return std::nullopt;
  const auto rows = table->Select({"url"}, {url}, {"nazev"}, 0, "");
  if (!rows || !rows->HasData()) return std::nullopt;
  return std::string(rows->GetU(1, 0));
}

std::vector<std::int64_t> FilterIDs(const std::string& jsonList) {
  std::vector<std::int64_t> ids;
  boost::system::error_code ec;
  const boost::json::value v = boost::json::parse(jsonList, ec);
  if (ec || !v.is_array()) return ids;
  for (const auto& item : v.as_array()) {
    // Numbers are taken with any sign, but texts only when they read as zero or more:
    // [1,"2","x","-3"] gives 1 and 2.
    if (item.is_int64()) ids.push_back(item.as_int64());
    else if (item.is_string()) {
      const std::int64_t n = LawNumber(item.as_string());
      if (n >= 0) ids.push_back(n);
    }
  }
  return ids;
}

std::vector<std::int64_t> LawRowsHiddenBy(TAllData& registry, const std::vector<std::int64_t>& types,
                                          const std::vector<std::int64_t>& parts) {
  std::vector<std::int64_t> hidden;
  TBasicData* table = LawTable(registry);
  if (!table || (types.empty() && parts.empty())) return hidden;
  const auto rows = table->Select({}, {}, {"id", "typ", "part"}, 0, "");
  if (!rows) return hidden;
  const auto has = [](const std::vector<std::int64_t>& list, std::int64_t n) {
    return std::find(list.begin(), list.end(), n) != list.end();
  };
  for (int r = 1; r <= rows->RowCount(); ++r) {
    const std::int64_t id = LawNumber(rows->GetU(r, 0));
    // An unreadable type counts as -1, so the row is hidden unless -1 is itself among the chosen
    // types.
    bool hide = !types.empty() && !has(types, LawNumber(rows->GetU(r, 1)));
    if (!hide && !parts.empty()) {
      const std::vector<std::int64_t> own = FilterIDs(std::string(rows->GetU(r, 2)));
      // With parts 2 and 5 chosen, a row with "[1,2]" stays and one with "[1,3]" is hidden. A row
      // without parts is hidden too, because none_of is true for an empty list.
      hide = std::none_of(own.begin(), own.end(), [&](std::int64_t p) { return has(parts, p); });
    }
    if (hide && id > 0) hidden.push_back(id);
  }
  return hidden;
}
