// The small rules of the safety-card window that need no window: the
// equipment toggles' pairs and the H filter of the category cards.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "reporting/safety_card.h"

// The toggles down when the window opens: gloves, respirator, shoes, glasses.
inline constexpr reporting::TEquipment kSafetyCardEquipmentStart = {true, true, false, true, true, false, false, false};

// After the user flipped the toggle index: respirator and mask, glasses and
// shield are each other's opposite; apron and clothing never both down.
void SafetyCardEquipmentClick(reporting::TEquipment& equipment, int index);

// The three category lists merged, each code once, in their order.
std::vector<std::string> SafetyCardDefaultHFilter(const std::array<std::vector<std::string>, 3>& lists);

// Whether a product with these H codes (a JSON array or a ";" list) stays
// in the list: an empty filter keeps every product.
bool SafetyCardHFilterKeeps(const std::string& productH, const std::vector<std::string>& filter);
