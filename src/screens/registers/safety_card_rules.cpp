/*
 * Holds the window-free rules of the safety card: which equipment toggles exclude each other, and
 * which products an H code filter keeps.
 */
#include "screens/registers/safety_card_rules.h"

#include <algorithm>

#include "foundation/json_arrays.h"
#include "foundation/json_list_texts.h"
#include "foundation/text_editing.h"

// Expects the clicked toggle in its new state and adjusts only its partner. Of 1 and 2, and of 4
// and 5, a click leaves exactly one on, so switching 1 off turns 2 on; 6 and 7 may both be off.
void SafetyCardEquipmentClick(reporting::TEquipment& equipment, int index) {
  switch (index) {
    case 1: equipment[2] = !equipment[1]; break;
    case 2: equipment[1] = !equipment[2]; break;
    case 4: equipment[5] = !equipment[4]; break;
    case 5: equipment[4] = !equipment[5]; break;
    case 6: if (equipment[6]) equipment[7] = false; break;
    case 7: if (equipment[7]) equipment[6] = false; break;
    default: break;
  }
}

// Keeps the order of first appearance: {A, B}, {B, C}, {} give A, B, C.
std::vector<std::string> SafetyCardDefaultHFilter(const std::array<std::vector<std::string>, 3>& lists) {
  std::vector<std::string> merged;
  for (const auto& list : lists)
    for (const std::string& code : list)
      if (std::find(merged.begin(), merged.end(), code) == merged.end()) merged.push_back(code);
  return merged;
}

bool SafetyCardHFilterKeeps(const std::string& productH, const std::vector<std::string>& filter) {
  if (filter.empty()) return true;
  // Accepts a JSON array or text like "H225; H301"; trimming makes the second code match "H301".
  // Whole codes are compared, so "H360F" does not match "H360".
  const auto codes = IsJSONArrayText(productH) ? JSONArrayToTexts(productH) : SplitToTexts(productH, ";");
  for (const std::string& code : codes)
    if (std::find(filter.begin(), filter.end(), TrimUTF8(code)) != filter.end()) return true;
  return false;
}
