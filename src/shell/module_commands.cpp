#include "shell/module_commands.h"

std::uint32_t ListOptionWord(LoadData table) {
  switch (table) {
    case ldEccs:
    case ldDistributor: return 0x503D;
    case ldMSDS:
    case ldAddon: return 0x523D;
    case ldDocTemplate: return 0x123D;
    case ldClass:
    case ldGHSHP: return 0x102D;
    case ldCompany:
    case ldUser:
    case ldFiles: return 0x113D;
    default: return 0x103D;
  }
}

bool NeedsActiveFile(LoadData table) {
  const int value = static_cast<int>(table);
  return table == ldtable0 || (value >= static_cast<int>(ldaou0) && value <= static_cast<int>(ldaou0) + 49);
}

std::int64_t ModuleRowID(int subCode, bool flag, const TFocusedItem& focused) {
  switch (subCode) {
    case mcADRForms: return focused.hasTransport ? focused.id : -1;
    case mcSafetyCards: return flag ? focused.id : -1;
    case mcCHES: return focused.hasChes ? focused.id : -1;
    case mcLabel:
    case mcExpScenario: return focused.id;
    default: return -1;
  }
}

bool FixedReportBuilt(int subCode) {
  switch (subCode) {
    case mcAccident:
    case mcCompare:
    case mcAmount:
    case mcListReport:
    case mcEco:
    case mcAllFiles:
    case mcLZV:
    case mcInspect:
      return true;
    default:
      return false;
  }
}
