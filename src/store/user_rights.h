// The logged-in user and his rights: the rights set as sent to the data
// service ("ur"), the company filter and the rights captions.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

enum class TUserRight : std::uint8_t {
  urLogin = 0,
  uRedit = 1,
  urReport = 2,
  urCiselnik = 3,
  urFiles = 4,
  urAddons = 5,
  urAdmUsers = 6,  // administrator of users
  urAdmin = 7,     // administrator
  urProvoz = 8,
  urReserved = 9,
};

inline constexpr int kUserRightCount = 10;

// A set of rights held in 16 bits: bit n is the right of ordinal n.
class TUserRights {
 public:
  constexpr TUserRights() = default;
  constexpr TUserRights(std::initializer_list<TUserRight> rights) {
    for (TUserRight r : rights) bits_ |= Bit(r);
  }
  static constexpr TUserRights FromNumber(std::uint16_t bits) {
    TUserRights r;
    r.bits_ = bits;
    return r;
  }

  constexpr bool Has(TUserRight r) const { return (bits_ & Bit(r)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr bool Intersects(TUserRights other) const { return (bits_ & other.bits_) != 0; }
  constexpr void Include(TUserRight r) { bits_ |= Bit(r); }
  constexpr void Exclude(TUserRight r) { bits_ &= static_cast<std::uint16_t>(~Bit(r)); }
  constexpr std::uint16_t Number() const { return bits_; }
  friend constexpr bool operator==(TUserRights a, TUserRights b) = default;

 private:
  static constexpr std::uint16_t Bit(TUserRight r) {
    return static_cast<std::uint16_t>(1u << static_cast<unsigned>(r));
  }
  std::uint16_t bits_ = 0;
};

// The logged-in user.
struct TUser {
  bool Active = false;           // a user is logged in
  std::int64_t Id = -1;          // -1 before any login
  std::string UserName;
  std::string Mail;
  TUserRights UserRights;
  std::vector<std::int32_t> Company;  // companies the user may see; empty means all
};

// True when the user may see the company: an empty list allows every company.
bool UserHasCompany(const TUser& user, std::int64_t companyId);

// The 16-bit set as a number, as the envelope field "ur" carries it.
int UserRightsToNumber(TUserRights rights);

// The captions of the rights joined by ", ": an administrator shows only the
// caption of ordinal 7, a user administrator only that of ordinal 6, anyone
// else the captions of his rights in ordinal order. Captions are indexed by
// ordinal; an ordinal beyond them gives nothing.
std::string UserRightsCaptionText(TUserRights rights, const std::vector<std::string>& captions);
