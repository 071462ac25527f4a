// "searchfiles": how a value matches, and the files of companies the
// signed-in user does not hold left out whatever the client's list of files
// to leave out says.
#include "service_fixture.h"

namespace json = boost::json;

namespace {

class SearchFiles : public ServiceFixture {
 protected:
  // The files ("n") whose rows match "aceton", as the user finds them.
  // The rows found, as "file name/product number" (the file's display name).
  std::set<std::string> Found(const std::string& body, const std::string& user = "admin") {
    const auto r = Call(TServiceEndpoint::Db, "searchfiles", body, "valid", "demo", user);
    EXPECT_EQ(Parse(r).state, TServiceResult::Ok) << r.body;
    std::set<std::string> found;
    const json::value payload = Payload(r);
    for (const auto& row : payload.as_array().at(0).as_object().at("Rows").as_array()) {
      const auto& data = row.at("data");
      EXPECT_EQ(data.at("n").as_string(), "Demo Chemie s.r.o.");
      found.insert(std::string(data.at("name").as_string()) + "/" + std::string(data.at("prod_id").as_string()));
    }
    return found;
  }
  // The files whose rows hold "aceton" in their names, as the user finds them.
  std::set<std::string> FilesFound(const std::string& user) {
    std::set<std::string> files;
    for (const auto& hit :
         Found(R"({"column":"nazev_prod","value":"aceton","fbdfiles":[],"lic":"demo","styp":1})", user))
      files.insert(hit.substr(0, hit.find('/')));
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
  EXPECT_EQ(FilesFound("admin"), (std::set<std::string>{"Sklad chemikálií", "Laboratoř"}));
  // A list the rights reader refuses grants no company; "[]" is every company.
  Write("users", 2000002, R"({"username":"jana","mail":"jana@demo.example","userlevel":7,"firmy":"[2000001]"})");
  EXPECT_TRUE(FilesFound("jana").empty());
  Write("users", 2000002, R"({"username":"jana","mail":"jana@demo.example","userlevel":7,"firmy":[]})");
  EXPECT_EQ(FilesFound("jana"), (std::set<std::string>{"Sklad chemikálií", "Laboratoř"}));
  // The second file moves to a company nobody holds.
  Write("files", 2000002, R"({"name":"Laboratoř","filename":"t2000002","no":2,"company":2000099})");
  EXPECT_EQ(FilesFound("admin"), (std::set<std::string>{"Sklad chemikálií"}));
}

TEST_F(SearchFiles, ValuesMatchWholeTextsPartsOrAnyPickedKey) {
  struct Case {
    const char* body;
    std::set<std::string> found;
  };
  const Case cases[] = {
      // Partial (styp 1) against whole text (styp 0), without case.
      {R"({"column":"nazev_prod","value":"ACETON","fbdfiles":[],"lic":"demo","styp":1})",
       {"Sklad chemikálií/1", "Laboratoř/17"}},
      {R"({"column":"nazev_prod","value":"aceton","fbdfiles":[],"lic":"demo","styp":0})", {}},
      {R"({"column":"nazev_prod","value":"aceton p.a.","fbdfiles":[],"lic":"demo","styp":0})", {"Laboratoř/17"}},
      // Picked keys: any of them held by a list field.
      {R"({"column":"h","value":"[\"H220\",\"H341\"]","fbdfiles":[],"lic":"demo","styp":0})",
       {"Sklad chemikálií/13", "Laboratoř/1", "Laboratoř/11"}},
      {R"({"column":"class","value":"[10]","fbdfiles":[],"lic":"demo","styp":0})", {"Sklad chemikálií/13"}},
      // A flag is sent as 1 or 0; a part of "H225" is no picked key.
      {R"({"column":"skupenstvi","value":"[1]","fbdfiles":[],"lic":"demo","styp":0})", {"Sklad chemikálií/13"}},
      {R"({"column":"h","value":"[\"H22\"]","fbdfiles":[],"lic":"demo","styp":0})", {}},
      // The client's list of files to leave out is kept too.
      {R"({"column":"nazev_prod","value":"aceton","fbdfiles":["t2000002"],"lic":"demo","styp":1})",
       {"Sklad chemikálií/1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Found(c.body), c.found) << c.body;
}
