// Saves of the user table: who may write which row, the rights a user
// administrator may give, and password changes checked against the old hash.
#include "service_fixture.h"

#include <future>

#include "client/password_hash.h"

namespace json = boost::json;

namespace {

// Sends saves of user rows to the service under different callers and checks the answered status
// and, in most tests, what the database holds afterwards. UserRow and RawUserRow build the row,
// PasswordEntry the hashes that go with it, and the fixture's Save sends both and keeps the
// answer's body for failure messages. Id -1 stands for a user still to be added. Two tests take
// other ways in: one imports a row past the checks, the other queues two writes behind a blocked
// one.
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
  // "cmd" is "a" for a first password and "r" for a replacement. "nf" carries the new password as
  // its PBKDF2 hash, so the clear text does not travel.
  json::object entry{{"typ", "user"}, {"cmd", oldPassword.empty() ? "a" : "r"}, {"olic", ""}, {"lic", "demo"},
                     {"comp", comp}, {"log", ""}, {"nf", json::array{PasswordPBKDF2(newPassword)}}};
  // A replacement proves the old password with two hashes, MD5 first and PBKDF2 second; a first
  // password sends an empty string instead of a list. Both branches are wrapped in json::value
  // because the conditional needs one common type.
  entry["uf"] = oldPassword.empty() ? json::value("")
                                    : json::value(json::array{PasswordMD5(oldPassword), PasswordPBKDF2(oldPassword)});
  return json::serialize(json::array{entry});
}

}  // namespace

class UserSaves : public ServiceFixture {
 protected:
  // A user administrator of the demo company besides the seeded users.
  void SetUp() override {
    // The base fixture comes first: it supplies service_, which the lines below use.
    ServiceFixture::SetUp();
    TServiceRow vera;
    vera.id = 2000004;
    vera.data = R"({"username": "vera", "mail": "vera@demo.example", "userlevel": 64, "firmy": [2000001]})";
    vera.indexChar = "vera";
    // The row and the password hash go straight into the database, so this setup does not depend
    // on the rights rules under test.
    service_->Database().ImportRows("demo", "users", {vera});
    service_->Database().SetPasswordHash("demo", "vera", PasswordPBKDF2("vera123"));
  }
  // Looks the password up by user name, not by id, which lets the rename test ask under the old
  // and the new name.
  bool PasswordIs(const std::string& user, const std::string& password) {
    return service_->Database().CheckPasswordHash("demo", user, PasswordPBKDF2(password));
  }
  // A missing row gives an empty string, which differs from any address a test expects; a row
  // without "mail" throws.
  std::string MailOf(std::int64_t id) {
    const auto row = service_->Database().Row("demo", "users", id);
    return row ? std::string(json::parse(row->data).at("mail").as_string()) : std::string();
  }
  // Without an upload the save carries only the row and no password. Each call overwrites
  // lastBody_, and a failure message is built only after the comparison failed, so it shows the
  // body of the save that failed.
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
  // The cases run in order on one database, and accepted rows stay. The refused adds of "karel"
  // therefore stand before the accepted one, while the name is still free. An empty company list
  // means every company, so {} widens the rights rather than removing them. Level 64 is the user
  // administrator's right, which vera may pass on, and 128 the administrator's, which she may not.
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
  // State 0 without "data" is the delete form of a save; it must meet the same rule as the refused
  // edit of this row above.
  EXPECT_EQ(Call(kDb, "updatedata", R"({"t":"users","s":"demo","id":2000001,"state":0})", "valid", "demo", "vera")
                .status,
            403)
      << "a user administrator deletes an administrator";
}

TEST_F(UserSaves, PasswordChangeNeedsTheOldPasswordAndStoresNothingWithoutIt) {
  const json::array firm{2000001};
  const std::string changedMail = UserRow(2000002, "jana", 7, firm);
  // Three refusals are told apart here: 401 for a wrong old password, 403 for an entry aimed at
  // another user, 400 for a value that is not a hash.
  EXPECT_EQ(Save("jana", changedMail, PasswordEntry(2000002, "wrong", "nove-heslo")), 401);
  EXPECT_EQ(MailOf(2000002), "jana@demo.example") << "the row of a refused change is not stored";
  EXPECT_TRUE(PasswordIs("jana", "jana123"));

  EXPECT_EQ(Save("jana", changedMail, PasswordEntry(2000002, "jana123", "nove-heslo")), 200);
  EXPECT_TRUE(PasswordIs("jana", "nove-heslo"));
  EXPECT_FALSE(PasswordIs("jana", "jana123"));

  // The row is jana's own, 2000002, but the password entry names 2000003, so the entry's target
  // has to be checked apart from the row's id.
  EXPECT_EQ(Save("jana", UserRow(2000002, "jana", 7, firm), PasswordEntry(2000003, "webservice123", "x")), 403)
      << "another user's password";
  // Written by hand because PasswordEntry hashes whatever it is given and could not send clear
  // text.
  EXPECT_EQ(Save("jana", UserRow(2000002, "jana", 7, firm), R"([{"typ":"user","cmd":"r","comp":2000002,)"
                                                              R"("uf":["",""],"nf":["plain text"]}])"),
            400)
      << "a password in clear instead of its hash";
}

TEST_F(UserSaves, NewUsersGetTheirPasswordAndRenamedUsersKeepIt) {
  const json::array firm{2000001};
  // The entry's "comp" is -1 like the row's id, since the new user has no id yet; the password
  // must still reach the row that the save creates.
  ASSERT_EQ(Save("vera", UserRow(-1, "karel", 7, firm), PasswordEntry(-1, "", "karel-heslo")), 200);
  EXPECT_TRUE(PasswordIs("karel", "karel-heslo"));

  // No password entry is sent. Passwords are looked up by name, so the stored hash has to follow
  // the rename, and the old name must stop working.
  ASSERT_EQ(Save("admin", UserRow(2000002, "jana.nova", 7, firm)), 200);
  EXPECT_TRUE(PasswordIs("jana.nova", "jana123"));
  EXPECT_FALSE(PasswordIs("jana", "jana123"));
}

// A user row as sent: `members` stand between the name and the mail.
std::string RawUserRow(std::int64_t id, const std::string& name, const std::string& members) {
  return R"({"t":"users","s":"demo","id":)" + std::to_string(id) + R"(,"state":1,"data":[{"username":")" + name +
         R"(",)" + members + R"(,"mail":")" + name + R"(@demo.example"}],"lang":"A"})";
}

// Each refused row could be read in two ways. With "userlevel" given as 255 and then 7, a reader
// taking the first value sees other rights than one taking the last. The numbers 65664 and -65408
// are 65536 + 128 and -65536 + 128, so cut to 16 bits both become 128, the administrator's right.
// "128abc" gives 128 to a reader that stops at the first letter.
TEST_F(UserSaves, RightsAndCompaniesHaveOneSpellingAndOneReadingForEveryReader) {
  struct Case {
    const char* caller;
    std::int64_t id;
    const char* name;
    const char* members;
  };
  // Each is refused: a plain user's own row, or a new user of a user administrator.
  const Case refused[] = {
      {"jana", 2000002, "jana", R"("userlevel":7,"UserLevel":255,"firmy":[2000001])"},
      {"jana", 2000002, "jana", R"("UserLevel":255,"firmy":[2000001])"},
      {"jana", 2000002, "jana", R"("userlevel":255,"userlevel":7,"firmy":[2000001])"},
      {"jana", 2000002, "jana", R"("userlevel":7,"user\u006cevel":255,"firmy":[2000001])"},
      {"jana", 2000002, "jana", R"("userlevel":"7","firmy":[2000001])"},
      {"jana", 2000002, "jana", R"("userlevel":7.0,"firmy":[2000001])"},
      {"jana", 2000002, "jana", R"("userlevel":7,"firmy":"[2000001]")"},
      {"jana", 2000002, "jana", R"("userlevel":7,"firmy":["2000001"])"},
      {"jana", 2000002, "jana", R"("userlevel":7,"firmy":[2000001.0])"},
      {"jana", 2000002, "jana", R"("userlevel":7,"firmy":[2000001],"Firmy":[])"},
      {"jana", 2000002, "jana", R"("userlevel":7,"firmy":[2000001],"UserName":"admin")"},
      {"vera", -1, "karel", R"("userlevel":"128abc","firmy":[2000001])"},
      {"vera", -1, "karel", R"("userlevel":" 130 ","firmy":[2000001])"},
      {"vera", -1, "karel", R"("userlevel":1e300,"firmy":[2000001])"},
      {"vera", -1, "karel", R"("userlevel":65664,"firmy":[2000001])"},
      {"vera", -1, "karel", R"("userlevel":-65408,"firmy":[2000001])"},
      {"vera", -1, "karel", R"("userlevel":true,"firmy":[2000001])"},
      {"vera", -1, "karel", R"("userlevel":7,"firmy":[2000001,0])"},
  };
  // The whole stored text is kept, so the comparison after the loop notices a change in any
  // member.
  const std::string janaBefore = service_->Database().Row("demo", "users", 2000002)->data;
  for (const Case& c : refused)
    EXPECT_EQ(Save(c.caller, RawUserRow(c.id, c.name, c.members)), 400) << c.caller << ": " << c.members << "\n"
                                                                         << lastBody_;
  EXPECT_EQ(service_->Database().Row("demo", "users", 2000002)->data, janaBefore);
  // A refused add has no id to look for, so the search goes by name.
  EXPECT_FALSE(service_->Database().Reader().QueryInt64(
      "SELECT ID FROM \"demo.users\" WHERE JsonGet(Data, 'username') = 'karel'"));
  // Nobody got a right: jana still may not write the administrator's tables.
  EXPECT_EQ(Call(kDb, "updatedata", R"({"t":"company","s":"demo","id":2000001,"state":1,"data":[{"n":"x"}]})",
                 "valid", "demo", "jana")
                .status,
            403);
  // The spelling every reader reads is taken.
  EXPECT_EQ(Save("jana", RawUserRow(2000002, "jana", R"("userlevel":7,"firmy":[2000001])")), 200) << lastBody_;
}

TEST_F(UserSaves, ACompanyListTheReaderRefusesGrantsNoCompany) {
  // A row stored before the check (an older service): its list as text.
  TServiceRow jana = *service_->Database().Row("demo", "users", 2000002);
  // ImportRows takes the text list that "updatedata" answers with 400, which is how such a row
  // gets into the table here.
  jana.data = R"({"username":"jana","mail":"jana@demo.example","userlevel":7,"firmy":"[2000001]"})";
  service_->Database().ImportRows("demo", "users", {jana});
  const auto copy = [&](const std::string& user) {
    return Call(kDb, "copyitem",
                R"({"operation":"copy","id":2000001,"ss":"demo","source":"t2000001","ts":"demo","target":"t2000001"})",
                "valid", "demo", user)
        .status;
  };
  // The unreadable list must not count as an empty one, which would mean every company. The same
  // request from admin succeeds, so the 403 comes from jana's rights and not from the form of the
  // request.
  EXPECT_EQ(copy("jana"), 403);
  EXPECT_EQ(copy("admin"), 200);
}

TEST_F(UserSaves, AnAdministratorWhoGaveUpTheRightWritesNothingQueuedBefore) {
  // A write holds the writer's turn, so the two saves wait, both checked while she
  // was administrator, and run in their order after it.
  std::promise<void> release;
  // A shared future can be copied into the lambda, a plain one cannot. If an assertion leaves the
  // test early, destroying the promise also ends the wait, so the blocker does not hang.
  auto held = release.get_future().share();
  service_->Operations().Start("blocker", [held](const TOperationRegistry::PartialSink&) {
    held.wait();
    return json::value();
  }, TOperationRegistry::TKind::Write);
  const auto demote = Call(TServiceEndpoint::Script, "updatedata",
                           RawUserRow(2000001, "admin", R"("userlevel":0,"firmy":[2000001])"));
  const auto company = Call(TServiceEndpoint::Script, "updatedata",
                            R"({"t":"company","s":"demo","id":2000001,"state":1,"data":[{"n":"taken"}]})");
  // Status 200 only says that the save was queued; its outcome comes later, by polling with the
  // "oid" of this answer.
  ASSERT_EQ(demote.status, 200) << demote.body;
  ASSERT_EQ(company.status, 200) << company.body;
  // The release must come before WaitIdle, which would otherwise wait for a blocker that never
  // ends.
  release.set_value();
  service_->Operations().WaitIdle();
  // The last answer of an operation (its rows come first, one poll each).
  const auto finalState = [&](const TServiceResponse& started) {
    // Polls at most eight times and stops at the first answer that is not partial. If all eight
    // are partial, Partial is returned and the comparison below fails instead of looping forever.
    const std::string poll = json::serialize(json::object{{"oid", Payload(started).as_object().at("oid")}});
    TParsedAnswer last;
    for (int i = 0; i < 8; ++i) {
      last = Parse(Call(TServiceEndpoint::Oid, "oid", poll));
      if (last.state != TServiceResult::Partial) break;
    }
    return last.state;
  };
  EXPECT_EQ(finalState(demote), TServiceResult::Ok);
  // The second save passed its check when it was queued, so only a new check at its turn, after
  // the demotion, can refuse it.
  EXPECT_EQ(finalState(company), TServiceResult::Error);
  const auto row = service_->Database().Row("demo", "company", 2000001);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->data.find("taken"), std::string::npos);
}
