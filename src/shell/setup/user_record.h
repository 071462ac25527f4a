// The user record's rules that need no window: the user type read from and
// written to "userlevel", and the upload-list entry of a password change
// (password hashes only).
#pragma once

#include <cstdint>
#include <string>

enum class TUserType : int {
  Rights = 0,     // the rights ticked one by one
  UserAdmin = 1,  // administrator of users
  Admin = 2,      // administrator
};

// The type a stored "userlevel" shows as: the administrator bit first.
TUserType UserTypeOfLevel(std::int64_t level);
// The "userlevel" written for the type; tickedBits counts only for TUserType::Rights.
std::int64_t UserLevelFor(TUserType type, std::uint16_t tickedBits);

struct TPasswordChange {
  bool newUser = false;
  std::string oldPassword;  // an existing user's old password, trimmed
  std::string newPassword;  // trimmed
  std::string customerCode;
  std::int64_t userId = -1;
};
// The JSON array of the one upload entry that carries the change.
std::string PasswordChangeUploads(const TPasswordChange& change);
