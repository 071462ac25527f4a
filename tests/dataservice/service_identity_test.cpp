// Who may do what: token claims against the envelope, token lifetime, users
// that must exist, answers that do not tell customers from users, login and
// password-reset throttling, the files right of file orders.
#include "service_fixture.h"

#include <fstream>

#include "client/password_hash.h"

namespace json = boost::json;

namespace {
// Checks who gets in and with which rights, by sending requests whose token, customer and user are
// chosen apart from each other, so that they can agree or conflict. The throttling tests replace
// the fixture's service by one on a clock moved by hand, so a lockout of a minute passes without
// waiting. Login and password-reset requests carry their data as claims of a token inside the
// payload; the others put the token in the envelope. The order of calls within a throttling test
// matters, since each failure adds to the count the next call meets.
std::string LoginPayloadFor(const std::string& subject, const TTokenPairs& pairs, int minutes = 180) {
  return json::serialize(json::object{{"value", CreateAccessToken(pairs, minutes, "Tolva", subject)}});
}

// A clock the test moves by hand.
struct ManualClock {
  // Shared, because the service keeps a copy of the clock function: both must look at the same
  // time point for Advance to have an effect.
  std::shared_ptr<std::chrono::steady_clock::time_point> now =
      std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
  void Advance(std::chrono::seconds s) const { *now += s; }
  std::function<std::chrono::steady_clock::time_point()> Function() const {
    // Copies the pointer into the function under its own name. Capturing the object instead would
    // tie the function to the lifetime of this ManualClock.
    return [now = now] { return *now; };
  }
};
}  // namespace

using ServiceIdentity = ServiceFixture;

TEST_F(ServiceIdentity, TokenClaimsMustMatchTheEnvelope) {
  const std::string own = R"(["demo","users",0])";
  auto token = [](const TTokenPairs& pairs, int minutes = kTokenMinutes) {
    return ComputeToken(TestSigner(), pairs, kTokenIssuer, "requestupdate", kTokenAudience, minutes);
  };
  const struct {
    std::string token, lic, user;
    int status;
  } cases[] = {
      {token({}), "demo", "admin", 200},  // the protocol's own tokens name nobody
      {token({{"lic", "demo"}, {"user", "jana"}}), "demo", "jana", 200},
      {token({{"lic", "demo"}, {"user", "JANA"}}), "demo", "jana", 200},
      {token({{"lic", "acme"}, {"user", "bob"}}), "demo", "admin", 401},
      {token({{"lic", "demo"}, {"user", "jana"}}), "demo", "admin", 401},
      {token({{"lic", "demo"}}), "acme", "bob", 401},
      {token({}, 2 * 24 * 60), "demo", "admin", 401},  // valid for two days
      {token({}), "demo", "nobody", 403},              // no such user row
  };
  // A claim that is present must match the envelope, ignoring case; one that is absent is not
  // checked. 401 means the token does not fit or is valid too long (2880 minutes); 403 means the
  // token is fine but the user has no row.
  for (const auto& c : cases) {
    const auto r = Call(kDb, "requestupdate", own, c.token, c.lic, c.user);
    EXPECT_EQ(r.status, c.status) << c.lic << "/" << c.user << " " << r.body;
  }
}

TEST_F(ServiceIdentity, UnknownCustomerAndUnknownUserReadAlike) {
  // A difference between the two texts would let a caller find out which customers exist. Each
  // erase shortens the text, so the loop ends; this needs names that are not empty, as an empty
  // one would be found at 0 forever.
  auto error = [&](const std::string& lic, const std::string& user) {
    const auto r = Call(kDb, "requestupdate", R"(["tolva","languages",0])", "valid", lic, user);
    EXPECT_EQ(r.status, 403) << r.body;
    std::string text = Parse(r).lastError;
    // The names the caller sent are echoed; what is left must not differ.
    for (const std::string& name : {lic, user})
      for (auto at = text.find(name); at != std::string::npos; at = text.find(name)) text.erase(at, name.size());
    return text;
  };
  EXPECT_EQ(error("nobody", "admin"), error("demo", "nobody"));
}

TEST_F(ServiceIdentity, LoginTokensValidForMoreThanADayAreRefused) {
  // The name and password are right, so the refusal can only come from the lifetime of 4320
  // minutes.
  const auto r = Call(TServiceEndpoint::Login, "login",
                      LoginPayloadFor("login",
                                   {{"lic", "demo"}, {"user", "admin"},
                                    {"password", PasswordPBKDF2("admin123")}},
                                   3 * 24 * 60),
                      "");
  EXPECT_EQ(r.status, 401) << r.body;
}

class ServiceThrottling : public ServiceFixture {
 protected:
  // The base must run first, since it sets up the folder. The clock has to be in the configuration
  // before the service is built from it.
  void SetUp() override {
    ServiceFixture::SetUp();
    // A service of its own over the same folder, with the hand-moved clock.
    service_.reset();
    TServiceConfig config{dir_};
    config.clock = clock_.Function();
    service_ = std::make_unique<TDataService>(config);
  }
  // Sends both hashes of the password, so a wrong one is wrong in either form.
  TServiceResponse Login(const std::string& user, const std::string& password) {
    return Call(TServiceEndpoint::Login, "login",
                LoginPayloadFor("login", {{"lic", "demo"}, {"user", user},
                                       {"md5", PasswordMD5(password)},
                                       {"password", PasswordPBKDF2(password)}}),
                "");
  }
  ManualClock clock_;
};

TEST_F(ServiceThrottling, FiveFailedLoginsLockTheUserOutForAMinute) {
  // The five failures still get the normal error; the lock shows from the sixth attempt on,
  // whatever its password.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Parse(Login("admin", "wrong")).state, TServiceResult::Error);
  auto r = Login("admin", "admin123");
  EXPECT_EQ(r.status, 429) << "the right password waits too: " << r.body;
  EXPECT_EQ(Parse(Login("jana", "jana123")).state, TServiceResult::Ok) << "other users are not held";
  clock_.Advance(std::chrono::seconds(30));
  EXPECT_EQ(Login("ADMIN", "admin123").status, 429) << "any case of the name";
  clock_.Advance(std::chrono::seconds(31));
  // 30 and 31 seconds make 61 since the failures. The attempts refused in between must not have
  // extended the lock.
  EXPECT_EQ(Parse(Login("admin", "admin123")).state, TServiceResult::Ok);

  // Failures spread wider than a minute never lock.
  for (int i = 0; i < 8; ++i) {
    // At 20 seconds apart, at most four failures touch the same minute, even with both ends
    // counted, which is below the five that lock.
    EXPECT_EQ(Parse(Login("jana", "wrong")).state, TServiceResult::Error);
    clock_.Advance(std::chrono::seconds(20));
  }
  EXPECT_EQ(Parse(Login("jana", "jana123")).state, TServiceResult::Ok);
}

TEST_F(ServiceThrottling, LockoutIsLogged) {
  testing::internal::CaptureStderr();
  for (int i = 0; i < 5; ++i) Login("admin", "wrong");
  // Ends the capture, so it must come before the checks, whose own messages would otherwise be
  // caught as well.
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("locked out"), std::string::npos) << log;
  EXPECT_NE(log.find("admin"), std::string::npos) << log;
}

TEST_F(ServiceThrottling, PasswordResetMailsAreLimitedAlike) {
  auto ask = [&] {
    return Call(TServiceEndpoint::Login, "login",
                LoginPayloadFor("lostpassword", {{"lic", "demo"}, {"user", "jana"}, {"mail", "jana@demo.example"}}),
                "");
  };
  testing::internal::CaptureStderr();
  // Here successful requests count, unlike logins, where the failures do: five mails are granted
  // and the sixth request is refused.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Parse(ask()).state, TServiceResult::Ok) << i;
  EXPECT_EQ(ask().status, 429);
  clock_.Advance(std::chrono::seconds(61));
  EXPECT_EQ(Parse(ask()).state, TServiceResult::Ok);
  // The text is dropped, but the call is needed: an open capture would make the next CaptureStderr
  // in this process fail.
  testing::internal::GetCapturedStderr();
}

TEST_F(ServiceIdentity, FileOrdersNeedTheFilesRight) {
  std::filesystem::create_directories(service_->FilesRoot() / "demo" / "template");
  const auto kept = service_->FilesRoot() / "demo" / "template" / "card.xlsx";
  { std::ofstream(kept) << "x"; }
  const std::string save = R"({"t":"t2000001","s":"demo","id":2000001,"state":1,"data":[{"name":"X"}]})";
  const std::string remove = R"([{"typ":"template","cmd":"d","uf":"card.xlsx","lic":"demo"}])";
  // The row change alone is not what is refused: the same request from admin passes below, so the
  // 403 comes from jana's missing right to files. The file must still exist afterwards, so the
  // right is checked before the order is carried out.
  const auto r = Call(kDb, "updatedata", save, "valid", "demo", "jana", remove);
  EXPECT_EQ(r.status, 403) << r.body;
  EXPECT_TRUE(std::filesystem::exists(kept));
  ASSERT_EQ(Call(kDb, "updatedata", save, "valid", "demo", "admin", remove).status, 200);
  EXPECT_FALSE(std::filesystem::exists(kept));
}
