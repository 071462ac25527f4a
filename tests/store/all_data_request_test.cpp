// TAllData::BuildRequest: the envelope from the application state.
#include <gtest/gtest.h>

#include "client/request_envelope.h"
#include "store/all_data.h"
#include "store/app_state.h"

TEST(AllDataRequest, EnvelopeFromTheStateWithHomeModeSuffix) {
  // The fields set here are those the envelope must repeat; the home page source is left unset for
  // the first request.
  tState state;
  state.User.UserName = "jana";
  state.User.UserRights = TUserRights::FromNumber(5);
  state.CustomerCode = "demo";
  state.SetLanguage("CZ");
  state.Version = "0.1.0";
  state.OSText = "Debian 12";
  TAllData registry(state);

  // An empty language argument falls back to the state's CZ, while the "EN" below overrides it.
  // InsertPayload completes the envelope so that it can be parsed.
  auto parsed = ParseRequestEnvelope(InsertPayload(registry.BuildRequest("requestupdate", "", 0), "1"));
  EXPECT_EQ(parsed.fields.function, "requestupdate");
  EXPECT_EQ(parsed.fields.user, "jana");
  EXPECT_EQ(parsed.fields.rights, 5);
  EXPECT_EQ(parsed.fields.lic, "demo");
  EXPECT_EQ(parsed.fields.lang, "CZ");
  EXPECT_EQ(parsed.fields.version, "0.1.0");
  EXPECT_EQ(parsed.fields.os, "Debian 12 DeI");
  EXPECT_EQ(parsed.fields.log, 0);

  // With a source that returns 2 the suffix after the system's name changes from DeI to DeD.
  registry.SetHomePageSource([] { return std::optional<int>(2); });
  parsed = ParseRequestEnvelope(InsertPayload(registry.BuildRequest("test", "EN", 1), "1"));
  EXPECT_EQ(parsed.fields.lang, "EN");
  EXPECT_EQ(parsed.fields.os, "Debian 12 DeD");
}
