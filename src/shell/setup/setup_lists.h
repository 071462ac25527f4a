// Which groups, tiles and lists of the settings hub a user sees: the tiles
// by the user's rights, each group's lists in tab order with the right the
// list needs and the options of its embedded list. No window here.
#pragma once

#include <cstdint>
#include <vector>

#include "store/load_data.h"
#include "store/user_rights.h"

class tState;

// The tile tags: the program page and the list groups.
enum TSetupGroup : int {
  sgProgram = 0, sgFiles = 2, sgUsers = 3, sgSubstances = 4, sgOther = 5, sgHistory = 6,
};

struct TSetupListEntry {
  LoadData kind = ldNone;
  TUserRights right;            // empty: always shown
  std::uint16_t options = 0;    // the embedded list's option word
  bool workplaces = false;      // the workplace list of the active data file
  int titleFromTranslation = -1;  // -1 the table's title; else 0/1 element of "mtr_other" "v", 2 "btn_eccs" "h2"
};

// The lists of a group in tab order, before any right is tested.
const std::vector<TSetupListEntry>& SetupGroupLists(int group);
// Whether the user may see the list (the workplace list also needs an active data file).
bool CanShowSetupList(const tState& state, const TSetupListEntry& entry, bool dataFileActive);
// Whether the tile of the group shows for the user.
bool SetupTileVisible(const tState& state, int group);
