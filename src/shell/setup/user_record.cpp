// The user record's rules that need no window.
#include "shell/setup/user_record.h"

#include <boost/json.hpp>

#include "client/password_hash.h"

namespace json = boost::json;

namespace {
constexpr std::int64_t kUserRecordLevelUserAdmin = 64;
constexpr std::int64_t kUserRecordLevelAdmin = 128;
}  // namespace

// The order of the tests matters when both bits are set: 192 holds 128 and 64 and reads as Admin.
// A level with neither bit, such as 5, reads as Rights.
TUserType UserTypeOfLevel(std::int64_t level) {
  if (level & kUserRecordLevelAdmin) return TUserType::Admin;
  if (level & kUserRecordLevelUserAdmin) return TUserType::UserAdmin;
  return TUserType::Rights;
}

// Ticked bits are ignored for both administrator types. For Rights the mask drops 128 and 64, so
// 0xC5 is written as 0x05.
std::int64_t UserLevelFor(TUserType type, std::uint16_t tickedBits) {
  switch (type) {
    case TUserType::Admin: return kUserRecordLevelAdmin;
    case TUserType::UserAdmin: return kUserRecordLevelUserAdmin;
    case TUserType::Rights: break;
  }
  // The two administrator bits come only with their types.
  return tickedBits & ~static_cast<std::uint16_t>(kUserRecordLevelAdmin | kUserRecordLevelUserAdmin);
}

std::string PasswordChangeUploads(const TPasswordChange& change) {
  json::object entry;
  entry["typ"] = "user";
  entry["cmd"] = change.newUser ? "a" : "r";
  // A new user has no old password to prove, so "uf" is an empty string; otherwise it is an array
  // with two hashes of the old one.
  entry["uf"] = change.newUser ? json::value("")
                               : json::value(json::array{PasswordMD5Cp1250(change.oldPassword),
                                                         PasswordPBKDF2(change.oldPassword)});
  entry["nf"] = json::array{PasswordPBKDF2(change.newPassword)};
  entry["olic"] = "";
  entry["lic"] = change.customerCode;
  // Only the low 32 bits of the id are sent, read as signed: 4294967295 goes out as -1.
  entry["comp"] = change.newUser ? -1 : static_cast<std::int64_t>(static_cast<std::int32_t>(change.userId & 0xFFFFFFFF));
  entry["log"] = "";
  return json::serialize(json::array{entry});
}
