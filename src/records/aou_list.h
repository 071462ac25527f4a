// The workplaces (areas of use) of a product: its "aou" rows [workplace ID,
// rsp, skl, prmn] with the names from the data file's workplace list.
// Nothing raises; the web API reads them on its request threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "store/load_data.h"

class TAllData;

struct TAouRecord {
  std::int64_t ID = 0;
  std::string Name;  // "aou" of the workplace list
  std::string fa;
  std::int64_t zo = -1;
  double rsp = 0, skl = 0, prmn = 0;
};
using TAouList = std::vector<TAouRecord>;

// Parses an "aou" text; names come from aouTable when it is a workplace list (ldaou0..49).
TAouList ParseAouList(TAllData& registry, std::string_view text, LoadData aouTable, const std::string& lang);
// The workplaces of a data-file row, named from the file's own workplace list.
TAouList LoadAouOfRow(TAllData& registry, LoadData table, const std::string& lang, std::int64_t id);
QString AouListText(const TAouList& list);
QString AouFaText(const TAouList& list);
