// What the classification wizard knows of a mixture when it decides which
// questions to ask: the components, the mixture's H codes and its physical
// data; the conditions of the wizard's rows tested against it, and the
// answers the wizard gives itself in guide mode. Main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/hp_sentence.h"
#include "records/item_info.h"

class TAllData;

struct TWizardFilter {
  TItemInfoRecords Items;
  std::vector<std::string> HCodes;                 // the mixture's, each once, in the order found
  std::optional<double> FlashPoint, BoilingPoint;  // empty: not given (a real -1 °C is a value)
  std::optional<double> PH;                        // empty: not given
  std::string StateText;
  std::int32_t StateCode = 0;
  bool StateGiven = false;  // the product or the user named the state
  bool Aerosol = false;
  std::vector<std::vector<std::string>> ItemHCodes;  // per component: the codes it carries
};

// A flash point, boiling point or pH as stored or typed: the end value of its range text; empty when the text
// is empty or no number.
std::optional<double> WizardRangeEnd(std::string_view text);
// The product's state code (0 solid, 1 gas, 2 liquid, 3 aerosol; others as the service maps them).
void SetWizardState(TWizardFilter& filter, std::int32_t code);
// From the product document (JSON text) and its components.
TWizardFilter BuildWizardFilter(TAllData& registry, std::string_view productDocument, const TItemInfoRecords& items);
// Sum (or largest) upper concentration of the components carrying any of the codes; 0 when none does.
double MixtureConcentration(const TWizardFilter& filter, const std::vector<std::string>& codes, bool sum);
// Position (from 1) in HCodes of the first listed code found there; 0 when none is.
int HasAnyHCode(const TWizardFilter& filter, const std::vector<std::string>& codes);
// Whether a row's condition (JSON object text) holds; "nwk" writes the code it tried last.
bool EvaluateWizardCondition(const TWizardFilter& filter, bool guide, std::string_view condition,
                             std::string& outputCode);
// The answers of page 2 in guide mode, from that page's rows (JSON texts in their order).
void AutoAnswer(const TWizardFilter& filter, bool guide, const std::vector<std::string>& pageRows,
                TWizardResults& answers);
