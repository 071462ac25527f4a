// The values of a product record that the product editor computes rather
// than shows: the next free product code of a table, whether a code is
// unique, and what a lookup field stores. Main thread where the store is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

class TAllData;
class TBasicData;

// The number a product code stands for: "(", "-", "/" and "_" read as a
// decimal separator, every other character but digits and separators is
// dropped, the rest is read with either separator and rounded half to even.
// A code that does not read as one number counts as 0.
std::int64_t ProductCodeNumber(std::string_view code);

// One more than the largest code number (1 for none), stepped past codes
// that are taken as text.
std::int64_t NextProductCode(const std::vector<std::string>& codes);

// Every "prod_id" of the table's rows.
std::vector<std::string> ProductCodes(TBasicData& table);

// True when no row but ownId (-1: a new record) holds code as "prod_id".
bool ProductCodeIsUnique(const TBasicData& table, const std::string& code, std::int64_t ownId);

// What a lookup field stores: a single integer identifier as a number (0
// when it does not fit in 32 bits), except for "class", which keeps its
// text; a list of several items stays a list; any other text stays text.
boost::json::value LookupFieldValue(std::string_view field, std::string_view stored);

// A lookup's stored value that picks nothing: "", "[]", "{}" or the identifier 0.
bool LookupValueEmpty(std::string_view stored);

// The names ("t") of the states of matter in the order of their rows, as a JSON list of texts.
std::string StateNamesJSON(TAllData& registry);

// The identifier of the first workplace of a data file's workplace list, by name.
std::optional<std::int64_t> FirstWorkplaceId(TBasicData& workplaces);
