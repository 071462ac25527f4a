// What a product takes over from the safety data sheet it is bound to: the
// rows offered (the working table ldMSDSTransfer, filled by
// MSDSKeyValueTable) and the field values a pick of them writes. Main thread.
#pragma once

#include <boost/json/value.hpp>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TAllData;

// One value of the sheet offered for the product.
struct TSheetValue {
  std::int64_t id = 0;       // the row of ldMSDSTransfer
  std::string key;           // the product's field
  boost::json::value value;  // as the sheet stores it
  std::string caption;       // the field's column caption
  std::string text;          // the value as shown
};

// The rows of ldMSDSTransfer in their order.
std::vector<TSheetValue> SheetTransferRows(TAllData& registry);

// The field values a pick writes, in the order they are to be written.
struct TSheetTransfer {
  // Every row was picked: the sheet-related fields start from an empty
  // sheet (the product name kept) before the picked values go in.
  bool fromEmptySheet = false;
  std::vector<std::pair<std::string, boost::json::value>> values;
};
// Nothing to write for an empty pick.
TSheetTransfer SheetTransferOf(TAllData& registry, const std::vector<TSheetValue>& rows,
                               const std::vector<std::int64_t>& picked);
