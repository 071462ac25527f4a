// The rows of the comparison report: one row per product number found in
// any of two or more data files, with its name and one column's value in
// each file. Files that are not open are read from the data service
// without opening them. Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <boost/json/fwd.hpp>

class TAllData;

namespace reporting {

// The products of one data file as {prod_id, nazev_prod, raw value of the
// field}: from its open table, else pulled from the data service into the
// scratch table (emptied again afterwards). A file id that is no plain
// table name reads nothing.
std::vector<std::vector<std::string>> CollectFileValues(TAllData& registry, const std::string& fileId,
                                                        const std::string& field, const std::string& customer,
                                                        const std::string& language);

// The shown value: for "rsp", "skl" and "prmn" the sum over the product's
// workplaces with 4 decimals in the program's number format (empty without
// workplaces); other fields their list text.
std::string FormatCompareValue(TAllData& registry, const std::string& raw, const std::string& key,
                               const std::string& language);

// The field read for a compared key ("aou" for the amounts).
std::string CompareSourceField(const std::string& key);

// Rows {"ID", "prod_id", "nazev_prod", "c0", "c1", ...}; onlyDiffering keeps
// the rows in which two neighbouring files' values differ.
boost::json::array BuildCompareData(TAllData& registry, const std::vector<std::string>& fileIds,
                                    const std::string& key, const std::string& customer, const std::string& language,
                                    bool onlyDiffering, const std::function<void(int)>& progress = {});

}  // namespace reporting
