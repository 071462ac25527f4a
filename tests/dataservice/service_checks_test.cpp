// Service-side checks: tokens, users, customers, schemas, rights, malformed requests.
#include "service_fixture.h"

namespace json = boost::json;

namespace {

// The products of the demo customer's first register file in the seed.
constexpr std::size_t kSeedProducts = 21;

// Returns the row count of the first table of that name in an answer. A table that is not in the
// answer gives 0, just like an empty one. A body without "result" makes at() throw, so callers
// with a doubtful answer check the status first.
std::size_t RowCount(const TServiceResponse& r, const std::string& table) {
  const json::value answer = json::parse(r.body);
  for (const auto& t : answer.as_object().at("result").as_array())
    if (t.as_object().at("table") == table.c_str()) return t.as_object().at("Rows").as_array().size();
  return 0;
}
}  // namespace

using ServiceChecks = ServiceFixture;

TEST_F(ServiceChecks, GlobalPullNeedsNoTokenCustomerPullDoes) {
  // The payload is a flat list read in threes: schema, table and the point from which changes are
  // wanted. Here 0 asks for everything.
  const std::string global = R"(["tolva","languages",0,"tolva","translator",0])";
  auto r = Call(kDb, "requestupdate", global, "");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(RowCount(r, "languages"), 3u);
  EXPECT_GT(RowCount(r, "translator"), 0u);
  // Held in a variable so that the rows the loops refer to stay alive while they run.
  const json::value payload = Payload(r);
  for (const auto& t : payload.as_array())
    for (const auto& row : t.as_object().at("Rows").as_array()) {
      const auto lang = row.as_object().at("lang").as_string();
      EXPECT_TRUE(lang == "CZ" || lang == "A") << "only the asked language and A";
    }

  // The same pull is sent twice, first with an empty token and then with the fixture's default
  // one, so the token alone makes the difference between 401 and 200.
  const std::string own = R"(["demo","users",0])";
  EXPECT_EQ(Call(kDb, "requestupdate", own, "").status, 401);
  r = Call(kDb, "requestupdate", own);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(RowCount(r, "users"), 3u);
}

TEST_F(ServiceChecks, RefusesBadTokensUnknownUsersAndOtherCustomers) {
  const std::string own = R"(["demo","users",0])";
  std::string forged = TestToken();
  // Changes one character and makes sure that it really changes: an "x" becomes "y", anything else
  // becomes "x".
  forged[2] = forged[2] == 'x' ? 'y' : 'x';
  const TJWTS3512 other("{11111111-2222-3333-4444-555555555555}");
  // Made like a good token but signed with another key, so only the signature can give it away.
  const std::string foreign = ComputeToken(other, {}, "Tolva", "requestupdate", " ", 180);
  // The right key with a lifetime of -1, so the token has already run out when it is sent.
  const std::string expired = ComputeToken(TestSigner(), {}, "Tolva", "requestupdate", " ", -1);
  // A bad token answers 401; a good token with the wrong user, customer or schema answers 403. The
  // last two rows send the same payload and differ in who asks, which shows that the refusal
  // depends on the caller and not on the table.
  const struct {
    std::string payload, token, lic, user;
    int status;
  } cases[] = {
      {own, forged, "demo", "admin", 401},
      {own, foreign, "demo", "admin", 401},
      {own, expired, "demo", "admin", 401},
      {own, "valid", "demo", "bob", 403},        // bob is acme's user
      {own, "valid", "demo", "", 403},           // no user
      {own, "valid", "nobody", "admin", 403},    // no such customer
      {own, "valid", "tolva", "admin", 403},     // the global schema is no customer
      {R"(["acme","users",0])", "valid", "demo", "admin", 403},  // another customer's schema
      {R"(["acme","users",0])", "valid", "acme", "bob", 200},
  };
  for (const auto& c : cases) {
    const auto r = Call(kDb, "requestupdate", c.payload, c.token, c.lic, c.user);
    EXPECT_EQ(r.status, c.status) << c.lic << "/" << c.user << " " << r.body;
    if (c.status != 200) {
      // A refusal must also say so in its body, not only in the HTTP status.
      EXPECT_EQ(Parse(r).state, TServiceResult::Error);
    }
  }
}

TEST_F(ServiceChecks, MalformedRequestsGetClearErrors) {
  // Each case names a piece of the expected message, so a request refused for a different reason
  // fails the test. "requestupdate" appears as unknown at the Login endpoint, because functions
  // belong to an endpoint.
  const struct {
    TServiceEndpoint endpoint;
    std::string body;
    int status;
    std::string says;
  } cases[] = {
      {kDb, "", 400, "malformed JSON"},
      {kDb, "{\"function\":", 400, "malformed JSON"},
      {kDb, "[]", 400, "not a JSON object"},
      {kDb, R"({"function":"drop","data":[]})", 400, "unknown function \"drop\""},
      {TServiceEndpoint::Login, R"({"function":"requestupdate","data":[]})", 400, "unknown function"},
      {kDb, R"({"function":"requestupdate","data":[["tolva","languages"]]})", 400, "triples"},
      {kDb, R"({"function":"requestupdate","data":[["tolva",1,0]]})", 400, "triple 1"},
      {kDb, R"({"function":"requestupdate","data":[["tolva","x;drop",0]]})", 400, "invalid table name"},
      {kDb, R"({"function":"requestdata","data":[7]})", 400, "must hold an object"},
      {kDb, R"({"function":"requestdata","data":[{"t":"languages"}]})", 400, "missing member \"s\""},
  };
  for (const auto& c : cases) {
    // Built by hand because the body itself is under test. No token is set, and still the answer
    // is 400 and not 401: the form of a request is judged before its token.
    TServiceRequest request;
    request.endpoint = static_cast<int>(c.endpoint);
    request.body = c.body;
    const auto r = service_->Handle(request);
    EXPECT_EQ(r.status, c.status) << c.body << " " << r.body;
    const auto answer = json::parse(r.body).as_object();
    EXPECT_EQ(answer.at("status"), "Error");
    EXPECT_NE(std::string(answer.at("error").as_string()).find(c.says), std::string::npos) << r.body;
  }
}

TEST_F(ServiceChecks, ConditionsReadOnlyTheirTable) {
  auto ask = [&](const std::string& table, const std::string& where) {
    // Serializing an object escapes the quotes inside the condition, so it reaches the service
    // exactly as written in the test.
    json::object body{{"t", table}, {"s", "demo"}, {"where", where}};
    return Call(kDb, "requestdata", json::serialize(body));
  };
  // A condition may use JsonGet, like, and the index columns; the two halves together find two
  // rows.
  auto r = ask("t2000001", "JsonGet(data,'nazev_prod') like '%ceton%' or indexint = 2");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(RowCount(r, "t2000001"), 2u);
  EXPECT_EQ(RowCount(ask("t2000001", ""), "t2000001"), kSeedProducts);
  // A trailing comment mark is accepted and must change nothing: all 21 products still come back.
  EXPECT_EQ(RowCount(ask("t2000001", "1=1 --"), "t2000001"), kSeedProducts);

  // Covers second statements, subqueries and unions on other tables, functions outside the
  // permitted ones, and unclosed comments or brackets. Even lower() on the table's own column is
  // refused, so a function has to be permitted explicitly before clients can use it.
  const char* refused[] = {
      "1=1; DELETE FROM \"demo.t2000001\"",
      "1=1) ; DELETE FROM \"demo.t2000001\" WHERE (1=1",
      "id in (select id from \"demo.users\")",
      "exists (select 1 from \"acme.users\")",
      "(select count(*) from sqlite_master) > 0",
      "1=1) UNION SELECT ID, Lang, Data, 0, '', 0 FROM \"demo.users\" WHERE (1=1",
      "randomblob(8) is not null",
      "load_extension('x') is null",
      "lower(data) like '%a%'",
      "1=1 /*",
      "(",
  };
  for (const char* where : refused) {
    r = ask("t2000001", where);
    EXPECT_EQ(r.status, 403) << where << " " << r.body;
    EXPECT_EQ(Parse(r).state, TServiceResult::Error) << where;
  }
  // The status alone would not show whether a DELETE had run before the refusal, so the rows are
  // counted again.
  EXPECT_EQ(RowCount(ask("t2000001", ""), "t2000001"), kSeedProducts) << "nothing was deleted";
}

TEST_F(ServiceChecks, WritesStayInTheOwnSchemaWithTheServicesRights) {
  // Builds one write request. An identifier of -1 asks for a new row, for which the service picks
  // the identifier itself.
  auto row = [](const std::string& table, const std::string& schema, std::int64_t id) {
    json::object o{{"t", table}, {"s", schema}, {"id", id}, {"state", 1},
                   {"data", json::array{json::object{{"name", "Nový"}}}}, {"lang", "A"},
                   {"indexchar", "Nový"}, {"indexint", 0}};
    return json::serialize(o);
  };
  // The pair joined by a comma holds one row jana may write and one she may not; the whole request
  // must be refused. The last case has the right table and user but data that is no object, hence
  // 400.
  const struct {
    std::string payload, user;
    int status;
  } cases[] = {
      {row("t2000001", "tolva", -1), "admin", 403},          // global data
      {row("t2000001", "acme", -1), "admin", 403},           // another customer
      {row("t2000001", "demo", 5), "admin", 403},            // a global ID
      {row("users", "demo", -1), "jana", 403},               // jana lacks the user-admin right
      {row("nosuchtable", "demo", -1), "admin", 403},
      {row("t2000001", "demo", -1) + "," + row("users", "demo", -1), "jana", 403},  // all or nothing
      {"{\"t\":\"t2000001\",\"s\":\"demo\",\"id\":-1,\"data\":[7]}", "admin", 400},
  };
  for (const auto& c : cases) {
    const auto r = Call(kDb, "updatedata", c.payload, "valid", "demo", c.user);
    EXPECT_EQ(r.status, c.status) << c.payload << " " << r.body;
  }
  // Pulls both tables from the start to show that none of the refused requests, the half-permitted
  // one included, left a row behind.
  auto r = Call(kDb, "requestupdate", R"(["demo","t2000001",0,"demo","users",0])");
  EXPECT_EQ(RowCount(r, "t2000001"), kSeedProducts) << "nothing stored by the refused writes";
  EXPECT_EQ(RowCount(r, "users"), 3u);

  // The same row that was refused as part of the pair is accepted when jana sends it alone.
  r = Call(kDb, "updatedata", row("t2000001", "demo", -1), "valid", "demo", "jana");
  ASSERT_EQ(r.status, 200) << r.body;
  const auto written = Payload(r).as_array().at(0).as_object().at("Rows").as_array().at(0).as_object();
  // New rows of a customer get identifiers from 2000000 up, clear of the global range that the
  // case with identifier 5 was refused for.
  EXPECT_GE(written.at("id").as_int64(), 2000000);
  EXPECT_EQ(written.at("data").as_object().at("name"), "Nový");
  EXPECT_NE(Call(kDb, "updatedata", row("t2000001", "demo", -1), "").status, 200) << "no token";
}
