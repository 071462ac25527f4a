// Saves of the customer's user table: who may write which user row, and the
// password orders that travel with the save as upload entries of kind "user"
// (hashes only: the service never sees a password).
#pragma once

#include <boost/json/array.hpp>
#include <optional>
#include <string>
#include <vector>

#include "service_call.h"

// One password order: a new user's first password or an existing user's change.
struct TPasswordOrder {
  bool isNew = false;
  std::int64_t userID = -1;  // the low 32 bits sent as "comp"; -1 for a new user
  std::string newHash;
  std::string oldHash;       // an existing user's old password, checked before anything is stored
};

// The "user" entries of the save's upload list, checked: a wrong old password
// is refused with 401 before a row is stored. Other kinds are left alone.
std::vector<TPasswordOrder> ReadPasswordOrders(const TServiceCall& call);
// Whether an upload entry is a password order (the file orders skip it).
bool IsPasswordEntry(const boost::json::value& entry);

// Refuses (403) a write of the users table the caller may not make: a user
// without the user-administration rights writes only their own row and keeps
// its rights and companies; a user administrator gives no administrator
// right, touches no administrator's row and gives only companies of their own.
// Refuses (409) a user name another row of the table has.
void CheckUserRowWrite(const TServiceCall& call, const std::string& schema, std::int64_t id,
                       const std::string& data, bool remove);
// The caller may write a row of the users table at all (their own one at least).
bool MayWriteUsers(const TCaller& caller);

// Refuses (403) a write that runs after its check when the caller's rights or
// companies have changed since (a queued write of a user who lost a right).
// Runs inside the write's transaction on Store().
void RequireRightsStillHeld(const TServiceCall& call);

// The user name of a row's JSON text.
std::string UserNameOfData(const std::string& data);

// A user row of the save: its name before (empty for a new row) and as stored.
struct TUserNameChange {
  std::int64_t id = 0;
  std::string oldName, newName;
};
// The names of the existing rows before the save (read before it writes).
std::vector<TUserNameChange> UserNamesBefore(const TServiceCall& call, const std::string& schema,
                                             const std::vector<std::int64_t>& ids);
// Inside the save's transaction, after its rows: a renamed user keeps the
// credential; each order sets the hash of its user (a new user: newUser).
void ApplyPasswordOrders(const TServiceCall& call, const std::vector<TPasswordOrder>& orders,
                         const std::vector<TUserNameChange>& changes, const TUserNameChange& newUser);
