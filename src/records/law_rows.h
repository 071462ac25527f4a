// The rows of the legislation table as the register and its browser read
// them: one law's record, a law by its designation, and the rows a type
// and part choice hides. No widgets; main thread (the register store).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TAllData;

// The record of the document a page shows.
struct TLInfo {
  std::string designation;  // "lid", or a web page's title
  std::string name;         // "nazev"
  std::string idText;
  std::string address;      // "url", else the ID text
  std::string fileStamp;
  bool valid = false;
  bool web = false;
  bool found = false;
};

// The record of row id; found is false when there is no such row.
TLInfo ReadLawRecord(TAllData& registry, std::int64_t id);
// The row ID (decimal) of the law with the designation; empty when none.
std::string FindLawIDByLid(TAllData& registry, const std::string& lid);
// The designation of row id, or the name of the row with that "url".
std::optional<std::string> LawLidOfId(TAllData& registry, const std::string& idText);
std::optional<std::string> LawNameOfUrl(TAllData& registry, const std::string& url);

// An ID list of a filter ("[1,2]"); empty for "", "[]", "{}" or text that does not read.
std::vector<std::int64_t> FilterIDs(const std::string& jsonList);
// The IDs of the rows a filter hides: a type outside types, or no part among
// parts (a row without parts too); an empty choice hides nothing for its filter.
std::vector<std::int64_t> LawRowsHiddenBy(TAllData& registry, const std::vector<std::int64_t>& types,
                                          const std::vector<std::int64_t>& parts);
