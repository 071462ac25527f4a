// A hostile client within the limits: conditions that run long, conditions
// that reach out of their brackets, finished operations nobody fetches, texts
// parsed inside a request, uploads of other callers, quotas that must count
// what is stored, guessed logins, the top of a customer's ID range and
// numbers that are no numbers.
#include "service_fixture.h"
#include "upload_part.h"

#include <fstream>
#include <future>
#include <mutex>

#include "client/multipart_form.h"
#include "client/password_hash.h"
#include "condition_like.h"
#include "foundation/crc32c.h"

namespace json = boost::json;
namespace fs = std::filesystem;

namespace {
// Sends requests to a data service in the test's own process and checks the status, the payload
// and what is left in the database and the file folders. Most go through the fixture's Call; tests
// that depend on the caller's address build the request by hand and pass it to Handle. Where a
// limit would be slow or costly to reach, the service is first started again on the same folder
// with a lower one. Two suites leave the service out and drive an operation registry of their own,
// waiting for it to be idle before they count what it kept.
constexpr TServiceEndpoint kScript = TServiceEndpoint::Script;

// Signs with the same key, issuer and audience as the fixture, so a refusal in these tests comes
// from the claims or the subject. Empty claims give a valid token that names nobody.
std::string Token(const TTokenPairs& claims, const std::string& subject) {
  return ComputeToken(TestSigner(), claims, kTokenIssuer, subject, kTokenAudience, kTokenMinutes);
}

// The condition goes through the JSON serializer, so quotes, line breaks and backslashes in it
// reach the service unchanged.
std::string Where(const std::string& condition, const std::string& table = "t2000001") {
  return json::serialize(json::object{{"t", table}, {"s", "demo"}, {"where", condition}});
}
}  // namespace

class ServiceHardening : public ServiceFixture {
 protected:
  // The service again on the same folder, with one setting changed.
  void Restart(const std::function<void(TServiceConfig&)>& change) {
    // The old service must be gone first: assigning the result of make_unique would build the new
    // one while the old one still has the folder open.
    service_.reset();
    TServiceConfig config{dir_};
    change(config);
    service_ = std::make_unique<TDataService>(config);
  }
  // Goes through a normal request, so the row passes the same checks as a client's. An id of -1
  // asks for a new row. The ASSERT leaves this function only; the calling test runs on after a
  // failure.
  void Store(std::int64_t id, const std::string& table, const json::object& data) {
    const json::object row{{"t", table}, {"s", "demo"}, {"id", id}, {"state", 1}, {"data", json::array{data}}};
    const auto r = Call(kDb, "updatedata", json::serialize(row));
    ASSERT_EQ(r.status, 200) << r.body.substr(0, 300);
  }
  // Reads the database directly, so the count does not depend on how a request filters or pages
  // its answer.
  std::size_t RowCount(const std::string& table) {
    return service_->Database().RowsSince("demo", table, 0, "").size();
  }
};

TEST_F(ServiceHardening, ConditionsStopAtTheirTimeLimit) {
  // 300 ms keeps the test short and is still enough for the conditions below that must succeed.
  Restart([](TServiceConfig& c) { c.conditionLimits.timeLimit = std::chrono::milliseconds(300); });
  Store(-1, "t2000001", json::object{{"name", std::string(1 << 20, 'a')}});
  // "%a%a...%ab" made SQLite's own LIKE backtrack without bound; "%aaa...ab"
  // costs text length times pattern length in any matcher.
  std::string backtracking;
  while (backtracking.size() < 990) backtracking += "%a";
  // The loop stops at 990 characters, which is 495 times "%a"; the "b" makes 991. The text has no
  // "b", so the match must fail, and a backtracking matcher would first try the ways to place 495
  // letters.
  backtracking += "b";
  // One percent sign, 988 letters and the "b": 990 characters. With a single wildcard there is
  // nothing to backtrack over, so this one is costly by plain length.
  const std::string longRun = "%" + std::string(988, 'a') + "b";
  // The text stands in the condition itself, not in a row, so the bound must also hold for a
  // comparison of two constants. It has to finish in time and answer no rows, not an error.
  const auto literal = Call(kDb, "requestdata", Where("'" + std::string(60000, 'a') + "' like '" + backtracking + "'"));
  ASSERT_EQ(literal.status, 200) << literal.body.substr(0, 300);
  EXPECT_EQ(Payload(literal).as_array()[0].as_object().at("Rows").as_array().size(), 0u);
  // Eight long terms over a long row: refused at the limit, saying why.
  std::string eightTerms = "data like '" + longRun + "'";
  // None of the terms can match, so "or" cannot stop early and all eight are worked through. With
  // about a million characters and a pattern of 990, that is up to some 8 thousand million steps.
  for (int i = 0; i < 7; ++i) eightTerms += " or data like '" + longRun + "'";
  const auto terms = Call(kDb, "requestdata", Where(eightTerms));
  EXPECT_EQ(terms.status, 403);
  EXPECT_NE(terms.body.find("time limit"), std::string::npos) << terms.body.substr(0, 300);
  // The connection is fine for the next condition.
  const auto next = Call(kDb, "requestdata", Where("data like '%aaaaaaaaaa%' and id > 0"));
  // A statement cut off by its deadline must not leave that deadline behind: this one has to get a
  // fresh 300 ms and find the long row.
  ASSERT_EQ(next.status, 200) << next.body.substr(0, 300);
  EXPECT_EQ(Payload(next).as_array()[0].as_object().at("Rows").as_array().size(), 1u);
}

TEST_F(ServiceHardening, BoundedLikeMatchesAsSQLiteDoes) {
  struct Case {
    const char* pattern;
    const char* text;
    // Zero stands for a LIKE without an ESCAPE clause.
    char32_t escape;
    bool match;
  } cases[] = {
      {"abc", "ABC", 0, true},          {"a%c", "abbbc", 0, true},      {"a_c", "abc", 0, true},
      {"a_c", "ac", 0, false},          {"%", "", 0, true},             {"_", "", 0, false},
      {"%b", "aaab", 0, true},          {"%b", "aaba", 0, false},       {"%a%b%c", "xaybzc", 0, true},
      {"_é_", "aéb", 0, true},          {"É", "é", 0, false},           {"a!%", "a%", U'!', true},
      {"a!%", "ab", U'!', false},       {"%!_%", "a_b", U'!', true},    {"%!_%", "ab", U'!', false},
      {"%a%a%a%b", "aaaaaaaaaa", 0, false},
  };
  // The cases pin down what is easily changed by accident: case is ignored for ASCII letters only,
  // so "É" does not match "é", and "_" takes one character, not one byte, so "_é_" matches "aéb".
  // The null deadline means no time limit. A case counts as unmatched for any outcome other than
  // Match.
  for (const auto& c : cases)
    EXPECT_EQ(BoundedLike(c.pattern, c.text, c.escape, nullptr) == TLikeOutcome::Match, c.match)
        << c.pattern << " / " << c.text;
  TStatementDeadline past;
  // A deadline already past makes the result independent of the machine's speed. The text has no
  // "b", so the matcher must walk through a long run of letters and cannot settle the answer
  // before it looks at the clock.
  past.at = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  EXPECT_EQ(BoundedLike("%a%b", std::string(1 << 20, 'a'), 0, &past), TLikeOutcome::TimedOut);
}

// A condition is put between brackets next to the service's own conditions. "1) OR (1" has as many
// opening as closing brackets, yet would end that group and open another, so counting them is not
// enough: the depth may not fall below zero at any point. Brackets in texts, quoted names and
// comments do not count.
TEST_F(ServiceHardening, AConditionCannotLeaveItsBrackets) {
  Store(-1, "t2000001", json::object{{"name", "(x)"}});
  struct Case {
    std::string where;
    int status;
  } cases[] = {
      {"1) OR (1", 403},
      {"1)) OR ((1", 403},
      {"id > 0 /* ) */ ) or (1", 403},
      {"id > 0 -- )\n) or (1", 403},
      {"data like '%)%'", 200},             // a bracket in a text
      {"\"Data\" like '%(x%'", 200},        // a quoted name
      {"(id > 0) and (data like '%x%')", 200},
      {"id > 0 -- a comment ) (", 200},
  };
  for (const auto& c : cases) {
    const auto r = Call(kDb, "requestdata", Where(c.where));
    EXPECT_EQ(r.status, c.status) << c.where << ": " << r.body.substr(0, 200);
  }
}

TEST_F(ServiceHardening, FinishedOperationsNobodyFetchesAreCapped) {
  const std::string find = R"({"column":"prod_id","id":"1","limit":0})";
  std::vector<std::string> oids;
  // Counts accepted operations, not attempts: a 503 adds no oid, and the same call is made again
  // once the registry is idle. Ten over the cap leaves some room for operations that finish
  // slightly out of order.
  while (oids.size() < TOperationRegistry::kMaxKeptPerOwner + 10) {
    const auto r = Call(kScript, "findinfiles", find);
    if (r.status == 503) {  // too many unfinished at once: let them finish
      service_->Operations().WaitIdle();
      continue;
    }
    ASSERT_EQ(Parse(r).state, TServiceResult::Pending) << r.body;
    oids.emplace_back(Payload(r).as_object().at("oid").as_string());
  }
  // The cap is on finished operations, so the count is exact only when none is still running.
  service_->Operations().WaitIdle();
  EXPECT_EQ(service_->Operations().Held(), TOperationRegistry::kMaxKeptPerOwner);
  // The oldest went first and a late poll is told so; the newest is still there.
  const auto late = Call(TServiceEndpoint::Oid, "oid", json::serialize(json::object{{"oid", oids.front()}}));
  // The poll must answer with an error that says "dropped", so that a slow client can tell a lost
  // answer from an operation still pending.
  EXPECT_EQ(Parse(late).state, TServiceResult::Error);
  EXPECT_NE(late.body.find("dropped"), std::string::npos) << late.body;
  const auto kept = Call(TServiceEndpoint::Oid, "oid", json::serialize(json::object{{"oid", oids.back()}}));
  EXPECT_EQ(Parse(kept).state, TServiceResult::Ok) << kept.body;
}

// A client that loses the answer to a write cannot know whether its row was stored. Queries left
// behind must therefore push out other queries, not the finished write.
TEST_F(ServiceHardening, AFinishedWriteIsKeptWhateverElseIsLeftUnfetched) {
  const auto write = Call(kScript, "updatedata",
                          R"({"t":"t2000001","s":"demo","id":-1,"state":1,"data":[{"name":"kept"}]})");
  ASSERT_EQ(Parse(write).state, TServiceResult::Pending) << write.body;
  const std::string oid(Payload(write).as_object().at("oid").as_string());
  service_->Operations().WaitIdle();
  // Another user of the customer, then the writer himself, leave many calls unfetched.
  const std::string find = R"({"column":"prod_id","id":"1","limit":0})";
  // The two users test different pressure: jana fills the registry beside the writer, admin fills
  // the writer's own share. Each goes ten over the cap for one owner.
  for (const char* user : {"jana", "admin"}) {
    for (std::size_t started = 0; started < TOperationRegistry::kMaxKeptPerOwner + 10;) {
      const auto r = Call(kScript, "findinfiles", find, "valid", "demo", user);
      if (r.status == 503) {
        service_->Operations().WaitIdle();
        continue;
      }
      ASSERT_EQ(Parse(r).state, TServiceResult::Pending) << user << ": " << r.body;
      ++started;
    }
  }
  service_->Operations().WaitIdle();
  TParsedAnswer poll;
  // A poll can return Partial while rows are still to be handed out. The loop stops at the first
  // other state, which would be Error had the write been dropped; ten polls keep a faulty service
  // from looping forever.
  for (int polls = 0; polls < 10; ++polls) {  // the rows written come first, one by one
    poll = Parse(Call(TServiceEndpoint::Oid, "oid", json::serialize(json::object{{"oid", oid}})));
    if (poll.state != TServiceResult::Partial) break;
  }
  EXPECT_EQ(poll.state, TServiceResult::Ok) << poll.result;
}

TEST_F(ServiceHardening, UnreadDownloadsHoldBoundedScratchRoom) {
  Restart([](TServiceConfig& c) {
    // One file takes 614400 bytes. A caller's 1536000 hold two (1228800) but not three (1843200);
    // the 2048000 for all hold three but not four (2457600). Changing one of these sizes means
    // working out the others again.
    c.scratchPerCaller = 1500u << 10;
    c.scratchTotal = 2000u << 10;
  });
  // 600 KB that do not deflate, in the global files anyone may read.
  std::string bytes(600u << 10, '\0');
  std::uint32_t x = 12345;
  // A fixed seed gives the same bytes on each run. The top byte is taken because the low bits of
  // such a generator repeat after a short period and would deflate well. The multiplication wraps,
  // which is defined for unsigned numbers.
  for (char& c : bytes) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  const auto folder = service_->FilesRoot() / "tolva" / "other";
  std::filesystem::create_directories(folder);
  // The stream is a temporary, so the file is closed and complete at the end of this line, before
  // the first download.
  std::ofstream(folder / "big.bin", std::ios::binary) << bytes;
  // Built by hand because the address has to vary: the share is counted by peer, while the
  // envelope is the same for all callers.
  auto download = [&](const std::string& peer) {
    TEnvelopeFields f;
    f.function = "downloadfile";
    TServiceRequest request;
    request.endpoint = static_cast<int>(TServiceEndpoint::Download);
    request.body = InsertPayload(BuildRequestEnvelope(f),
                                 R"({"typ":"other","file":"big.bin","lic":"tolva","id":0})");
    request.peer = peer;
    return service_->Handle(request);
  };
  std::vector<TServiceResponse> unread;  // answers not sent yet hold their files
  for (int i = 0; i < 2; ++i) unread.push_back(download("10.0.0.1"));
  for (const auto& r : unread) ASSERT_EQ(r.status, 200) << r.body;
  // The refused answer is destroyed at once and takes no room, so the next caller still finds
  // space for one file.
  EXPECT_EQ(download("10.0.0.1").status, 503) << "one caller's share is taken";
  unread.push_back(download("10.0.0.2"));
  EXPECT_EQ(unread.back().status, 200);
  EXPECT_EQ(download("10.0.0.3").status, 503) << "the room for all is taken";
  // Destroying the answers stands for having sent them: the room is tied to the lifetime of the
  // response.
  unread.clear();
  EXPECT_EQ(download("10.0.0.1").status, 200) << "sent answers give their room back";
}

TEST(OperationRegistryLimits, OwnersTotalsAndAnswerSize) {
  TOperationRegistry registry;
  // Start returns an empty oid when it takes no more work; the helper then waits and tries again,
  // so the caller gets a valid oid. The size is captured by value because the operation may run
  // after this helper has returned.
  auto start = [&](const std::string& owner, std::size_t bytes) {
    std::string oid;
    while ((oid = registry.Start(owner, [bytes](const auto&) { return json::value(std::string(bytes, 'x')); }))
               .empty())
      registry.WaitIdle();
    return oid;
  };
  // Many owners together stay under the total.
  for (std::size_t i = 0; i < TOperationRegistry::kMaxKept + 40; ++i) start("c" + std::to_string(i % 20), 10);
  registry.WaitIdle();
  EXPECT_EQ(registry.Held(), TOperationRegistry::kMaxKept);
  // An answer over the size bound fails instead of being kept.
  const std::string big = start("big", TOperationRegistry::kMaxAnswerBytes + 1);
  registry.WaitIdle();
  const auto poll = registry.Poll(big, "big");
  EXPECT_EQ(poll.state, TServiceResult::Error);
  EXPECT_NE(poll.error.find("larger than"), std::string::npos) << poll.error;
  // Kept bytes are bounded too: four answers of 10 MiB exceed one owner's share.
  std::vector<std::string> large;
  // Four times 10485760 bytes is 41943040. The counts below expect three of them, 31457280 bytes,
  // to fit into one owner's share, and each answer alone is under the size bound.
  for (int i = 0; i < 4; ++i) large.push_back(start("large", 10u << 20));
  registry.WaitIdle();
  // The workers finish in any order: the first to finish is the one dropped.
  int dropped = 0, kept = 0;
  for (const std::string& oid : large) {
    const auto state = registry.Poll(oid, "large").state;
    dropped += state == TServiceResult::Error;
    kept += state == TServiceResult::Ok;
  }
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(kept, 3);
}

TEST(OperationRegistryOrder, WritesRunOneAtATimeInTheirOrderAndQueriesBesideThem) {
  TOperationRegistry registry;
  std::promise<void> release;
  // A shared future can be copied, which the capture by value in the write operation needs.
  auto held = release.get_future().share();
  std::mutex lock;
  std::vector<std::string> order;
  int writing = 0, overlaps = 0;
  // Makes an operation that notes its start, may wait, and notes its end. Name and future are
  // copied because they are gone once this call returns; the counters and the list are shared by
  // reference and guarded by the mutex.
  const auto write = [&](const std::string& name, std::shared_future<void> wait) {
    return [&, name, wait](const TOperationRegistry::PartialSink&) {
      {
        std::lock_guard guard(lock);
        // A count above zero at the start means another write has begun and not ended, so this one
        // overlaps it.
        overlaps += writing++ > 0;
        order.push_back(name);
      }
      // The guard above is released before waiting; otherwise a second write would block on the
      // mutex and its overlap would go unseen. A default shared_future has no state, and waiting
      // on it is undefined, hence the check.
      if (wait.valid()) wait.wait();
      std::lock_guard guard(lock);
      --writing;
      return json::value();
    };
  };
  registry.Start("a", write("first", held), TOperationRegistry::TKind::Write);
  for (const char* name : {"second", "third", "fourth"})
    registry.Start("a", write(name, {}), TOperationRegistry::TKind::Write);
  // A query queued behind the waiting writes runs while the first one holds on.
  std::promise<void> queried;
  registry.Start("a", [&](const TOperationRegistry::PartialSink&) {
    queried.set_value();
    return json::value();
  });
  // Twenty seconds is only the patience for a failure; normally this returns at once. EXPECT, not
  // ASSERT, lets the test go on to release the first write, which otherwise would hold its worker.
  EXPECT_EQ(queried.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  // Must come before WaitIdle, which could not return while the first write waits for this
  // promise.
  release.set_value();
  registry.WaitIdle();
  EXPECT_EQ(overlaps, 0);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third", "fourth"}));
}

TEST_F(ServiceHardening, ImportedDataTextIsParsedWithinTheLimits) {
  Restart([](TServiceConfig& c) { c.maxJsonElements = 1000; });
  std::string rows = "[";
  // The rows are a text inside the request, so the outer JSON has just three members and passes.
  // The limit of 1000 is met only when the service parses that text and finds 2000 objects.
  for (int i = 0; i < 2000; ++i) rows += std::string(i ? "," : "") + "{}";
  rows += "]";
  const auto r = Call(kDb, "tableimport",
                      json::serialize(json::object{{"table", "t2000001"}, {"lic", "demo"}, {"data", rows}}));
  EXPECT_EQ(r.status, 413) << r.body.substr(0, 200);
  // 200 levels of nesting in only 400 characters: few elements, so it is the depth that is
  // refused, as malformed (400) and not as too large (413).
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  EXPECT_EQ(Call(kDb, "tableimport",
                 json::serialize(json::object{{"table", "t2000001"}, {"lic", "demo"}, {"data", deep}}))
                .status,
            400);
}

TEST_F(ServiceHardening, AnUploadBelongsToWhoStartedIt) {
  const std::string remote = "demo.0101.pdf";
  const std::string jana = Token({{"lic", "demo"}, {"user", "jana"}}, "upload");
  ASSERT_EQ(Part(*service_, remote, 0, std::string(1000, 'j'), jana).status, 200);
  struct Case {
    std::string token;
    const char* who;
  } others[] = {
      {Token({}, "upload"), "a token naming nobody"},
      {Token({{"lic", "demo"}, {"user", "admin"}}, "upload"), "another user of the customer"},
  };
  for (const auto& other : others) {
    const auto r = Part(*service_, remote, 0, "cut", other.token);
    EXPECT_EQ(r.status, 403) << other.who << ": " << r.body;
  }
  // A part with index 0 starts a file anew, so a refusal that came too late would have left the 3
  // bytes of "cut" here.
  EXPECT_EQ(fs::file_size(service_->Uploads().PathOf("demo", remote)), 1000u);
  // 409 instead of 403 shows that the owner check was passed and the order check failed. The user
  // name is compared without regard to case.
  EXPECT_EQ(Part(*service_, remote, 1, "more", Token({{"lic", "demo"}, {"user", "JANA"}}, "upload")).status, 409)
      << "the starter goes on (here: a part out of order)";
  // Attaching it to a record is the starter's too.
  const std::string save = R"({"t":"t2000001","s":"demo","id":-1,"state":1,"data":[{"name":"X"}]})";
  const std::string attach = R"([{"typ":"msds","cmd":"a","uf":")" + remote + R"(","nf":"","lic":"demo"}])";
  // Two conditions must both hold. Admin may change files, as the quota test shows, but did not
  // start this upload; jana started it but lacks the right.
  EXPECT_EQ(Call(kDb, "updatedata", save, "valid", "demo", "admin", attach).status, 403);
  EXPECT_EQ(Call(kDb, "updatedata", save, "valid", "demo", "jana", attach).status, 403)
      << "jana may not change files, whoever uploaded";
}

TEST_F(ServiceHardening, AnUploadNeedsATokenNamingCustomerAndUser) {
  // Tokens naming nobody are all alike: one such upload could be cut by any other.
  const struct {
    TTokenPairs claims;
    const char* what;
  } refused[] = {
      {{}, "no claims"},
      {{{"lic", "demo"}}, "the customer only"},
      {{{"lic", "demo"}, {"user", ""}}, "an empty user"},
      {{{"user", "admin"}}, "the user only"},
  };
  for (const auto& c : refused) {
    const std::string remote = "demo.0303.pdf";
    const auto r = Part(*service_, remote, 0, "abc", Token(c.claims, "upload"));
    EXPECT_EQ(r.status, 403) << c.what << ": " << r.body;
    // The refusal must come before the file is created, or refused callers could still fill the
    // folder. It also keeps the name free for the accepted upload at the end, which uses the same
    // one.
    EXPECT_FALSE(fs::exists(service_->Uploads().PathOf("demo", remote))) << c.what;
  }
  EXPECT_EQ(Part(*service_, "demo.0303.pdf", 0, "abc", Token({{"lic", "demo"}, {"user", "jana"}}, "upload")).status,
            200);
}

TEST_F(ServiceHardening, TheUploadQuotaCountsAttachedFiles) {
  Restart([](TServiceConfig& c) { c.uploadQuota = 600000; });
  const std::string part(262144, 'q');
  const std::string save = R"({"t":"t2000001","s":"demo","id":-1,"state":1,"data":[{"name":"X"}]})";
  int attached = 0;
  for (int i = 0; i < 6; ++i) {
    const std::string remote = "demo.02" + std::to_string(i) + ".pdf";
    if (Part(*service_, remote, 0, part, UploadToken()).status != 200) break;
    // Attaching takes the file out of the waiting uploads. If the quota counted only those, all
    // six rounds would pass; the third part must be refused because 786432 bytes exceed 600000.
    const auto r = Call(kDb, "updatedata", save, "valid", "demo", "admin",
                        R"([{"typ":"msds","cmd":"a","uf":")" + remote + R"(","nf":"","lic":"demo"}])");
    ASSERT_EQ(r.status, 200) << r.body;
    ++attached;
  }
  EXPECT_EQ(attached, 2) << "600000 bytes hold two parts of 262144, attached or not";
}

TEST_F(ServiceHardening, GuessedLoginsAreThrottledPerAddress) {
  auto now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
  // The service's clock reads through the shared pointer, so moving the time in the test moves it
  // for the service too, without sleeping.
  Restart([now](TServiceConfig& c) { c.clock = [now] { return *now; }; });
  auto login = [&](const std::string& user, const std::string& password, const std::string& peer) {
    const std::string token = CreateAccessToken(
        {{"lic", "demo"}, {"user", user}, {"password", PasswordPBKDF2(password)}}, 180, "Tolva", "login");
    TEnvelopeFields f;
    f.function = "login";
    TServiceRequest request;
    request.endpoint = static_cast<int>(TServiceEndpoint::Login);
    request.body = InsertPayload(BuildRequestEnvelope(f), json::serialize(json::object{{"value", token}}));
    request.peer = peer;
    return service_->Handle(request);
  };
  // Guesses spread over many user names from one address: held back after ten.
  int refused = 0;
  // The first ten guesses get a normal answer, the last two a 429. No name is used twice, so only
  // a count by address can catch this.
  for (int i = 0; i < 12; ++i) refused += login("nobody" + std::to_string(i), "guess", "127.0.0.9").status == 429;
  EXPECT_EQ(refused, 2);
  // That address can no longer count against jana's account.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(login("jana", "guess", "127.0.0.9").status, 429);
  // Five wrong passwords for jana from another address hold back that address for her only.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(login("jana", "guess", "127.0.0.8").status, 200);
  // The right password is refused too: the hold is checked before the password, so a guesser does
  // not learn that he has hit it.
  EXPECT_EQ(login("jana", "jana123", "127.0.0.8").status, 429);
  // She still gets in from hers.
  const auto r = login("jana", "jana123", "127.0.0.7");
  EXPECT_EQ(Parse(r).state, TServiceResult::Ok) << r.body;
  // Wrong passwords for her from many addresses hold back those addresses
  // only: she still gets in from hers.
  for (int i = 0; i < 20; ++i) login("jana", "guess", "127.0.1." + std::to_string(i / 5));
  // The division by 5 gives four addresses with five failures each, enough to hold each of them
  // back for jana. This is the first of them.
  EXPECT_EQ(login("jana", "jana123", "127.0.1.0").status, 429);
  EXPECT_EQ(Parse(login("jana", "jana123", "127.0.0.7")).state, TServiceResult::Ok);
  *now += std::chrono::seconds(61);
  // 61 seconds are past the window of one minute, so the earlier failures no longer count.
  EXPECT_EQ(Parse(login("jana", "jana123", "127.0.1.0")).state, TServiceResult::Ok);
}

TEST_F(ServiceHardening, ATakenTopOfTheRangeNeverBlocksNewRows) {
  Store(kLastOwnID, "t2000001", json::object{{"name", "top"}});
  // With the two highest IDs taken, neither "highest plus one" nor a single step down gives a free
  // ID; the service has to look for a gap.
  Store(kLastOwnID - 1, "t2000001", json::object{{"name", "below the top"}});
  const std::size_t before = RowCount("t2000001");
  Store(-1, "t2000001", json::object{{"name", "new"}});
  Store(-1, "t2000001", json::object{{"name", "newer"}});
  EXPECT_EQ(RowCount("t2000001"), before + 2);
  auto& db = service_->Database();
  // If a new row had taken the ID of an existing one, there would be fewer distinct IDs than rows
  // expected. A missing result becomes 0, which cannot equal a count of at least 2.
  const auto ids = db.Store().QueryInt64("SELECT count(DISTINCT ID) FROM " + QualifiedTable("demo", "t2000001"));
  EXPECT_EQ(ids.value_or(0), static_cast<std::int64_t>(before + 2)) << "no row was overwritten";
}

TEST_F(ServiceHardening, ClassificationRefusesNumbersThatAreNoNumbers) {
  struct Case {
    json::value conc;
    bool refused;
  } cases[] = {{"nan", true}, {"NaN", true}, {"inf", true}, {"-inf", true}, {"1e999", true},
               {1e308, true}, {1e300, true}, {150, true}, {"12,5", false}, {25, false}, {50, false},
               {-5, true}, {"-5", true}, {"0x10", true}, {"15abc", true}, {"1 5", true},
               {" 15 ", false}, {"", false}, {"+2.5", false}, {true, true}, {json::array(), true},
               {json::object(), true}, {nullptr, false}};
  for (const auto& c : cases) {
    const json::array rows{json::array{21, "H225", 0, 0, 100, 0, "", ""}};
    // Both components get the same value, so the sum counts as well: twice 50 is exactly 100 and
    // still passes.
    const json::object request{
        {"items", json::array{json::object{{"hmotnost", c.conc}, {"classforcalculation", rows}},
                              json::object{{"hmotnost", c.conc}, {"classforcalculation", rows}}}}};
    const auto r = Call(kScript, "classification", json::serialize(request));
    EXPECT_EQ(r.status == 400, c.refused) << json::serialize(c.conc) << ": " << r.body;
    // The name of the component is checked for 150 and -5 only; texts and the huge numbers may be
    // refused earlier, with another message.
    if (r.status == 400 && c.conc.is_number() && c.conc.to_number<double>() < 1e300)
      EXPECT_NE(r.body.find("component 1"), std::string::npos) << "the refusal names the component: " << r.body;
  }
  // Each component within 0 to 100 %, together far over: 60 + 60 + 60 %. A range counts by its lower end.
  const auto mixture = [&](const json::array& items) {
    return Call(kScript, "classification", json::serialize(json::object{{"items", items}})).status;
  };
  const auto component = [](int id, double c, const char* shown) {
    return json::object{{"id", id}, {"hmotnost", c}, {"hmotnostdisplay", shown}};
  };
  EXPECT_EQ(mixture({component(2, 60, "60"), component(3, 60, "60"), component(33, 60, "60")}), 400);
  // The sum uses the lower ends of the shown ranges, 40 + 50 = 90, although the plain values add
  // up to 120. In the next case 55 + 50 = 105, so no mixture within the ranges can fit.
  EXPECT_EQ(mixture({component(2, 60, "40 - 60"), component(33, 60, "50 - 60")}), 200) << "ranges that can add up to 100";
  EXPECT_EQ(mixture({component(2, 60, "55 - 60"), component(33, 60, "50 - 60")}), 400);
  // 50.3 + 50 is 100.3, which has to pass, so the check needs a small tolerance above 100.
  EXPECT_EQ(mixture({component(2, 50.3, "50,3"), component(33, 50, "50")}), 200) << "rounding of the shown values";
}
