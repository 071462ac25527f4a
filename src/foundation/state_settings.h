// Values of the application state that foundation routines read. The state
// fills them at start and whenever they change (data language, the unit list
// of the info table); foundation never reaches up into the store for them.
#pragma once

#include <memory>
#include <string>
#include <vector>

// The current data language ("CZ", "EN", ...); empty until the state sets it.
// Any thread.
std::string DataLanguage();
void SetDataLanguage(std::string code);

// The unit names used in free texts, in the order they are looked for (the
// info table's "dpunit" row). Any thread; readers get a snapshot.
std::shared_ptr<const std::vector<std::string>> InfoUnitList();
void SetInfoUnitList(std::vector<std::string> units);
