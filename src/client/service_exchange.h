// One exchange with the data service: the process step of a service thread.
// Encodes the body, signs a fresh token per attempt, sends it over the
// transport with up to three attempts, reads the answer by position and hands
// over the final state. Never throws: every failure ends in `state`, with the
// exception logged at the HTTP (or SQL) level.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/body_codec.h"
#include "client/http_transport.h"
#include "client/service_result.h"
#include "client/service_token.h"
#include "client/table_answer.h"

class ETolvaException;

// Time-outs by caller, and the limits of the retry rules.
inline constexpr int kExchangeTimeoutMs = 30000;        // every caller but the connection test
inline constexpr int kConnectionTestTimeoutMs = 10000;  // the connection test (set connectionTest too)
inline constexpr int kExchangeAttempts = 3;
inline constexpr int kRetryPauseMs = 100;               // before a retry after a broken connection
inline constexpr int kSlowConnectionTestMs = 1000;      // a connection test slower than this gives up

// HTTP statuses the client sets itself when no answer decides.
inline constexpr int kStatusUnreachable = 503;          // the service could not be reached
inline constexpr int kStatusLostConnection = 505;       // transport failure after a good status
inline constexpr int kStatusSqlError = 513;             // the service's SQL failure: logged at the SQL level

// Progress kinds of the final hand-over.
enum class TExchangeProgressKind : int { Started = 0, Progress = 1, Done = 2, Failed = 4, NoConnection = 5 };

struct TServiceExchange {
  // ---- set by the owning thread ----
  std::string className = "THTTPThread";  // for log texts
  std::string serviceUrl;                 // configured address; only scheme, host and port are used
  int endpoint = 0;                       // index of the endpoint table
  std::string functionName;               // token subject
  std::string requestText;                // envelope (or multipart body) to send; empty: nothing to do
  bool active = true;
  int timeoutMs = kExchangeTimeoutMs;
  bool connectionTest = false;  // a transport failure after a slow attempt means unreachable
  std::string contentType = "application/json; charset=UTF-8";
  TBodyEncoding encoding = TBodyEncoding::SynLZ;
  std::size_t compressThreshold = 1024;
  bool compress = true;
  std::string tokenClaims;  // not empty: a bearer token is sent
  TTokenPairs tokenPairs;   // claims the token carries ("lic", "user"), so the service can bind it
  bool rawAnswer = false;   // the whole answer is the result, state Ok
  bool acceptER204 = false; // the download thread's "ER204" answer counts as empty and Ok
  bool tableAnswer = false; // the result is a table answer that the merge reads strictly
  bool keepAlive = true;
  bool verbose = false;     // log requests and answers at the service levels
  std::string proxy;        // "host:port" when the proxy is on
  std::string caFile;       // extra trusted certificates for HTTPS
  std::size_t maxAnswerBytes = kDefaultMaxAnswerBytes;  // a longer answer is an error

  // Hooks, called on the exchanging thread.
  std::function<void(std::string& result, TServiceResult& state)> afterProcess;
  std::function<void(std::string& result, TServiceResult& state)> onNoConnection;
  std::function<void(TServiceResult state, TExchangeProgressKind kind)> onProgress;
  TReceiveProgress onReceiveProgress;
  // Every logged exception also goes here (tests, error reports).
  std::function<void(const ETolvaException& error, int level)> onLogged;
  // The clock that times an attempt; empty: the steady clock (tests script it).
  std::function<std::chrono::steady_clock::time_point()> clock;

  // ---- results ----
  std::string result;
  // With tableAnswer: the answer's parts as found while it was read (places
  // in result), for afterProcess only; empty when result must be split.
  std::optional<std::vector<TTablePartPlace>> tableParts;
  std::string responseHeaders;
  std::string lastError;
  int httpStatus = 0;  // kept between runs: a transport error reads the previous one
  TServiceResult state = TServiceResult::NA;
  std::optional<std::int64_t> serverTime;  // third member of the last non-"Error" answer
  int attempts = 0;                        // requests sent in the last run

  // Owned by the exchange, made once (the stretched key costs 20000 rounds).
  std::shared_ptr<const TJWTS3512> signer;
};

// Sets the encoding the client uses for the address: HTTPS "synlz" above 1024
// bytes, plain HTTP "synshaaes" for every body.
void ConfigureEncodingForUrl(TServiceExchange& exchange);

// The request address: scheme, host and port of serviceUrl + "/" + endpoint path.
// Throws ETolvaException (ERR_URL) for an address without scheme or host.
std::string ExchangeUrl(const std::string& serviceUrl, int endpoint);

// The value of a response header line in CR LF separated headers, without the
// blanks around it: the name compared without regard to case, the last line of
// that name in the final answer (headers before a later status line are those
// of a redirect or a 100 Continue); empty when absent.
std::string ResponseHeaderValue(std::string_view headers, std::string_view name);

// Runs one exchange. `pause` waits between attempts (empty: the thread sleeps;
// tests pass a no-op).
void RunExchange(TServiceExchange& exchange, const TTransportFactory& transports,
                 const std::function<void(int ms)>& pause = {});
