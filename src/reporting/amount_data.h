// The rows of the substance amount report: how much of each substance the
// annual consumption ("rsp") of a data file's products uses (summary mode),
// or which products hold one chosen substance (substance mode). Amounts
// are counted in the base unit before they are summed. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

#include "store/load_data.h"

class TAllData;

namespace reporting {

struct TAmountRequest {
  LoadData File = ldNone;                 // the active data file's table
  std::vector<std::int64_t> Workplaces;   // chosen workplaces; none: all
  std::vector<std::int64_t> States;       // chosen states of use; none: all
  std::vector<std::int64_t> Substances;   // chosen substances; none: summary mode
  std::string Threshold;                  // kg, either decimal separator; not a number counts as 0
  std::string Language;
};

// True when chosen is empty or one of its ids is the first value of an
// entry of the list (a JSON array of values or of arrays).
bool MatchesFirstValues(std::string_view list, const std::vector<std::int64_t>& chosen);

// The product's consumption over all its workplaces as mass (kg): the "rsp"
// values in the base unit of unit, times the density unless it is a mass
// (a density of 0 or none counts as 1).
double ProductConsumptionMass(std::string_view aou, std::string_view unit, std::string_view density);

// Substance mode: {"ID", "prod_id", "nazev_prod", "value", "hmp", "hm"} per
// product; summary mode: {"ID", "index", "ein", "cas", "text", "value"} per
// substance whose summed mass is greater than the threshold.
boost::json::array BuildAmountData(TAllData& registry, const TAmountRequest& request,
                                   const std::function<void(int)>& progress = {});

}  // namespace reporting
