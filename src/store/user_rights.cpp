// Rights set helpers and the rights captions.
#include "store/user_rights.h"

#include <algorithm>

// Answers whether a user may see a company and turns a rights set into caption text. The text is
// made in two steps: the ordinals to show are chosen first, then looked up in the captions.
bool UserHasCompany(const TUser& user, std::int64_t companyId) {
  if (user.Company.empty()) return true;
  return std::any_of(user.Company.begin(), user.Company.end(),
                     [companyId](std::int32_t c) { return c == companyId; });
}

int UserRightsToNumber(TUserRights rights) { return rights.Number(); }

std::string UserRightsCaptionText(TUserRights rights, const std::vector<std::string>& captions) {
  if (rights.Empty()) return {};
  std::vector<int> ordinals;
  if (rights.Has(TUserRight::urAdmin)) {
    ordinals.push_back(static_cast<int>(TUserRight::urAdmin));
  } else if (rights.Has(TUserRight::urAdmUsers)) {
    ordinals.push_back(static_cast<int>(TUserRight::urAdmUsers));
  } else {
    for (int i = 0; i < kUserRightCount; ++i)
      if (rights.Has(static_cast<TUserRight>(i))) ordinals.push_back(i);
  }
  std::string text;
  for (int ordinal : ordinals) {
    // With three captions and rights 1 and 4, only caption 1 appears; ordinal 4 is skipped before
    // a separator is written.
    if (ordinal >= static_cast<int>(captions.size())) continue;
    if (!text.empty()) text += ", ";
    text += captions[static_cast<std::size_t>(ordinal)];
  }
  return text;
}
