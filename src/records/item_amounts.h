// Amounts of register items per area of use (workplace): one component's
// amount per area, totals of an amount column, package counts, tonnes, the
// stored fields behind computed grid columns, and the composition of a
// mixture made of other mixtures. Nothing raises on missing data. Main
// thread, or any thread that may read the store.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/item_info.h"
#include "store/load_data.h"

class TAllData;

// Column of an "aou" row: "rsp"/"rsp_ks" 1, "skl"/"skl_ks" 2,
// "prmn"/"prmn_ks" 3, "xxxx" 0; -1 for any other name.
int AmountColumnIndex(std::string_view column);

// The amount of a component of concentration (percent, either decimal
// separator) in each area of use of item id, as mass, joined by separator;
// empty for concentration 0, no table or an id that is not positive.
std::string ItemAmount(TAllData& registry, std::string_view concentration, LoadData items,
                       std::string_view separator, std::int64_t id);
// The amount in tonnes (base unit, as mass by the density, / 1000), rounded
// to decimals when above 0.
double AmountInTonnes(std::string_view unit, int decimals, double density, double amount);
// The sum of a column over the areas of use; "ks" columns count packages of
// the item's package size (a size of 0 stops the sum there).
double AouAmountTotal(TAllData& registry, std::string_view aou, LoadData items, std::string_view column,
                      std::int64_t id);
// The number of packages per area of use (halves to even), joined by
// separator; empty when the package size is 0.
std::string PackageCountsByAou(TAllData& registry, std::string_view aou, LoadData items, std::string_view column,
                               std::string_view separator, std::int64_t id);

struct TComputedColumns {
  std::vector<std::string> Fields;  // the columns, computed ones replaced by their stored field
  std::string Names;                // the columns as a JSON array when one was replaced, else empty
};
TComputedColumns SplitComputedColumns(const std::vector<std::string>& columns);

// The components of a mixture made of safety data sheets given as
// [[sheet id, percent], ...]: each component's limits are the sums of its
// limits in the sheets times the sheets' shares; highest upper limit first.
TItemInfoRecords ParseItemInfos(TAllData& registry, std::string_view sheets);
