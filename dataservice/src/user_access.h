// A user's rights and companies as the service reads them from a row of the
// customer's user table: one reader for the save check and for every request.
#pragma once

#include <cstdint>
#include <set>
#include <string_view>

#include <boost/json/object.hpp>

struct TUserAccess {
  std::int64_t level = 0;          // "userlevel": an integer from 0 to 0xFFFF
  bool everyCompany = false;       // "firmy" is [] (every company of the customer)
  std::set<std::int64_t> companies;  // otherwise the listed companies

  bool HoldsCompany(std::int64_t company) const { return everyCompany || companies.contains(company); }
  bool operator==(const TUserAccess&) const = default;
};

// The rights of a user row sent for saving. Throws TRefusal 400 unless
// "userlevel" is an integer from 0 to 0xFFFF and "firmy" an array of positive
// integers, each spelled exactly once: a member named "userlevel", "firmy" or
// "username" in another case, or two members equal but for case, is refused.
TUserAccess ReadUserAccess(const boost::json::object& row);

// The rights of a stored row: a row the reader above refuses grants nothing
// (no rights, no company).
TUserAccess StoredUserAccess(std::string_view data);

// Whether some object of the JSON text holds two members whose names are
// equal but for ASCII case (parsing keeps only the last of equal names, so
// this looks at the text). False for a text that is not JSON.
bool JsonHasRepeatedMember(std::string_view text);
