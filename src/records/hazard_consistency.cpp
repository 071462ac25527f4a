/*
 * Compares the H statements stored with a product with those its hazard classes imply, and words
 * the differences as one notice. The statements implied are grouped by class, then checked both
 * ways: classes with none of their statements present, and own statements no class implies. A
 * missing row also gives empty text.
 */
#include "records/hazard_consistency.h"

#include <algorithm>
#include <map>
#include <vector>

#include "foundation/json_arrays.h"
#include "foundation/json_list_texts.h"
#include "foundation/text_editing.h"
#include "records/hghs_info.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

std::string HazardMismatchNotice(TAllData& registry, LoadData table, std::int64_t id, const std::string& language) {
  TBasicData* data = registry.GetObject(table);
  auto row = data ? data->SelectByID({"h", "class", "prod_id", "nazev_prod"}, 0, id) : nullptr;
  if (!row || !row->HasData()) return {};
  const std::string hText(row->GetU(1, 0));
  const std::string classes(row->GetU(1, 1));
  std::vector<std::string> own;
  // The statements may be stored as a JSON array or separated by semicolons; both end up as
  // trimmed, non-empty codes.
  for (const std::string& code : IsJSONArrayText(hText) ? JSONArrayToTexts(hText) : SplitToTexts(hText, ";"))
    if (const std::string c = TrimUTF8(code); !c.empty()) own.push_back(c);
  THGHSInfo list;
  LoadHGHSInfo(registry, list, classes, language, THazardTexts::Load);
  std::vector<std::string> implied;
  // Each class with its statements, in the order of the list.
  std::vector<std::int32_t> classOrder;
  // The map sorts by identifier, so classOrder keeps the order in which the classes first appear.
  std::map<std::int32_t, std::pair<std::string, std::vector<std::string>>> byClass;
  for (const THGHSInfoRecord& record : list) {
    implied.push_back(record.h);
    auto& entry = byClass[record.ClassID];
    // An empty name marks an entry that operator[] has just made.
    if (entry.first.empty()) {
      classOrder.push_back(record.ClassID);
      entry.first = record.ClassText.empty() ? record.ClassShort : record.ClassText;
    }
    entry.second.push_back(record.h);
  }
  std::vector<std::string> parts;
  for (std::int32_t classId : classOrder) {
    const auto& [name, codes] = byClass[classId];
    // One shared statement is enough: a class implying H300 and H310 is covered by H310 alone.
    const bool covered = std::any_of(codes.begin(), codes.end(),
                                     [&](const std::string& c) { return std::find(own.begin(), own.end(), c) != own.end(); });
    if (covered) continue;
    std::string joined;
    for (const std::string& c : codes) joined += (joined.empty() ? "" : ", ") + c;
    parts.push_back(name + " (" + joined + ")");
  }
  for (const std::string& code : own)
    if (code.find("EUH") == std::string::npos && std::find(implied.begin(), implied.end(), code) == implied.end())
      parts.push_back("(" + code + ")");
  // Tested before the product's name is added, so agreement gives empty text and not a bare
  // heading.
  if (parts.empty()) return {};
  std::string notice = std::string(row->GetU(1, 2)) + " " + std::string(row->GetU(1, 3)) + ": ";
  for (std::size_t i = 0; i < parts.size(); ++i) notice += (i ? ", " : "") + parts[i];
  return notice;
}
