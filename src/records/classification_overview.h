// The product's classification at a glance: an HTML table of its hazard
// classes with their H statements, the signal word and the EUH statements,
// and the pictograms to show beside it (at most six). Main thread.
#pragma once

#include <string>
#include <vector>

class TAllData;

struct TClassificationOverview {
  std::string html;                     // empty when the product has no classes
  std::vector<std::string> pictograms;  // GHS codes in display order, at most six
};

// classValue: the stored class identifiers (JSON list); hCodes: the stored H codes.
TClassificationOverview BuildClassificationOverview(TAllData& registry, const std::string& classValue,
                                                    const std::vector<std::string>& hCodes,
                                                    const std::string& language);
