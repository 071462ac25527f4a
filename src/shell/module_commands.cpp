/*
 * Fixed answers about tables and module sub-codes, worked out from the arguments and the table's
 * list rules; nothing here changes any state.
 */
#include "shell/module_commands.h"

#include "screens/table_list_rules.h"
#include "ui/lists/edit_list_options.h"

std::uint32_t ListOptionWord(LoadData table) {
  // Lists open with the edit strip (add, edit, delete), history and no fixed
  // filter; the screen owning the table adds or drops its own.
  constexpr std::uint32_t kUsual =
      eoEditStrip | eoHistory | eoOnlyAdd | eoOnlyEdit | eoOnlyDelete | eoClearFixedFilter;
  const TTableListRules* rules = TableListRulesOf(table);
  // Drops apply after adds, so an option named in both ends up off; a table without rules keeps
  // the usual word.
  return rules ? (kUsual | rules->addOptions) & ~rules->dropOptions : kUsual;
}

bool NeedsActiveFile(LoadData table) {
  const int value = static_cast<int>(table);
  // Fifty consecutive values from ldaou0, both ends included: 133 + 49 = 182.
  return table == ldtable0 || (value >= static_cast<int>(ldaou0) && value <= static_cast<int>(ldaou0) + 49);
}

std::int64_t ModuleRowID(int subCode, bool flag, const TFocusedItem& focused) {
  switch (subCode) {
    case mcADRForms: return focused.hasTransport ? focused.id : -1;
    // Without the flag the focused id is ignored and the cards open on all items.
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
