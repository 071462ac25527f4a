// Saves of the user table: who may write which row, the rights a user
// administrator may give, and password changes checked against the old hash.
#include "service_fixture.h"

#include "client/password_hash.h"

namespace json = boost::json;

namespace {

std::string UserRow(std::int64_t id, const std::string& name, std::int64_t level, const json::array& firms) {
  return json::serialize(json::object{{"t", "users"}, {"s", "demo"}, {"id", id}, {"state", 1},
                                      {"data", json::array{json::object{{"username", name},
                                                                        {"mail", name + "@demo.example"},
                                                                        {"userlevel", level},
                                                                        {"firmy", firms}}}},
                                      {"lang", "A"}});
}

// The upload list of a password change (oldPassword empty: a new user's first password).
std::string PasswordEntry(std::int64_t comp, const std::string& oldPassword, const std::string& newPassword) {
  json::object entry{{"typ", "user"}, {"cmd", oldPassword.empty() ? "a" : "r"}, {"olic", ""}, {"lic", "demo"},
                     {"comp", comp}, {"log", ""}, {"nf", json::array{PasswordPBKDF2(newPassword)}}};
  entry["uf"] = oldPassword.empty() ? json::value("")
                                    : json::value(json::array{PasswordMD5(oldPassword), PasswordPBKDF2(oldPassword)});
  return json::serialize(json::array{entry});
}

}  // namespace

class UserSaves : public ServiceFixture {
 protected:
  // A user administrator of the demo company besides the seeded users.
  void SetUp() override {
    ServiceFixture::SetUp();
    TServiceRow vera;
    vera.id = 2000004;
    vera.data = R"({"username": "vera", "mail": "vera@demo.example", "userlevel": 64, "firmy": [2000001]})";
    vera.indexChar = "vera";
    service_->Database().ImportRows("demo", "users", {vera});
    service_->Database().SetPasswordHash("demo", "vera", PasswordPBKDF2("vera123"));
  }
  bool PasswordIs(const std::string& user, const std::string& password) {
    return service_->Database().CheckPasswordHash("demo", user, PasswordPBKDF2(password));
  }
  std::string MailOf(std::int64_t id) {
    const auto row = service_->Database().Row("demo", "users", id);
    return row ? std::string(json::parse(row->data).at("mail").as_string()) : std::string();
  }
  int Save(const std::string& caller, const std::string& row, const std::string& upload = "") {
    const TServiceResponse r = Call(kDb, "updatedata", row, "valid", "demo", caller, upload);
    lastBody_ = r.body;
    return r.status;
  }
  std::string lastBody_;
};

TEST_F(UserSaves, RightsOfTheCallerDecideWhichRowsAndRights) {
  const json::array firm{2000001};
  struct Case {
    const char* what;
    const char* caller;
    std::string row;
    int status;
  };
  const Case cases[] = {
      {"a user changes their own mail", "jana", UserRow(2000002, "jana", 7, firm), 200},
      {"a user raises their own rights", "jana", UserRow(2000002, "jana", 255, firm), 403},
      {"a user changes their own companies", "jana", UserRow(2000002, "jana", 7, {}), 403},
      {"a user edits another user", "jana", UserRow(2000003, "WebService", 5, firm), 403},
      {"a user adds a user", "jana", UserRow(-1, "karel", 7, firm), 403},
      {"a user administrator edits an administrator", "vera", UserRow(2000001, "admin", 255, firm), 403},
      {"a user administrator gives the administrator's right", "vera", UserRow(-1, "karel", 128, {}), 403},
      {"a user administrator gives every company", "vera", UserRow(-1, "karel", 7, {}), 403},
      {"a user administrator gives a company not theirs", "vera", UserRow(-1, "karel", 7, {2000001, 2000099}), 403},
      {"a user administrator adds a user administrator of their company", "vera", UserRow(-1, "karel", 64, firm), 200},
      {"a user administrator edits a user", "vera", UserRow(2000002, "jana", 23, firm), 200},
      {"an administrator gives the administrator's right", "admin", UserRow(-1, "eva", 128, {}), 200},
      {"a second user of the same name in another case", "admin", UserRow(-1, "JANA", 7, firm), 409},
  };
  for (const Case& c : cases) EXPECT_EQ(Save(c.caller, c.row), c.status) << c.what << "\n" << lastBody_;
  EXPECT_EQ(Call(kDb, "updatedata", R"({"t":"users","s":"demo","id":2000001,"state":0})", "valid", "demo", "vera")
                .status,
            403)
      << "a user administrator deletes an administrator";
}

TEST_F(UserSaves, PasswordChangeNeedsTheOldPasswordAndStoresNothingWithoutIt) {
  const json::array firm{2000001};
  const std::string changedMail = UserRow(2000002, "jana", 7, firm);
  EXPECT_EQ(Save("jana", changedMail, PasswordEntry(2000002, "wrong", "nove-heslo")), 401);
  EXPECT_EQ(MailOf(2000002), "jana@demo.example") << "the row of a refused change is not stored";
  EXPECT_TRUE(PasswordIs("jana", "jana123"));

  EXPECT_EQ(Save("jana", changedMail, PasswordEntry(2000002, "jana123", "nove-heslo")), 200);
  EXPECT_TRUE(PasswordIs("jana", "nove-heslo"));
  EXPECT_FALSE(PasswordIs("jana", "jana123"));

  EXPECT_EQ(Save("jana", UserRow(2000002, "jana", 7, firm), PasswordEntry(2000003, "webservice123", "x")), 403)
      << "another user's password";
  EXPECT_EQ(Save("jana", UserRow(2000002, "jana", 7, firm), R"([{"typ":"user","cmd":"r","comp":2000002,)"
                                                              R"("uf":["",""],"nf":["plain text"]}])"),
            400)
      << "a password in clear instead of its hash";
}

TEST_F(UserSaves, NewUsersGetTheirPasswordAndRenamedUsersKeepIt) {
  const json::array firm{2000001};
  ASSERT_EQ(Save("vera", UserRow(-1, "karel", 7, firm), PasswordEntry(-1, "", "karel-heslo")), 200);
  EXPECT_TRUE(PasswordIs("karel", "karel-heslo"));

  ASSERT_EQ(Save("admin", UserRow(2000002, "jana.nova", 7, firm)), 200);
  EXPECT_TRUE(PasswordIs("jana.nova", "jana123"));
  EXPECT_FALSE(PasswordIs("jana", "jana123"));
}
