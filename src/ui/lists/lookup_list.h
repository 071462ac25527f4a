// Picking the value of a lookup edit: the pick button opens the list window
// of the edit's table (from the edit-form pool), and the chosen rows' key
// and display text go back into the edit and its registry entry. Main thread.
#pragma once

#include <cstdint>

#include "store/load_data.h"

class QWidget;
class TControlData;
class tState;

// The list options a lookup asks for (before the entry's own additions and
// removals are applied by OpenLookupList).
std::uint32_t LookupListOptions(const tState& state, LoadData table);
// The list options and editor flags after the per-table rules and the entry's own changes.
struct TLookupListSetup {
  std::uint32_t options = 0;
  std::uint16_t editorFlags = 0;
};
TLookupListSetup LookupListSetup(const tState& state, const TControlData& entry, bool tableHasFixedFilter);

// Opens the list of the control's lookup table and takes the chosen value.
void OpenLookupList(QWidget* control);
