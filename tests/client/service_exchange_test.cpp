// The exchange routine over a scripted transport: retries, unreachable
// service, body encodings, tokens, answer reading and the final state.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <deque>
#include <random>

#include "client/body_codec.h"
#include "client/service_answer.h"
#include "client/service_exchange.h"
#include "foundation/tolva_exception.h"

namespace {
// What the scripted transport saw and what it answers, shared by every
// transport the factory makes.
struct Script {
  // Taken from the front, one per Send and across all transports, so the order here is the order
  // of the attempts.
  std::deque<TTransportResult> replies;
  std::vector<THttpRequest> sent;
  int made = 0;
  int refuseAfter = -1;  // the factory fails once this many transports were made
};

class ScriptedTransport final : public IHttpTransport {
 public:
  explicit ScriptedTransport(Script& s) : script_(s) {}
  TTransportResult Send(const THttpRequest& request, const TReceiveProgress&) override {
    // Recorded before a reply is picked, so an attempt that finds the script empty still shows up
    // in `sent`.
    script_.sent.push_back(request);
    // Calling front() on an empty deque is undefined, so an attempt beyond the script ends as an
    // Other failure instead.
    if (script_.replies.empty()) return {TTransportFailure::Other, "script ended", {}};
    auto r = script_.replies.front();
    script_.replies.pop_front();
    return r;
  }
  void Cancel() override {}

 private:
  // The exchange takes a new transport for each attempt, so replies and counts live in the shared
  // Script, which must outlive every transport made for it.
  Script& script_;
};

TTransportFactory Factory(Script& s) {
  return [&s]() -> std::unique_ptr<IHttpTransport> {
    // Checked before counting: with refuseAfter 0 the first request for a transport gets null,
    // with 1 the second does. The default -1 never refuses, and a refusal leaves `made` unchanged.
    if (s.refuseAfter >= 0 && s.made >= s.refuseAfter) return nullptr;
    ++s.made;
    return std::make_unique<ScriptedTransport>(s);
  };
}

TTransportResult Reply(int status, std::string body, std::string headers = "") {
  // Only the reply is filled in. The failure part keeps its default, which the tests count on to
  // mean that an answer arrived.
  TTransportResult r;
  r.reply = {status, std::move(headers), std::move(body)};
  return r;
}

TTransportResult Failure(TTransportFailure f) { return {f, "curl: scripted failure", {}}; }

const std::string kOk = R"({"status":"Ok","result":"fine","time":1234})";

// The path in the default address does not reach the service: the sent URL is rebuilt from scheme,
// host and port plus the path for `endpoint`, which is /api/db/ for 0.
TServiceExchange Exchange(const std::string& url = "https://service.example:8443/ignored/path") {
  TServiceExchange x;
  x.className = "THTTPStaticThread";
  x.serviceUrl = url;
  x.endpoint = 0;
  x.functionName = "requestupdate";
  x.requestText = R"({"function":"requestupdate","data":[]})";
  // Has to come after serviceUrl is set, because the body encoding depends on the scheme. The body
  // size is judged later, when the exchange runs, so a test may still replace requestText.
  ConfigureEncodingForUrl(x);
  return x;
}


// rfind with position 0 can match only at the start of the header line. The prefix may be a bare
// name, to accept any value, or a name with its value; case counts.
bool HasHeader(const THttpRequest& r, const std::string& prefix) {
  for (const auto& h : r.headers)
    if (h.rfind(prefix, 0) == 0) return true;
  return false;
}

// Stands in for the pause between attempts, so scripted retries take no real time.
const auto kNoPause = [](int) {};
}  // namespace

TEST(ServiceExchange, RetriesFollowTheTransportCase) {
  struct Case {
    const char* name;
    std::vector<TTransportResult> replies;
    // The HTTP status left by an earlier call. It decides how an Other failure ends: after 200 the
    // result is NoConnection with 505, after 500 it stays Error with 500.
    int previousStatus;
    TServiceResult state;
    int status;
    int attempts;
  } cases[] = {
      {"retry then answer", {Failure(TTransportFailure::Retry), Reply(200, kOk)}, 0,
       TServiceResult::Ok, 200, 2},
      {"three retries", {Failure(TTransportFailure::Retry), Failure(TTransportFailure::Retry),
                         Failure(TTransportFailure::Retry)}, 0, TServiceResult::Error, 0, 3},
      {"unreachable", {Failure(TTransportFailure::Unreachable)}, 200, TServiceResult::NoConnection,
       503, 1},
      {"other after a good status", {Failure(TTransportFailure::Other)}, 200,
       TServiceResult::NoConnection, 505, 1},
      {"other after a bad status", {Failure(TTransportFailure::Other)}, 500, TServiceResult::Error,
       500, 1},
      {"HTTP error status", {Reply(500, kOk)}, 0, TServiceResult::Error, 500, 1},
      {"SQL error status", {Reply(513, kOk)}, 0, TServiceResult::Error, 513, 1},
      {"answer too large", {Failure(TTransportFailure::TooLarge)}, 200, TServiceResult::Error, 200, 1},
  };
  for (auto& c : cases) {
    Script script;
    script.replies.assign(c.replies.begin(), c.replies.end());
    auto x = Exchange();
    // Must be set before the run. With a TooLarge failure it also shows that the old status is
    // kept: 200 goes in and 200 comes out, though the state is Error.
    x.httpStatus = c.previousStatus;
    bool noConnectionHook = false;
    // The flag is compared both ways below: the hook has to fire for NoConnection and stay silent
    // for the other outcomes.
    x.onNoConnection = [&](std::string&, TServiceResult&) { noConnectionHook = true; };
    RunExchange(x, Factory(script), kNoPause);
    EXPECT_EQ(x.state, c.state) << c.name;
    EXPECT_EQ(x.httpStatus, c.status) << c.name;
    EXPECT_EQ(x.attempts, c.attempts) << c.name;
    EXPECT_EQ(noConnectionHook, c.state == TServiceResult::NoConnection) << c.name;
    // The request text is used up whatever the outcome, so running the same exchange again needs a
    // new text; with an empty one it ends at once without a transport.
    EXPECT_TRUE(x.requestText.empty()) << c.name;
  }
}

TEST(ServiceExchange, ThreeRetriesLogTheParseFailureOfTheEmptyAnswer) {
  Script script;
  // Three is the number of attempts an exchange makes. After the last one there is still no body,
  // and reading that empty answer is what fails.
  for (int i = 0; i < 3; ++i) script.replies.push_back(Failure(TTransportFailure::Retry));
  auto x = Exchange();
  std::vector<int> codes;
  std::vector<int> levels;
  x.onLogged = [&](const ETolvaException& e, int level) {
    codes.push_back(e.Code());
    levels.push_back(level);
  };
  RunExchange(x, Factory(script), kNoPause);
  EXPECT_EQ(x.state, TServiceResult::Error);
  // Comparing the whole vector also proves that the three failed attempts add no log entries of
  // their own through this hook.
  EXPECT_EQ(codes, std::vector<int>{static_cast<int>(TError::Err_data_parse)});
  EXPECT_EQ(levels, std::vector<int>{static_cast<int>(TLogLevel::SQL)}) << "a parse failure is SQL";
  EXPECT_EQ(script.made, 3) << "a new client per attempt";
}

TEST(ServiceExchange, NoHttpClientEndsAsNoConnectionNeverOk) {
  Script script;
  script.refuseAfter = 0;
  auto x = Exchange();
  RunExchange(x, Factory(script), kNoPause);
  EXPECT_EQ(x.state, TServiceResult::NoConnection);
  EXPECT_EQ(x.httpStatus, 503);
  EXPECT_TRUE(script.sent.empty());

  // The client lost between attempts: the same.
  Script second;
  // One transport is granted, and its Retry failure makes the exchange ask for a second one, which
  // is refused.
  second.refuseAfter = 1;
  second.replies.push_back(Failure(TTransportFailure::Retry));
  auto y = Exchange();
  RunExchange(y, Factory(second), kNoPause);
  EXPECT_EQ(y.state, TServiceResult::NoConnection);
  EXPECT_EQ(y.httpStatus, 503);
}

TEST(ServiceExchange, OnlyTheConnectionTestGivesUpAfterASlowAttempt) {
  // The scripted clock moves by `step` per reading: one attempt takes that long.
  struct Case {
    const char* name;
    bool connectionTest;
    int timeoutMs;
    // 900 and 1100 lie on either side of the limit for a connection test: one attempt of 1100 ms
    // ends it, while attempts of 900 ms run through all three.
    int stepMs;
    TServiceResult state;
    int attempts;
  } cases[] = {
      {"slow connection test", true, kConnectionTestTimeoutMs, 1100, TServiceResult::NoConnection, 1},
      {"quick connection test", true, kConnectionTestTimeoutMs, 900, TServiceResult::Error, 3},
      // The time-out alone does not make a connection test.
      {"slow call with the same time-out", false, kConnectionTestTimeoutMs, 1100,
       TServiceResult::Error, 3},
  };
  for (const auto& c : cases) {
    Script script;
    for (int i = 0; i < 3; ++i) script.replies.push_back(Failure(TTransportFailure::Retry));
    auto x = Exchange();
    x.connectionTest = c.connectionTest;
    x.timeoutMs = c.timeoutMs;
    // Starts from a good status, so the check for kStatusUnreachable below proves that giving up
    // overwrites it.
    x.httpStatus = 200;
    auto now = std::chrono::steady_clock::time_point();
    // Each reading first moves the time on and then returns it, so two readings in a row differ by
    // exactly one step, however fast the test runs. `now` is held by reference and must outlive
    // the exchange.
    x.clock = [&now, step = c.stepMs] { return now += std::chrono::milliseconds(step); };
    std::vector<int> pauses;
    RunExchange(x, Factory(script), [&](int ms) { pauses.push_back(ms); });
    EXPECT_EQ(x.state, c.state) << c.name;
    EXPECT_EQ(x.attempts, c.attempts) << c.name;
    if (c.state == TServiceResult::NoConnection) {
      EXPECT_EQ(x.httpStatus, kStatusUnreachable) << c.name;
    }
    // Three failed attempts give three pauses, so one follows the last attempt too, while giving
    // up early makes none. The parentheses matter: braces would build a vector of the two numbers
    // instead of repeating the pause.
    EXPECT_EQ(pauses, std::vector<int>(c.attempts == 3 ? 3 : 0, kRetryPauseMs)) << c.name;
  }
}

TEST(ServiceExchange, BodyEncodingByAddressAndSize) {
  // Runs one answered exchange and hands back the request as the transport saw it. The script is
  // local, so the request is returned by value.
  auto sentWith = [](const std::string& url, std::string body) {
    Script script;
    script.replies.push_back(Reply(200, kOk));
    auto x = Exchange(url);
    x.requestText = std::move(body);
    RunExchange(x, Factory(script), kNoPause);
    return script.sent.at(0);
  };
  // 1022 letters and two quotes make 1024 bytes, the largest body still sent plain. The next
  // string has 1023 letters, so 1025 bytes, and is the first to be compressed.
  const std::string json1024 = std::string(1022, 'a').insert(0, "\"") + "\"";
  ASSERT_EQ(json1024.size(), 1024u);
  const std::string json1025 = std::string(1023, 'a').insert(0, "\"") + "\"";

  auto r = sentWith("https://h:1/", json1024);
  EXPECT_FALSE(HasHeader(r, "Content-Encoding"));
  EXPECT_EQ(r.body, json1024);
  r = sentWith("https://h:1/", json1025);
  EXPECT_TRUE(HasHeader(r, "Content-Encoding: synlz"));
  EXPECT_EQ(DecodeBody(TBodyEncoding::SynLZ, r.body), json1025);

  // Not compressible: sent plain even above the threshold.
  std::mt19937 random(7);
  std::string noise(2000, '\0');
  // The fixed seed gives the same 2000 bytes in every run, since the standard defines the output
  // of mt19937. The cast keeps the low byte of each number.
  for (auto& c : noise) c = static_cast<char>(random());
  r = sentWith("https://h:1/", noise);
  EXPECT_FALSE(HasHeader(r, "Content-Encoding"));

  // Over plain http the size threshold plays no part: even this body of two bytes is encoded, and
  // the answer is asked for in the same encoding.
  r = sentWith("http://h:1/", "{}");
  EXPECT_TRUE(HasHeader(r, "Content-Encoding: synshaaes"));
  EXPECT_TRUE(HasHeader(r, "Accept-Encoding: synshaaes"));
  EXPECT_EQ(DecodeBody(TBodyEncoding::SynShaAes, r.body), "{}");
  EXPECT_EQ(r.url, "http://h:1/api/db/");
}

TEST(ServiceExchange, TokenOnlyWithClaimsAndFreshPerAttempt) {
  Script script;
  // The first attempt fails and the second is answered, which gives two requests whose tokens can
  // be compared.
  script.replies = {Failure(TTransportFailure::Retry), Reply(200, kOk)};
  auto x = Exchange();
  x.tokenClaims = R"({"lic":demo})";
  RunExchange(x, Factory(script), kNoPause);
  ASSERT_EQ(script.sent.size(), 2u);
  // The prefix "AUTHORIZATION: BEARER " is 22 characters long, so substr(22) leaves the bare
  // token.
  std::vector<std::string> tokens;
  for (const auto& r : script.sent)
    for (const auto& h : r.headers)
      if (h.rfind("AUTHORIZATION: BEARER ", 0) == 0) tokens.push_back(h.substr(22));
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_NE(tokens[0], tokens[1]);
  // The token is checked with the exchange's own signer. Its "sub" claim is not part of
  // tokenClaims; it comes from functionName.
  const auto claims = x.signer->Verify(tokens[1], 0);
  ASSERT_TRUE(claims);
  EXPECT_EQ(claims->at("sub"), "requestupdate");

  Script plain;
  plain.replies.push_back(Reply(200, kOk));
  auto y = Exchange();
  RunExchange(y, Factory(plain), kNoPause);
  EXPECT_FALSE(HasHeader(plain.sent.at(0), "AUTHORIZATION"));
  // Only the first two headers are compared, by position; others may follow them.
  const std::vector<std::string> order = {"Content-Type: application/json; charset=UTF-8",
                                          "Accept: application/json; charset=UTF-8"};
  EXPECT_EQ(std::vector<std::string>(plain.sent[0].headers.begin(), plain.sent[0].headers.begin() + 2),
            order);
}

TEST(ServiceExchange, AnswersAreReadDecodedAndHookedUp) {
  Script script;
  script.replies.push_back(Reply(200, EncodeBody(TBodyEncoding::SynLZ, kOk),
                                 "HTTP/1.1 200 OK\r\nContent-Encoding: synlz\r\n\r\n"));
  auto x = Exchange();
  int hooked = 0;
  // The hook runs after decoding and parsing, so it sees the bare result and not the envelope.
  // Both arguments are references; the counter proves that the checks inside were reached.
  x.afterProcess = [&](std::string& result, TServiceResult& state) {
    ++hooked;
    EXPECT_EQ(result, "fine");
    EXPECT_EQ(state, TServiceResult::Ok);
  };
  std::vector<TExchangeProgressKind> kinds;
  x.onProgress = [&](TServiceResult, TExchangeProgressKind k) { kinds.push_back(k); };
  RunExchange(x, Factory(script), kNoPause);
  EXPECT_EQ(x.state, TServiceResult::Ok);
  EXPECT_EQ(x.serverTime, 1234);
  EXPECT_EQ(hooked, 1);
  EXPECT_EQ(kinds, (std::vector{TExchangeProgressKind::Started, TExchangeProgressKind::Done}));

  Script error;
  error.replies.push_back(Reply(200, R"({"status":"Error","result":"","error":"77"})"));
  auto y = Exchange();
  // A preset value makes an unwanted change visible: the answer has no "time", and its error text
  // "77" would pass for a number.
  y.serverTime = 5;
  RunExchange(y, Factory(error), kNoPause);
  EXPECT_EQ(y.state, TServiceResult::Error);
  EXPECT_EQ(y.serverTime, 5) << "the error text is not a server time";
  // The error text comes first, then the HTTP status in brackets. The status is 200 here because
  // the service reports the error inside the body.
  EXPECT_EQ(y.lastError, "77:  HTTP:[200]");

  Script raw;
  raw.replies.push_back(Reply(200, "not json at all"));
  auto z = Exchange();
  // With rawAnswer the body becomes the result as it stands, so text that is not JSON still ends
  // as Ok.
  z.rawAnswer = true;
  RunExchange(z, Factory(raw), kNoPause);
  EXPECT_EQ(z.state, TServiceResult::Ok);
  EXPECT_EQ(z.result, "not json at all");

  Script damaged;
  // The header announces synlz but the body is not valid synlz data, so the exchange has to end as
  // Error instead of passing the bytes on.
  damaged.replies.push_back(Reply(200, "garbage", "Content-Encoding: synlz\r\n"));
  auto w = Exchange();
  RunExchange(w, Factory(damaged), kNoPause);
  EXPECT_EQ(w.state, TServiceResult::Error);
}

TEST(ServiceExchange, NothingToSendEndsAtOnce) {
  Script script;
  auto x = Exchange();
  x.requestText.clear();
  RunExchange(x, Factory(script), kNoPause);
  EXPECT_EQ(x.state, TServiceResult::Ok);
  EXPECT_EQ(script.made, 0);
  auto y = Exchange();
  // The request text is still present here, so the inactive flag alone keeps the exchange from
  // asking for a transport. The count stays 0 over both runs.
  y.active = false;
  RunExchange(y, Factory(script), kNoPause);
  EXPECT_EQ(script.made, 0);
}

TEST(ServiceExchange, AddressKeepsOnlySchemeHostAndPort) {
  // The second argument picks the service path, 3 for login and 8 for oid; the path and query of
  // the given address are dropped.
  EXPECT_EQ(ExchangeUrl("https://data.example:8443/some/path?x=1", 3),
            "https://data.example:8443/api/login/");
  EXPECT_EQ(ExchangeUrl("http://127.0.0.1:5000", 8), "http://127.0.0.1:5000/api/oid/");
  EXPECT_THROW(ExchangeUrl("no address", 0), ETolvaException);
}

TEST(ServiceExchange, ResponseHeaderOfTheFinalAnswer) {
  // Names match without regard to case, spaces and tabs around the value are cut, and a missing
  // header gives an empty string. In the redirect row gzip belongs to the 302 block, and the final
  // block holds only Server, so the result is empty.
  const struct {
    const char* headers;
    const char* name;
    const char* value;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n", "Content-Type", "text/plain"},
      {"HTTP/1.1 200 OK\r\ncontent-encoding:synlz\r\n\r\n", "Content-Encoding", "synlz"},
      {"HTTP/1.1 200 OK\r\nContent-Type: \t a/b \t\r\n", "content-type", "a/b"},
      {"Content-Type: a/b", "Content-Type", "a/b"},  // no status line, no line end
      // Names that only begin like the asked one.
      {"HTTP/1.1 200 OK\r\nContent-Type-X: a\r\nContent-TypeY: b\r\n\r\n", "Content-Type", ""},
      {"HTTP/1.1 200 OK\r\nServer: x\r\n\r\n", "Content-Type", ""},
      // A repeated header: the last line holds.
      {"HTTP/1.1 200 OK\r\nContent-Type: a/first\r\nContent-Type: a/last\r\n\r\n", "Content-Type", "a/last"},
      // Headers of a redirect or an interim answer do not count.
      {"HTTP/1.1 302 Found\r\nContent-Encoding: gzip\r\n\r\nHTTP/1.1 200 OK\r\nServer: x\r\n\r\n",
       "Content-Encoding", ""},
      {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Encoding: synlz\r\n\r\n", "Content-Encoding",
       "synlz"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResponseHeaderValue(c.headers, c.name), c.value) << c.headers;
}
