// Rows of the pick lists that no register table holds: workplace amounts of
// a product with package counts, one stock row of the quantity workbook.
// Amounts are kept in the base unit (kg, l) and divided by the package size
// in that unit (PackageCount), so a size in grams or millilitres counts right.
// Any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace reporting {

// One JSON object per workplace row [id, rsp, skl, prmn] of the "aou" text:
// {"aou", "rsp", "skl", "prmn", "rsp_ks", "skl_ks", "prmn_ks"}; "_ks" is the
// amount divided by the package size in the base unit (0 counts as 1). No
// rows gives one row for workplace 2000001 with zero amounts.
std::vector<std::string> BuildAouAmountRows(std::string_view aou, std::string_view packageSize,
                                            std::string_view unit);

// {"prod_id", "nazev_prod", "rsp", "rsp_ks", "skl", "skl_ks", "prmn",
// "prmn_ks", "jn", "baleni"} for one workplace row [workplace, rsp, skl,
// prmn]; an empty row gives an empty text.
// The amounts of a stock row in the order rsp, rsp_ks, skl, skl_ks, prmn,
// prmn_ks, from the row's rsp, skl and prmn texts.
std::array<double, 6> StockRowAmounts(std::string_view rsp, std::string_view skl, std::string_view prmn,
                                      std::string_view packageSize, std::string_view unit);

std::string BuildStockRowJson(const std::vector<std::string>& row, std::string_view prodId,
                              std::string_view prodName, std::string_view packageSize, std::string_view unit);

}  // namespace reporting
