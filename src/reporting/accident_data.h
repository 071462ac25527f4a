// The data record of the major-accident report: the accident table, the
// lookup texts and the products of the chosen data files read from the
// store and run through the rules of accident_rules.h. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/json/fwd.hpp>

class TAllData;

namespace reporting {

struct TAccidentRequest {
  std::vector<std::string> Files;        // data-file ids such as "t2000001"
  std::vector<std::int64_t> Operations;  // chosen workplaces; none means all
  std::string Language;                  // report language
  int RatioDecimals = 4;
  int AmountDecimals = 4;
  std::string Issue;                     // the date text of the report
  std::string Customer;                  // reads the files that are not open
};

// A product's stored amount ("skl") over the chosen workplaces (all when
// none are chosen; a range "a - b" counts with b) in its own unit, and the
// package count of each counted workplace joined by ",".
struct TStoredAmount {
  double Amount = 0;
  std::string PackageCounts;
};
TStoredAmount ProductStoredAmount(std::string_view aou, const std::vector<std::int64_t>& operations,
                                  std::string_view packageSize, std::string_view unit);

// The data files a report may pick: {id such as "t2000001", name}.
std::vector<std::pair<std::string, std::string>> DataFileChoices(TAllData& registry);

// The operations (workplaces) of one data file, fetched from the data service
// ("requestdata" of "<file>_aoulist") into `ldTemp`: {id, name}. Empty when
// the call fails; a file id that is no table name asks nothing.
std::vector<std::pair<std::int64_t, std::string>> FetchOperations(TAllData& registry, const std::string& fileId,
                                                                  const std::string& customer,
                                                                  const std::string& language);

// The record for the document, or none when no product matched. Throws
// ETolvaException(Err_invalid_h_class) naming file, product and H code when
// a product's classes contradict its H codes; progress gets step values.
std::optional<boost::json::object> BuildAccidentData(TAllData& registry, const TAccidentRequest& request,
                                                     const std::function<void(int)>& progress = {});

}  // namespace reporting
