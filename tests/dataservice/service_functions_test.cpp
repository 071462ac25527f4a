// The functions of the service, called without the HTTP layer.
#include "service_fixture.h"

#include <fstream>

#include "client/multipart_form.h"
#include "client/password_hash.h"
#include "foundation/crc32c.h"

namespace json = boost::json;
namespace fs = std::filesystem;

namespace {
// Wraps the pairs in a signed token and puts it in the "value" field. The subject tells the
// service what is asked: both "login" and "lostpassword" travel under the envelope function
// "login".
std::string LoginPayload(const std::string& subject, const TTokenPairs& pairs) {
  return json::serialize(json::object{{"value", CreateAccessToken(pairs, 180, "Tolva", subject)}});
}

// Counts the entries of the outbox folder. The folder may not exist until a mail is written, and
// iterating a missing folder would throw, so that case is answered with 0 first. The empty braces
// stand for the end iterator.
std::size_t OutboxCount(const fs::path& dir) {
  if (!fs::exists(dir / "outbox")) return 0;
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir / "outbox"), {}));
}
}  // namespace

using ServiceFunctions = ServiceFixture;

// Covers the accepted login, the refusals by password and by customer, and a token with the wrong
// signature. Refused credentials come back as an Error state, while the bad signature is turned
// away with status 401.
TEST_F(ServiceFunctions, LoginChecksThePasswordHashOnly) {
  // Sends both hashes of the password inside the login token. The bearer is empty because a user
  // who is signing in has no service token yet.
  auto login = [&](const std::string& user, const std::string& password) {
    return Call(TServiceEndpoint::Login, "login",
                LoginPayload("login", {{"lic", "demo"}, {"user", user},
                                       {"md5", PasswordMD5(password)},
                                       {"password", PasswordPBKDF2(password)}}),
                "");
  };
  auto r = login("admin", "admin123");
  ASSERT_EQ(Parse(r).state, TServiceResult::Ok) << r.body;
  const auto row = Payload(r).as_array().at(0).as_object();
  EXPECT_EQ(row.at("id"), 2000001);
  EXPECT_EQ(row.at("data").as_object().at("userlevel"), 255);
  // The row goes back to the client, so the stored password must not travel with it.
  EXPECT_FALSE(row.at("data").as_object().contains("password"));
  EXPECT_EQ(Parse(login("ADMIN", "admin123")).state, TServiceResult::Ok) << "any case of the name";
  EXPECT_EQ(Parse(login("admin", "wrong")).state, TServiceResult::Error);
  EXPECT_EQ(Parse(login("bob", "bob123")).state, TServiceResult::Error) << "bob is acme's";
  // A login token signed with the service secret instead of the login secret.
  const std::string wrongSigner = json::serialize(json::object{
      {"value", ComputeToken(TestSigner(), {{"lic", "demo"}, {"user", "admin"}}, "Tolva", "login", " ", 5)}});
  EXPECT_EQ(Call(TServiceEndpoint::Login, "login", wrongSigner, "").status, 401);
}

// The wrong address comes first and must leave the outbox empty, so the single mail counted at the
// end belongs to the second request. That request also shows that the case of the address does not
// matter.
TEST_F(ServiceFunctions, LostPasswordWritesAMailWhenUserAndAddressMatch) {
  auto ask = [&](const std::string& mail) {
    return Call(TServiceEndpoint::Login, "login",
                LoginPayload("lostpassword", {{"lic", "demo"}, {"user", "jana"}, {"mail", mail}}), "");
  };
  EXPECT_EQ(Parse(ask("someone@else.example")).state, TServiceResult::Error);
  EXPECT_EQ(OutboxCount(dir_), 0u);
  EXPECT_EQ(Parse(ask("JANA@demo.example")).state, TServiceResult::Ok);
  EXPECT_EQ(OutboxCount(dir_), 1u);
}

TEST_F(ServiceFunctions, DeletionsAndHistoryReachLaterPulls) {
  // The payload names schema, table and the stamp to start from. With 0 the rows come regardless
  // of when they changed.
  auto pull = Call(kDb, "requestupdate", R"(["demo","t2000001",0])");
  // Finds the highest stamp among the pulled rows, which is the point a client would continue
  // from.
  std::int64_t stamp = 0;
  const json::value pulled = Payload(pull);
  for (const auto& row : pulled.as_array().at(0).as_object().at("Rows").as_array())
    stamp = std::max(stamp, row.as_object().at("lastmodifieddate").as_int64());
  auto r = Call(kDb, "updatedata", R"({"t":"t2000001","s":"demo","id":2000003,"state":0})");
  ASSERT_EQ(r.status, 200) << r.body;
  // Asks again from that stamp. The deleted row must have received a newer one, so it comes back
  // alone, with state 0, and a client learns that it has to drop it.
  r = Call(kDb, "requestupdate", R"(["demo","t2000001",)" + std::to_string(stamp) + "]");
  const auto rows = Payload(r).as_array().at(0).as_object().at("Rows").as_array();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].as_object().at("id"), 2000003);
  EXPECT_EQ(rows[0].as_object().at("state"), 0);
  // A second deletion finds no row. It is sent before the history is read, so the single log entry
  // expected below also shows that the refused request was not logged.
  EXPECT_EQ(Call(kDb, "updatedata", R"({"t":"t2000001","s":"demo","id":2000003,"state":0})").status, 404);

  r = Call(kDb, "history", R"({"t":"t2000001","s":"demo","row":2000003})");
  ASSERT_EQ(r.status, 200) << r.body;
  const auto answer = Payload(r).as_array().at(0).as_object();
  // The answer names the log table, not the table whose history was asked for.
  EXPECT_EQ(answer.at("table"), "updatelog");
  const auto entries = answer.at("Rows").as_array();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].as_object().at("data").as_object().at("o"), "log_delete");
  EXPECT_EQ(entries[0].as_object().at("data").as_object().at("user"), "admin");
}

TEST_F(ServiceFunctions, HistoryListsWhatChangedInTheChangeLogsColumns) {
  // Saves one row of t2000002 and returns the id from the answer. An id of -1 creates a row, so
  // the caller needs the returned value to address it later.
  auto save = [&](const std::string& id, const std::string& data) {
    auto r = Call(kDb, "updatedata",
                  R"({"t":"t2000002","s":"demo","id":)" + id + R"(,"state":1,"data":[)" + data + R"(],"lang":"A"})");
    EXPECT_EQ(r.status, 200) << r.body;
    return Payload(r).as_array().at(0).as_object().at("Rows").as_array().at(0).as_object().at("id").as_int64();
  };
  // Numbers read as numbers whatever form the client wrote them in (never "1E0").
  const std::int64_t id = save("-1", R"({"name":"Aceton","cas":"","amount":5,"density":1.0})");
  save(std::to_string(id), R"({"name":"Aceton","cas":"67-64-1","amount":7,"density":0.79})");
  // Gives the table a second row, so that the filter by row has something to leave out.
  save("-1", R"({"name":"Other"})");

  auto r = Call(kDb, "history", R"({"t":"t2000002","s":"demo","row":)" + std::to_string(id) + "}");
  ASSERT_EQ(r.status, 200) << r.body;
  const auto entries = Payload(r).as_array().at(0).as_object().at("Rows").as_array();
  ASSERT_EQ(entries.size(), 2u) << "only the asked row";
  struct Expected {
    const char* action;
    const char* log;
  };
  // Each changed field reads "old -> new", with nothing on the left when the row is added. The
  // second save turns amount 5 into 7, giving "5 -> 7", and leaves name alone, so name is missing
  // from that entry. Density 1.0 is written as "1".
  const Expected expected[] = {
      {"log_add", R"({"name":" -> Aceton","amount":" -> 5","density":" -> 1"})"},  // empty fields are no change
      {"log_update", R"({"cas":" -> 67-64-1","amount":"5 -> 7","density":"1 -> 0.79"})"},
  };
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& data = entries[i].as_object().at("data").as_object();
    EXPECT_EQ(data.at("o"), expected[i].action) << i;
    EXPECT_EQ(data.at("ido").as_string(), std::to_string(id)) << i;
    EXPECT_EQ(data.at("user"), "admin") << i;
    EXPECT_GT(data.at("date").as_int64(), 1'600'000'000'000) << "milliseconds since 1970";
    // Both sides are parsed before comparing, so the order of the fields in the log text does not
    // matter.
    EXPECT_EQ(json::parse(data.at("log").as_string()), json::parse(expected[i].log)) << i;
  }
  // A row of -1 lifts the filter: two entries of the first row and one of the second make 3.
  r = Call(kDb, "history", R"({"t":"t2000002","s":"demo","row":-1})");
  EXPECT_EQ(Payload(r).as_array().at(0).as_object().at("Rows").as_array().size(), 3u) << "the whole table";
}

// Follows a save that is answered before it is done: the first answer is Pending and carries an
// operation id, and polling with that id yields partial results until the final one.
TEST_F(ServiceFunctions, AsynchronousSaveIsPolledToItsEnd) {
  // Two row objects joined by a comma, without an array around them, make one request. They
  // account for the two partial answers expected below.
  const std::string rows =
      R"({"t":"t2000002","s":"demo","id":-1,"state":1,"data":[{"name":"A"}],"lang":"A"},)"
      R"({"t":"t2000002","s":"demo","id":-1,"state":1,"data":[{"name":"B"}],"lang":"A"})";
  auto r = Call(TServiceEndpoint::Script, "updatedata", rows);
  ASSERT_EQ(Parse(r).state, TServiceResult::Pending) << r.body;
  const std::string oid(Payload(r).as_object().at("oid").as_string());
  const std::string poll = json::serialize(json::object{{"oid", oid}});
  // The foreign poll comes before the owner's own. It must not use up a result either, since the
  // owner still has to count both partials.
  EXPECT_EQ(Parse(Call(TServiceEndpoint::Oid, "oid", poll, "valid", "acme", "bob")).state,
            TServiceResult::Error) << "another customer's operation";
  int partials = 0;
  TParsedAnswer last;
  // Limits the wait to 200 polls with 5 ms between them, about a second of sleeping, so a stuck
  // operation fails the checks below instead of hanging the test.
  for (int i = 0; i < 200; ++i) {
    last = Parse(Call(TServiceEndpoint::Oid, "oid", poll));
    if (last.state == TServiceResult::Partial) ++partials;
    // Pending and Partial keep the loop going. Any other state, an error included, ends it and is
    // judged below.
    if (last.state != TServiceResult::Pending && last.state != TServiceResult::Partial) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(partials, 2);
  EXPECT_EQ(last.state, TServiceResult::Ok);
  EXPECT_NE(last.result.find("\"name\":\"B\""), std::string::npos) << last.result;
  EXPECT_EQ(Parse(Call(TServiceEndpoint::Oid, "oid", poll)).state, TServiceResult::Error)
      << "a finished operation is gone";
}

// Takes one file through its whole path: refused and accepted parts, the save that attaches it,
// and the download. The steps share the uploaded file, so their order matters.
TEST_F(ServiceFunctions, UploadInPartsThenAttachAndDownload) {
  // The 100 bytes beyond 262144 force a second, short part.
  std::string content(262144 + 100, '\0');
  // The bytes vary, so misplaced or lost data changes the checksum. The cast keeps the low 8 bits:
  // index 37 gives 259, which is stored as 3.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  const std::string remote = "demo.0000ABCD.pdf";
  // Builds the request by hand, because Call wraps its payload in an envelope while an upload part
  // is a multipart form. The checksum is a parameter of its own so that a test can send one that
  // does not fit the bytes.
  auto part = [&](int index, const std::string& bytes, const std::string& crc, const std::string& token) {
    const auto body = EncodeMultipart({{"file", remote, "application/pdf", "application/octet-string", bytes},
                                       TextField("part", std::to_string(index)),
                                       TextField("size", std::to_string(bytes.size())),
                                       TextField("crc", crc)});
    TServiceRequest request;
    request.endpoint = static_cast<int>(TServiceEndpoint::Upload);
    request.body = body.body;
    request.contentType = body.contentType;
    request.bearer = token;
    return service_->Handle(request);
  };
  const std::string p0 = content.substr(0, 262144), p1 = content.substr(262144);
  EXPECT_EQ(part(0, p0, Crc32cText(Crc32c(p0)), "").status, 401);
  // Part 1 arrives while nothing is stored, so accepting it would leave a hole where part 0
  // belongs.
  EXPECT_EQ(part(1, p1, Crc32cText(Crc32c(p1)), UploadToken()).status, 409) << "gap";
  auto r = part(0, p0, "00000000", UploadToken());
  EXPECT_EQ(Payload(r).as_object().at("crc").as_string(), Crc32cText(Crc32c(p0))) << "echo of what arrived";
  EXPECT_EQ(Payload(r).as_object().at("sizeall"), 0) << "a damaged part is not stored";
  // The damaged attempt does not block the upload: the same part is accepted once its checksum
  // fits.
  ASSERT_EQ(part(0, p0, Crc32cText(Crc32c(p0)), UploadToken()).status, 200);
  r = part(1, p1, Crc32cText(Crc32c(p1)), UploadToken());
  ASSERT_EQ(r.status, 200) << r.body;
  // The checksum and size in this answer cover the file as put together so far, here 262144 + 100
  // = 262244 bytes, not just the part sent last.
  EXPECT_EQ(Payload(r).as_object().at("crcall").as_string(), Crc32cText(Crc32c(content)));
  EXPECT_EQ(Payload(r).as_object().at("sizeall").to_number<std::uint64_t>(), content.size());

  // The save that names another customer's file, or a file never uploaded, stores nothing.
  const std::string save = R"({"t":"t2000001","s":"demo","id":2000001,"state":1,"data":[{"name":"X"}]})";
  // Three attachments are refused, each with its own status: 514 for a file that was not uploaded,
  // 403 for another customer's folder and 515 for a name that leads out of the folder.
  EXPECT_EQ(Call(kDb, "updatedata", save, "valid", "demo", "admin",
                 R"([{"typ":"msds","cmd":"a","uf":"demo.FFFF.pdf","nf":"","lic":"demo"}])").status, 514);
  EXPECT_EQ(Call(kDb, "updatedata", save, "valid", "demo", "admin",
                 R"([{"typ":"msds","cmd":"a","uf":")" + remote + R"(","lic":"acme"}])").status, 403);
  EXPECT_EQ(Call(kDb, "updatedata", save, "valid", "demo", "admin",
                 R"([{"typ":"msds","cmd":"a","uf":"../x","lic":"demo"}])").status, 515);
  r = Call(kDb, "updatedata", save, "valid", "demo", "admin",
           R"([{"typ":"msds","cmd":"a","uf":")" + remote + R"(","nf":"","lic":"demo"}])");
  ASSERT_EQ(r.status, 200) << r.body;

  // Asks for a file of the given customer. The token is passed through to Call, where "valid"
  // makes a fresh one and an empty string sends none.
  auto download = [&](const std::string& lic, const std::string& file, const std::string& token) {
    return Call(TServiceEndpoint::Download, "downloadfile",
                json::serialize(json::object{{"typ", "msds"}, {"file", file}, {"lic", lic}, {"id", 0}}),
                token);
  };
  r = download("demo", remote, "valid");
  ASSERT_EQ(r.status, 200);
  const auto sections = DecodeMultipart(r.contentType, r.WholeBody());
  ASSERT_EQ(sections.size(), 1u);
  // The section's content type says how the bytes are packed, not what kind of document they are.
  EXPECT_EQ(sections[0].contentType, "deflate");
  // A missing file is told by the status word in the body, so a caller cannot rely on the HTTP
  // status alone.
  EXPECT_EQ(download("demo", "missing.pdf", "valid").body, R"({"status":"ER204"})");
  EXPECT_EQ(download("demo", remote, "").status, 401) << "a customer's file needs a token";
  EXPECT_EQ(download("demo", "../../dataservice.sqlite", "valid").status, 400);
  EXPECT_EQ(download("tolva", "setup.version", "").status, 200) << "wrong kind folder gives ER204";
}

// A copy of a shared record takes its file from the shared files every
// customer reads; nothing else may name another account's files.
TEST_F(ServiceFunctions, ACopyWithFilesReadsTheSharedFileIntoTheOwnFolder) {
  const std::string save =
      R"({"t":"doctemplate","s":"demo","id":-1,"state":1,"lang":"A","data":[{"n":"Kopie","file":"kopie.txt"}]})";
  // Builds a file order in which just the command and the source account vary. The nf name equals
  // the file name in the saved row, so record and copy belong together.
  const auto order = [](const char* cmd, const char* olic) {
    return std::string(R"([{"typ":"doctemplate","cmd":")") + cmd +
           R"(","uf":"pruvodni_dopis.txt","nf":"kopie.txt","lic":"demo","olic":")" + olic + R"("}])";
  };
  // The target path is made of the customer, the kind and the new name, matching the lic, typ and
  // nf fields of the order.
  const std::filesystem::path copy = service_->FilesRoot() / "demo" / "doctemplate" / "kopie.txt";
  EXPECT_EQ(Call(kDb, "updatedata", save, "valid", "demo", "admin", order("c", "acme")).status, 403);
  EXPECT_EQ(Call(kDb, "updatedata", save, "valid", "demo", "admin", order("r", "tolva")).status, 403)
      << "only a copy reads the shared files";
  // Checked before the permitted copy, since afterwards the file would exist anyway. Neither
  // refused save may have written it.
  EXPECT_FALSE(std::filesystem::exists(copy));
  const auto r = Call(kDb, "updatedata", save, "valid", "demo", "admin", order("c", "tolva"));
  ASSERT_EQ(r.status, 200) << r.body;
  ASSERT_TRUE(std::filesystem::exists(copy));
  EXPECT_EQ(std::filesystem::file_size(copy),
            std::filesystem::file_size(service_->FilesRoot() / "tolva" / "doctemplate" / "pruvodni_dopis.txt"));
}

TEST_F(ServiceFunctions, MailGoesToTheOutbox) {
  auto r = Call(TServiceEndpoint::Mail, "mail",
                R"({"from":"a@b.example","to":"support@tolva.example","subject":"Chyba","content":"QUJD"})");
  ASSERT_EQ(Parse(r).state, TServiceResult::Ok) << r.body;
  EXPECT_EQ(OutboxCount(dir_), 1u);
  // The payload lacks most fields of a mail, yet the answer is 401, so the missing token decides
  // before the content does.
  EXPECT_EQ(Call(TServiceEndpoint::Mail, "mail", R"({"to":"x"})", "").status, 401);
}

// Builds the request directly instead of through Call, which would add a token by default. The
// connection test has to succeed without one.
TEST_F(ServiceFunctions, ConnectionTestTakesTheBareWord) {
  TServiceRequest request;
  request.endpoint = static_cast<int>(TServiceEndpoint::Test);
  TEnvelopeFields f;
  f.function = "test";
  // The payload is the plain word, not JSON, so the service must not insist on parsing it.
  request.body = InsertPayload(BuildRequestEnvelope(f), "test");
  const auto r = service_->Handle(request);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(Parse(r).result, R"({"http":"Ok","db":"Ok"})");
}
