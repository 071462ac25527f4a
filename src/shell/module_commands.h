// The commands the main window's dispatcher runs: module sub-codes, the
// actions a control is registered with, the list window's option word per
// table and which row a module gets. Qt-free; any thread.
#pragma once

#include <cstdint>

#include "store/load_data.h"

// Module sub-codes (action 5).
enum TModuleCommand : int {
  mcAccident = 0, mcCompare = 1, mcAmount = 2, mcListReport = 3, mcAllFiles = 4, mcInspect = 5, mcLZV = 6,
  mcEco = 7, mcUserReport = 8, mcADRForms = 9, mcSafetyCards = 10, mcCMR = 11, mcCHES = 12, mcLabel = 13,
  mcExpScenario = 14
};
inline constexpr int kModuleCommandCount = 15;

// What a registered control does.
enum TCommandAction : std::uint8_t { caOpen = 1, caSelect = 2, caList = 3, caModule = 5 };

// The option word of the list window a table opens in.
std::uint32_t ListOptionWord(LoadData table);
// 83 stands for the active data file's items, 133 to 182 for its workplaces.
bool NeedsActiveFile(LoadData table);

// What is known of the focused product when a module starts.
struct TFocusedItem {
  std::int64_t id = -1;
  bool hasTransport = false;  // transport data that is not exempt
  bool hasChes = false;       // a hazard statement of the notification list
};
// The row a module opens on; -1 means all items.
std::int64_t ModuleRowID(int subCode, bool flag, const TFocusedItem& focused);
// The fixed reports whose dialogs this program has.
bool FixedReportBuilt(int subCode);
