// The document gallery's settings of a test run (tools/document-gallery):
// TOLVA_GALLERY_SUBSET for the quick run, TOLVA_GALLERY_PART=i/n for the
// i-th of n processes that build the documents side by side.
#pragma once

#include <boost/json.hpp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "reporting/safety_card.h"

namespace testing_support {

inline bool GallerySubset() {
  const char* subset = std::getenv("TOLVA_GALLERY_SUBSET");
  return subset && *subset && std::string(subset) != "0";
}

// {i, n} from "i/n"; {0, 1} (everything) when unset or malformed.
inline std::pair<int, int> GalleryPart() {
  const char* part = std::getenv("TOLVA_GALLERY_PART");
  int index = 0, count = 0;
  if (!part || std::sscanf(part, "%d/%d", &index, &count) != 2 || count < 1 || index < 0 || index >= count)
    return {0, 1};
  return {index, count};
}

// Whether the nth item of a gallery's list is this process's to build.
inline bool InGalleryPart(int nth) {
  const auto [index, count] = GalleryPart();
  return nth % count == index;
}

// What the checks hold a safety card against, from the card's data: statement
// texts, codes (printed apart from them), signal word, pictograms, and the
// text of each section the card prints.
inline boost::json::object GalleryCardData(const boost::json::object& card, const std::string& language) {
  namespace json = boost::json;
  json::array texts, codes, pictograms;
  for (const char* list : {"h", "htext", "p", "ptext"})
    for (const json::value& item : card.at(list).as_array())
      (std::string(list).find("text") == std::string::npos ? codes : texts).push_back(item);
  for (std::int64_t i = 0; i < card.at("ghsimgcount").to_number<std::int64_t>(); ++i)
    pictograms.push_back(card.at("imgghs" + std::to_string(i)));
  json::object sections;
  for (const char* field : reporting::SafetyCardSections(card.at("template").to_number<int>() == 0 ? 1 : 2))
    sections[field] = card.contains(field) ? card.at(field) : json::value("");
  return json::object{{"lang", language},         {"document", "card"},     {"h_list", texts},
                      {"codes", codes},           {"signalword", card.at("warning")},
                      {"ghsimage", pictograms},   {"sections", sections}};
}

}  // namespace testing_support
