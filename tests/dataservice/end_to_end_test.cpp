// End to end: the client's exchange routine over libcurl against the stand-in
// service listening on a free loopback port, over HTTP and HTTPS.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <zlib.h>

#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <random>

#include "client/curl_transport.h"
#include "client/multipart_form.h"
#include "client/password_hash.h"
#include "client/request_envelope.h"
#include "client/service_endpoint.h"
#include "client/service_exchange.h"
#include "foundation/crc32c.h"
#include "foundation/tolva_exception.h"
#include "foundation/unique_id.h"
#include "exchange_client.h"
#include "http_server.h"
#include "service_fixture.h"

namespace json = boost::json;
namespace fs = std::filesystem;

namespace {
// Drives the client's exchange code against a service object living in the same process, so a test
// can check both what the client sees and what the service keeps in its directory. The fixture
// puts a server in front of that service and fills in a Client with its address and certificate;
// Make builds an exchange, RunExchange sends it, and the test reads state, httpStatus, result and
// lastError. Tests that need an unusual request alter the exchange between those two calls. The
// last test starts the built program as a child process instead and talks to it through the same
// Client.
std::string Inflate(const std::string& in) {
  // The output buffer is fixed at 1048576 bytes; longer data makes uncompress fail and the result
  // is empty, just as for damaged input. The 524293 bytes uploaded below fit.
  std::string out(1 << 20, '\0');
  uLongf size = out.size();
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                 reinterpret_cast<const Bytef*>(in.data()), static_cast<uLong>(in.size())) != Z_OK)
    return {};
  // On success uncompress has replaced size with the real length, so the unused zeros are cut off.
  out.resize(size);
  return out;
}

// The bool parameter selects plain HTTP (false) or HTTPS (true). Each test gets its own service,
// server and client settings, so rows saved by one test do not change the counts in another.
class EndToEnd : public ServiceFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    // The server holds on to the service made by the base SetUp, which therefore runs first. Port
    // 0 leaves the choice to the system, so the address is read only after Start. The body limit
    // is 1 MiB, which the oversized upload test relies on.
    server_ = std::make_unique<THttpServer>(*service_, THttpServerOptions{0, GetParam(), 1u << 20, 2});
    server_->Start();
    client_.url = server_->Url();
    client_.caFile = server_->CertificateFile();
  }
  void TearDown() override {
    // The server goes before the base class takes down the service it was built on.
    server_.reset();
    ServiceFixture::TearDown();
  }

  std::unique_ptr<THttpServer> server_;
  Client client_;
};

// Expects an array of objects with "table" and "Rows": [{"table":"files","Rows":[{},{}]}] gives 2
// for "files". A table not in the answer gives 0 as well, so 0 alone does not show that the table
// was listed. Text that is not JSON throws and fails the test.
std::size_t Rows(const std::string& result, const std::string& table) {
  const json::value v = json::parse(result);
  for (const auto& t : v.as_array())
    if (t.as_object().at("table") == table.c_str()) return t.as_object().at("Rows").as_array().size();
  return 0;
}
}  // namespace

TEST_P(EndToEnd, ConnectionTestLoginAndPull) {
  auto x = client_.Run(TServiceEndpoint::Test, "test", "test", false);
  ASSERT_EQ(x.state, TServiceResult::Ok) << x.lastError;
  EXPECT_EQ(x.result, R"({"http":"Ok","db":"Ok"})");
  EXPECT_TRUE(x.serverTime.has_value());

  // The credentials travel inside a signed token of their own, which is the "value" of the login
  // payload; the exchange still carries its usual token besides.
  const std::string login = json::serialize(json::object{
      {"value", CreateAccessToken({{"lic", "demo"}, {"user", "jana"}, {"md5", PasswordMD5("jana123")},
                                   {"password", PasswordPBKDF2("jana123")}},
                                  180, "Tolva", "login")}});
  x = client_.Run(TServiceEndpoint::Login, "login", login);
  ASSERT_EQ(x.state, TServiceResult::Ok) << x.lastError;
  EXPECT_NE(x.result.find("\"username\":\"jana\""), std::string::npos);

  // Before the account is known the pull carries no token and reads global data only.
  x = client_.Run(TServiceEndpoint::Db, "requestupdate", R"(["tolva","languages",0])", false);
  ASSERT_EQ(x.state, TServiceResult::Ok) << x.lastError;
  EXPECT_EQ(Rows(x.result, "languages"), 3u);
  // The array is read in groups of three, so one request asks for two tables, one of "tolva" and
  // one of "demo".
  x = client_.Run(TServiceEndpoint::Db, "requestupdate", R"(["tolva","languages",0,"demo","files",0])");
  ASSERT_EQ(x.state, TServiceResult::Ok) << x.lastError;
  EXPECT_EQ(Rows(x.result, "files"), 2u);
}

TEST_P(EndToEnd, AnAnswerBeyondTheBoundIsAClearError) {
  auto x = client_.Make(TServiceEndpoint::Db, "requestupdate", R"(["tolva","languages",0])", false);
  // The same request succeeds in the test above; only this bound of 64 bytes makes it fail.
  x.maxAnswerBytes = 64;
  std::vector<int> codes;
  // Collecting the codes in a vector also proves that the error is logged exactly once. Together
  // with the single attempt this shows that an answer too long is not asked for again.
  x.onLogged = [&](const ETolvaException& e, int) { codes.push_back(e.Code()); };
  RunExchange(x, CurlTransportFactory());
  EXPECT_EQ(x.state, TServiceResult::Error);
  EXPECT_EQ(x.attempts, 1);
  EXPECT_EQ(codes, std::vector<int>{static_cast<int>(TError::Err_Limit_range)});
}

TEST_P(EndToEnd, RefusalsReachTheClientAsErrors) {
  // A refused token.
  auto x = client_.Make(TServiceEndpoint::Db, "requestupdate", R"(["demo","users",0])");
  // Only the signer is swapped after Make; the envelope and claims stay as in the accepted
  // requests, so the 401 is about the token.
  x.signer = std::make_shared<const TJWTS3512>("{00000000-0000-0000-0000-000000000000}");
  RunExchange(x, CurlTransportFactory());
  EXPECT_EQ(x.state, TServiceResult::Error);
  EXPECT_EQ(x.httpStatus, 401);

  // A user of another customer.
  Client bob = client_;
  // Make writes the user into the envelope while the token claims name only the customer. The
  // token is thus the same as admin's and is accepted, and the refusal comes later, as 403 instead
  // of 401.
  bob.user = "bob";
  x = bob.Run(TServiceEndpoint::Db, "requestupdate", R"(["demo","users",0])");
  EXPECT_EQ(x.state, TServiceResult::Error);
  EXPECT_EQ(x.httpStatus, 403);

  // Conditions that try to write or read another table.
  for (const char* where : {"1=1; DELETE FROM \"demo.t2000001\"",
                            "id in (select id from \"demo.users\")"}) {
    // One condition appends a second statement, the other reads demo.users through a subquery.
    // Both must be stopped by the check of the condition itself, which the error text confirms,
    // since a 403 can have other causes.
    x = client_.Run(TServiceEndpoint::Db, "requestdata",
                    json::serialize(json::object{{"t", "t2000001"}, {"s", "demo"}, {"where", where}}));
    EXPECT_EQ(x.state, TServiceResult::Error) << where;
    EXPECT_EQ(x.httpStatus, 403) << where;
    EXPECT_NE(x.lastError.find("condition refused"), std::string::npos) << x.lastError;
  }
  // The counterpart: a condition that calls a function on the row's own data passes and selects
  // one product.
  x = client_.Run(TServiceEndpoint::Db, "requestdata",
                  R"({"t":"t2000001","s":"demo","where":"JsonGet(data,'nazev_prod') = 'Aceton technický'"})");
  ASSERT_EQ(x.state, TServiceResult::Ok) << x.lastError;
  EXPECT_EQ(Rows(x.result, "t2000001"), 1u);
}

TEST_P(EndToEnd, OversizedAndMalformedBodiesStoreNothing) {
  // Random letters: too long for the 1 MiB limit even after compression.
  std::mt19937 random(11);
  // The generator has a fixed seed, so every run sends the same body. Varied letters matter
  // because a run of one letter would compress to almost nothing and pass the limit.
  std::string noise(1200000, 'a');
  for (auto& c : noise) c = static_cast<char>('a' + random() % 26);
  // An id of -1 asks for a new row, so a body stored by mistake would show up as an extra product
  // in the count at the end.
  const std::string row = json::serialize(json::object{
      {"t", "t2000001"}, {"s", "demo"}, {"id", -1}, {"state", 1},
      {"data", json::array{json::object{{"name", "big"}, {"blob", noise}}}}, {"lang", "A"}});
  auto x = client_.Run(TServiceEndpoint::Db, "updatedata", row);
  EXPECT_EQ(x.state, TServiceResult::Error);
  EXPECT_EQ(x.httpStatus, 413);

  x = client_.Make(TServiceEndpoint::Db, "updatedata", "");
  // The text replaces the finished envelope with JSON cut off in the middle. It is still signed
  // and encoded like a normal request, so it gets as far as the parser and comes back as 400.
  x.requestText = R"({"function":"updatedata","data":[{"t":"t2000001",)";
  RunExchange(x, CurlTransportFactory());
  EXPECT_EQ(x.state, TServiceResult::Error);
  EXPECT_EQ(x.httpStatus, 400);
  EXPECT_NE(x.lastError.find("malformed JSON"), std::string::npos) << x.lastError;

  // Read back after both refusals: 21 rows mean that neither body left a product behind.
  x = client_.Run(TServiceEndpoint::Db, "requestupdate", R"(["demo","t2000001",0])");
  EXPECT_EQ(Rows(x.result, "t2000001"), 21u) << "the seed's products";
}

TEST_P(EndToEnd, SaveHistoryAndAsynchronousSave) {
  const std::string row =
      R"({"t":"t2000001","s":"demo","id":-1,"state":1,"data":[{"name":"Benzen","cas":"71-43-2"}],)"
      R"("lang":"A","indexchar":"Benzen","indexint":11})";
  auto x = client_.Run(TServiceEndpoint::Db, "updatedata", row);
  ASSERT_EQ(x.state, TServiceResult::Ok) << x.lastError;
  const json::value saved = json::parse(x.result);
  // The answer lists tables, each with its rows; the first row of the first table is the saved
  // one. The service replaced the -1 by an id of its own, which the history request below needs.
  const auto id = saved.as_array()[0].as_object().at("Rows").as_array()[0].as_object().at("id").as_int64();
  EXPECT_GE(id, 2000000);

  x = client_.Run(TServiceEndpoint::Db, "history",
                  json::serialize(json::object{{"t", "t2000001"}, {"s", "demo"}, {"row", id}}));
  ASSERT_EQ(x.state, TServiceResult::Ok) << x.lastError;
  EXPECT_EQ(Rows(x.result, "updatelog"), 1u);

  // The asynchronous frame: Pending with an oid, polls on api/oid/ until the end.
  x = client_.Run(TServiceEndpoint::Script, "updatedata", row);
  ASSERT_EQ(x.state, TServiceResult::Pending) << x.lastError;
  const std::string oid(json::parse(x.result).as_object().at("oid").as_string());
  // Kept outside the loop because each poll overwrites x, and the final answer is a different one.
  std::string partial;
  // At most 100 polls with 20 ms between them, about two seconds plus the requests. Any state but
  // Pending and Partial ends the loop, errors included; running out of polls fails the Ok check
  // below.
  for (int poll = 0; poll < 100; ++poll) {
    x = client_.Run(TServiceEndpoint::Oid, "oid", json::serialize(json::object{{"oid", oid}}));
    if (x.state == TServiceResult::Partial)
      partial = std::string(json::parse(x.result).as_object().at("Result").as_string());
    if (x.state != TServiceResult::Pending && x.state != TServiceResult::Partial) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(x.state, TServiceResult::Ok) << x.lastError;
  // rfind with position 0 tests for a prefix. An empty text fails it, so at least one poll has to
  // see a Partial answer.
  EXPECT_EQ(partial.rfind("t2000001:", 0), 0u) << partial;
}

TEST_P(EndToEnd, UploadInPartsDownloadAndMail) {
  // Two full parts and a short one: 524293 bytes are sent as 262144, 262144 and 5, and the loop
  // stops because 3 * 262144 is past the end.
  std::string content(262144 * 2 + 5, '\0');
  // 251 does not divide the part size, so the parts start at different values (the second with
  // 100). Parts put together in the wrong order would change the checksum of the whole.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 251);
  const std::string remote = "demo." + NewUniqueID() + ".pdf";
  std::string last;
  for (std::size_t part = 0; part * 262144 < content.size(); ++part) {
    const std::string bytes = content.substr(part * 262144, 262144);
    // Size and checksum describe this part alone; the values for the whole file come back from the
    // service.
    const auto body = EncodeMultipart({{"file", remote, "application/pdf", "application/octet-string", bytes},
                                       TextField("part", std::to_string(part)),
                                       TextField("size", std::to_string(bytes.size())),
                                       TextField("crc", Crc32cText(Crc32c(bytes)))});
    auto x = client_.Make(TServiceEndpoint::Upload, "upload", "");
    x.tokenPairs = {{"lic", client_.lic}, {"user", client_.user}};  // as the program's upload thread sends it
    // The multipart body takes the place of the envelope Make built, and its content type has to
    // go with it because it names the boundary.
    x.requestText = body.body;
    x.contentType = body.contentType;
    x.compress = false;
    // With the other encodings the threshold is raised out of reach, so that the size of a part
    // does not trigger compression.
    if (x.encoding != TBodyEncoding::SynShaAes) x.compressThreshold = SIZE_MAX;
    RunExchange(x, CurlTransportFactory());
    ASSERT_EQ(x.state, TServiceResult::Ok) << x.lastError;
    EXPECT_NE(x.result.find(remote), std::string::npos);
    last = x.result;
  }
  // Only the answer to the last part can cover the whole file, hence the copy kept from the loop.
  const json::value echo = json::parse(last);
  EXPECT_EQ(echo.as_object().at("crcall").as_string(), Crc32cText(Crc32c(content)));
  EXPECT_EQ(echo.as_object().at("sizeall").to_number<std::size_t>(), content.size());

  auto x = client_.Run(TServiceEndpoint::Db, "updatedata",
                       R"({"t":"t2000001","s":"demo","id":2000001,"state":1,"data":[{"name":"Aceton"}]})");
  ASSERT_EQ(x.state, TServiceResult::Ok);
  x = client_.Make(TServiceEndpoint::Db, "updatedata",
                   R"({"t":"t2000001","s":"demo","id":2000001,"state":1,"data":[{"name":"Aceton"}]})");
  // The list of files is appended to the finished request text; "uf" names the upload from above,
  // so the row and its document are saved in one request.
  x.requestText = AppendUpload(x.requestText, R"([{"typ":"msds","cmd":"a","uf":")" + remote +
                                                  R"(","nf":"","olic":"demo","lic":"demo","comp":0,"log":""}])");
  RunExchange(x, CurlTransportFactory());
  ASSERT_EQ(x.state, TServiceResult::Ok) << x.lastError;

  // The download answer: multipart with a "deflate" section; raw mode like the download thread.
  x = client_.Make(TServiceEndpoint::Download, "downloadfile",
                   json::serialize(json::object{{"typ", "msds"}, {"file", remote}, {"lic", "demo"}, {"id", 0}}));
  // Changes only the name on the exchange; the envelope built by Make still asks for
  // "downloadfile".
  x.functionName = "download";
  x.rawAnswer = true;
  x.keepAlive = false;
  RunExchange(x, CurlTransportFactory());
  ASSERT_EQ(x.state, TServiceResult::Ok) << x.lastError;
  // The added line break ends the header block, so the search below finds the end of Content-Type
  // even if it is the last header.
  const std::string all = x.responseHeaders + "\r\n" + x.result;
  // 14 is the length of "Content-Type: ". The headers come first in the joined text, so this finds
  // the header of the answer and not one inside a section; its value holds the boundary
  // DecodeMultipart needs.
  const auto from = all.find("Content-Type: ") + 14;
  const auto sections = DecodeMultipart(all.substr(from, all.find("\r\n", from) - from), x.result);
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].contentType, "deflate");
  EXPECT_EQ(Inflate(sections[0].content), content);

  x = client_.Make(TServiceEndpoint::Download, "downloadfile",
                   R"({"typ":"msds","file":"missing.pdf","lic":"demo","id":0})");
  // With this flag a file that does not exist ends as Ok with an empty result, so the caller has
  // to look at the result, not just the state.
  x.acceptER204 = true;
  RunExchange(x, CurlTransportFactory());
  EXPECT_EQ(x.state, TServiceResult::Ok);
  EXPECT_EQ(x.result, "");

  x = client_.Run(TServiceEndpoint::Mail, "mail",
                  R"({"from":"jana@demo.example","to":"support@tolva.example","subject":"Chyba","content":"QUJD"})");
  ASSERT_EQ(x.state, TServiceResult::Ok) << x.lastError;
  // The service delivers mail as a file in its outbox directory; one entry means the message was
  // written once.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "outbox"), {}), 1);
}

// The second argument gives readable names, such as
// Transports/EndToEnd.UploadInPartsDownloadAndMail/Https.
INSTANTIATE_TEST_SUITE_P(Transports, EndToEnd, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Https" : "Http"; });

// The program itself: prints its address first and answers on it.
TEST(DataServiceProgram, ListensOnAFreePortAndAnswers) {
  // The process id keeps parallel runs apart; remains of an earlier run with the same id are
  // removed first.
  const fs::path data = fs::temp_directory_path() / ("tolva-ds-prog-" + std::to_string(::getpid()));
  fs::remove_all(data);
  const std::string program = std::string(TOLVA_BINARY_DIR) + "/dataservice/tolva-dataservice";
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child runs these actions in the order added: its standard output becomes the pipe, the
  // read end is closed, and error output is dropped so that it cannot mix with the first line.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {program, "--port", "0", "--data", data.string()};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change until the spawn is done; the
  // list has to end with a null pointer.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // The parent has closed its copy of the write end. If the program ends without printing, fgets
  // therefore sees the end of the stream instead of waiting forever.
  FILE* stream = ::fdopen(out[0], "r");
  char line[256] = {};
  const bool gotLine = std::fgets(line, sizeof line, stream) != nullptr;
  const std::string first(line);
  if (gotLine && first.rfind("listening on http://127.0.0.1:", 0) == 0) {
    Client client;
    // 13 is the length of "listening on "; the address runs from there up to the line break, which
    // is left out.
    client.url = first.substr(13, first.find('\n') - 13);
    auto x = client.Run(TServiceEndpoint::Test, "test", "test", false);
    EXPECT_EQ(x.state, TServiceResult::Ok) << x.lastError;
  } else {
    // Does not leave the test, so the child is still stopped and reaped below.
    ADD_FAILURE() << "first line: " << first;
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Closed only after the child has ended, so the program never writes into a pipe without a
  // reader.
  std::fclose(stream);
  // A process killed by the signal would not count as exited: the program has to catch SIGTERM and
  // return 0 by itself.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  fs::remove_all(data);
}
