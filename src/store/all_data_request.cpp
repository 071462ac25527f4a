// TAllData: the envelope of service requests, from the application state.
#include <boost/json.hpp>

#include "client/request_envelope.h"
#include "store/all_data.h"
#include "store/app_state.h"

std::string TAllData::BuildRequest(const std::string& function, const std::string& language,
                                   int log) const {
  const tState& state = State();
  TEnvelopeFields fields;
  fields.function = function;
  fields.user = state.User.UserName;
  fields.rights = UserRightsToNumber(state.User.UserRights);
  fields.lic = state.CustomerCode;
  // An empty language stands for the current data language, so a caller names one only to get data
  // in another.
  fields.lang = language.empty() ? state.GetLanguage() : language;
  fields.log = log;
  return BuildRequestAs(std::move(fields));
}

// Version and os are set here over whatever the caller filled in; the other fields go out as
// given.
std::string TAllData::BuildRequestAs(TEnvelopeFields fields) const {
  const tState& state = State();
  fields.version = state.Version;
  std::optional<int> page;
  {
    // The source runs under the lock, so another thread calling SetHomePageSource waits until a
    // running call has ended. Without a source the page stays unset.
    std::lock_guard guard(homePageLock_);
    if (homePage_) page = homePage_();
  }
  fields.os = state.OSText + HomeModeSuffix(page);
  return BuildRequestEnvelope(fields);
}

// The function name is fixed here, and the items for the given schemas are inserted into the
// finished envelope.
std::string TAllData::BuildUpdateRequest(TEnvelopeFields fields, TPulledSchemas schemas) const {
  fields.function = "requestupdate";
  return InsertPayload(BuildRequestAs(std::move(fields)),
                       boost::json::serialize(UpdateRequestItems(schemas)));
}

void TAllData::SetHomePageSource(THomePageSource source) {
  std::lock_guard guard(homePageLock_);
  homePage_ = std::move(source);
}
