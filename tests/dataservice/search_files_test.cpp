// "searchfiles" leaves out the files of companies the signed-in user does
// not hold, whatever the client's list of files to leave out says.
#include "service_fixture.h"

namespace json = boost::json;

namespace {

class SearchFiles : public ServiceFixture {
 protected:
  // The files ("n") whose rows match "aceton", as the user finds them.
  std::set<std::string> FilesFound(const std::string& user) {
    const auto r = Call(TServiceEndpoint::Db, "searchfiles",
                        R"({"column":"nazev_prod","value":"aceton","fbdfiles":[],"lic":"demo","styp":0})", "valid",
                        "demo", user);
    EXPECT_EQ(Parse(r).state, TServiceResult::Ok) << r.body;
    std::set<std::string> files;
    const json::value payload = Payload(r);
    for (const auto& row : payload.as_array().at(0).as_object().at("Rows").as_array())
      files.insert(std::string(row.at("data").at("n").as_string()));
    return files;
  }
  void Write(const char* table, std::int64_t id, const std::string& data) {
    TServiceRow row;
    row.id = id;
    row.data = data;
    service_->Database().WriteRow("demo", table, row, "admin", 2000000);
  }
};

}  // namespace

TEST_F(SearchFiles, FilesOfCompaniesTheUserDoesNotHoldAreLeftOut) {
  EXPECT_EQ(FilesFound("admin"), (std::set<std::string>{"t2000001", "t2000002"}));
  // The second file moves to a company nobody holds.
  Write("files", 2000002, R"({"name":"Laboratoř","filename":"t2000002","no":2,"company":2000099})");
  EXPECT_EQ(FilesFound("admin"), (std::set<std::string>{"t2000001"}));
  // A user without companies finds nothing.
  Write("users", 2000002, R"({"username":"jana","mail":"jana@demo.example","userlevel":7,"firmy":[]})");
  EXPECT_TRUE(FilesFound("jana").empty());
}
