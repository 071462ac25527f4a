// What the report dialogs offer to pick and the texts they show: the use
// states, substances, producers and regulated lists in the order the dialogs
// list them, the company of a data file, translator texts and lists of a
// report's language. Nothing raises on missing tables. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TAllData;

namespace reporting {

// {id, name} of every use state, by id.
std::vector<std::pair<std::int64_t, std::string>> UseStateChoices(TAllData& registry);
// {id, "name (CAS)"} of every substance of the inventory list, by name; no
// brackets without a CAS number.
std::vector<std::pair<std::int64_t, std::string>> SubstanceChoices(TAllData& registry);
// {id, name} of every producer, by name.
std::vector<std::pair<std::string, std::string>> ProducerChoices(TAllData& registry);
// {mark, name} of every regulated list, by id.
std::vector<std::pair<std::string, std::string>> RegulatedListChoices(TAllData& registry);

// The company of the data file picked as fileId (see DataFileChoices); 0 when none is named.
std::int64_t DataFileCompany(TAllData& registry, const std::string& fileId);

// "t" of the translator row key in the language ("" = the program's); the key itself when missing.
std::string ReportText(TAllData& registry, const std::string& key, const std::string& language);
// Any field of the translator row key in the program's language; empty when missing.
std::string ReportTextField(TAllData& registry, const std::string& key, const std::string& field);
// The items of the JSON list "v" of the translator row key in the language; empty when missing.
std::vector<std::string> ReportTextList(TAllData& registry, const std::string& key, const std::string& language);

}  // namespace reporting
