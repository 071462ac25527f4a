/*
 * Reads the offered sheet values from the working table and turns a set of picked row ids into an
 * ordered list of field values. When the pick covers every row, the fields of an empty template
 * record are listed first and the picked values after them. The list may therefore hold a key
 * twice, and it has to be written front to back for the picked value to win.
 */
#include "records/sheet_transfer.h"

#include <algorithm>
#include <boost/json.hpp>

#include "foundation/text_conversion.h"
#include "platform/window_messages.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "store/result_table.h"

namespace json = boost::json;

std::vector<TSheetValue> SheetTransferRows(TAllData& registry) {
  std::vector<TSheetValue> rows;
  TBasicData* transfer = registry.GetObject(ldMSDSTransfer);
  if (!transfer) return rows;
  auto result = transfer->Select({}, {}, {"id", "key", "value", "keyname", "valuename"}, 0, "");
  if (!result) return rows;
  // Result rows count from 1, columns from 0 in the order selected above.
  for (int r = 1; r <= result->RowCount(); ++r) {
    TSheetValue row;
    row.id = UTF8ToInt64Def(std::string(result->GetU(r, 0)), 0);
    row.key = result->GetU(r, 1);
    boost::system::error_code ec;
    const std::string stored(result->GetU(r, 2));
    // Text that parses keeps its JSON type: a stored 12 becomes a number, not the text "12".
    json::value value = json::parse(stored, ec);
    // A text value is kept as its text when the column holds it bare.
    row.value = ec ? json::value(stored) : std::move(value);
    row.caption = result->GetU(r, 3);
    row.text = result->GetU(r, 4);
    rows.push_back(std::move(row));
  }
  return rows;
}

TSheetTransfer SheetTransferOf(TAllData& registry, const std::vector<TSheetValue>& rows,
                               const std::vector<std::int64_t>& picked) {
  TSheetTransfer transfer;
  // Must come first: all_of below is true for an empty list of rows and would ask for an empty
  // sheet.
  if (picked.empty()) return transfer;
  const auto isPicked = [&picked](const TSheetValue& row) {
    return std::find(picked.begin(), picked.end(), row.id) != picked.end();
  };
  transfer.fromEmptySheet = std::all_of(rows.begin(), rows.end(), isPicked);
  if (transfer.fromEmptySheet)
    if (TBasicData* sheets = registry.GetObject(ldMSDS)) {
      // Without a usable template record only the picked values are listed, though fromEmptySheet
      // stays true.
      auto empty = TJSONData::CreateFromTemplate(nullptr, "tolva", sheets, -1, TRecordLanguages::One, TWindowHandle());
      if (empty && empty->Valid && !empty->Records.empty())
        if (const json::object* fields = empty->Records[0].Document.if_object())
          for (const auto& [key, value] : *fields)
            if (key != "nazev_prod") transfer.values.emplace_back(key, value);
    }
  // Walks the rows, not the pick, so values follow the table's order whatever order the ids came
  // in.
  for (const TSheetValue& row : rows)
    if (isPicked(row)) transfer.values.emplace_back(row.key, row.value);
  return transfer;
}
