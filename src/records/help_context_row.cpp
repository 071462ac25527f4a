/*
 * Finds the help table's row for a context number by reading the rows in order and stopping at the
 * first match; a missing table, a zero context or no match gives the default row with found false.
 */
#include "records/help_context_row.h"

#include <cctype>
#include <cstdint>
#include <vector>

#include "foundation/text_conversion.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

THelpContextRow ReadHelpContextRow(TAllData& registry, int context, const std::string& language) {
  THelpContextRow row;
  TBasicData* table = registry.GetObject(ldHelp);
  if (!table || context == 0) return row;
  // The language names a field: only a language code may.
  const bool code = language.size() == 2 && std::isupper(static_cast<unsigned char>(language[0])) &&
                    std::isupper(static_cast<unsigned char>(language[1]));
  std::vector<std::string> fields{"hcontent", "ref"};
  if (code) fields.push_back(language);
  const auto rows = table->Select({}, {}, fields, 0, "");
  for (int r = 1; rows && r <= rows->RowCount(); ++r) {
    std::int64_t number = 0;
    if (!TryTextToInt64(rows->GetU(r, 0), number) || number != context) continue;
    row.found = true;
    row.ref = std::string(rows->GetU(r, 1));
    // Column 2 was selected only for an accepted language code, so the title is read under the
    // same condition.
    if (code) row.title = std::string(rows->GetU(r, 2));
    return row;
  }
  return row;
}
