// The exchange routine over any transport.
#include "client/service_exchange.h"

#include <boost/url/parse.hpp>
#include <algorithm>
#include <chrono>
#include <strings.h>
#include <thread>

#include "client/protocol_settings.h"
#include "client/service_answer.h"
#include "client/service_endpoint.h"
#include "foundation/char_classes.h"
#include "foundation/log.h"
#include "foundation/tolva_exception.h"

namespace {
// Joins the exception's lines with CR LF into one log entry, then passes the exception itself to
// onLogged with the same level as the log entry.
void Log(TServiceExchange& x, const ETolvaException& e, TLogLevel level) {
  std::string message;
  for (const auto& line : e.LogLines()) message += (message.empty() ? "" : "\r\n") + line;
  TTolvaLog::Write(level, x.className, message);
  if (x.onLogged) x.onLogged(e, static_cast<int>(level));
}

bool StatusOk(int status) { return status >= 200 && status <= 399; }

std::vector<std::string> Headers(TServiceExchange& x, const std::string& token,
                                 const std::string& contentEncoding) {
  std::vector<std::string> h = {"Content-Type: " + x.contentType,
                                "Accept: application/json; charset=UTF-8"};
  if (!token.empty()) h.push_back("AUTHORIZATION: BEARER " + token);
  if (!contentEncoding.empty()) h.push_back("Content-Encoding: " + contentEncoding);
  h.push_back("Accept-Encoding: " + std::string(BodyEncodingName(x.encoding)));
  return h;
}

void Progress(TServiceExchange& x, TServiceResult state, TExchangeProgressKind kind) {
  if (x.onProgress) x.onProgress(state, kind);
}

// Steps 6 to 8: the answer, the post-hook and the HTTP status.
// Answers of a pull run to many megabytes: moved along, never copied.
void Conclude(TServiceExchange& x, std::string answer) {
  x.tableParts.reset();
  try {
    if (x.verbose) TTolvaLog::Write(TLogLevel::ServiceReturn, x.className + " Result", answer);
    if (x.rawAnswer) {
      x.result = std::move(answer);
      x.state = TServiceResult::Ok;
    } else {
      auto parsed = ParseOwnedServiceAnswer(std::move(answer), {x.className, x.httpStatus, x.requestText, x.acceptER204, x.tableAnswer});
      x.result = std::move(parsed.result);
      if (x.tableAnswer) x.tableParts = std::move(parsed.tableParts);
      x.state = parsed.state;
      // serverTime and lastError are overwritten only when the answer brings a value, so an
      // "Error" answer keeps the last known time.
      if (parsed.serverTime) x.serverTime = parsed.serverTime;
      if (!parsed.lastError.empty()) x.lastError = parsed.lastError;
    }
    // The hook runs before the status check, so it also sees the result of an answer with a status
    // such as 500, which then still ends in Error. It may change result and state; a
    // std::exception from it is caught below.
    if (x.active && x.afterProcess) x.afterProcess(x.result, x.state);
    x.tableParts.reset();
    if (!StatusOk(x.httpStatus))
      throw ETolvaException(x.httpStatus,
                            {x.className + " " + x.responseHeaders, "LastError: " + x.lastError,
                             "Request:", x.requestText, "Response:", x.result});
  } catch (const ETolvaException& e) {
    x.tableParts.reset();
    // ParseAnswer throws at the SQL level when an answer has too few members, so such answers are
    // logged there just like status 513.
    const bool sql = e.Level() == TLogLevel::SQL || e.Code() == kStatusSqlError;
    Log(x, e, sql ? TLogLevel::SQL : TLogLevel::HTTP);
    // With rawAnswer the body of a failed exchange must not pass for data; a parsed result stays,
    // since it may hold the service's error text.
    if (x.rawAnswer) x.result.clear();
    x.state = TServiceResult::Error;
  } catch (const std::exception& e) {
    x.tableParts.reset();
    Log(x,
        ETolvaException(x.httpStatus, {x.className + " " + x.responseHeaders, "Socket:",
                                       std::string("std::exception ") + e.what(), "Request:",
                                       x.requestText, "Response:", x.result}),
        TLogLevel::HTTP);
    if (x.rawAnswer) x.result.clear();
    x.state = TServiceResult::Error;
  }
}

void HandOver(TServiceExchange& x) {
  TExchangeProgressKind kind = TExchangeProgressKind::Done;
  if (x.state == TServiceResult::Error) kind = TExchangeProgressKind::Failed;
  if (x.state == TServiceResult::NoConnection) kind = TExchangeProgressKind::NoConnection;
  if (x.state == TServiceResult::Request) x.state = TServiceResult::NA;
  // The text is used up: running the exchange again without setting a new one takes the early Ok
  // path of RunExchange.
  x.requestText.clear();
  Progress(x, x.state, kind);
}
}  // namespace

std::string ResponseHeaderValue(std::string_view headers, std::string_view name) {
  std::string_view value;
  while (!headers.empty()) {
    const auto end = std::min(headers.find('\n'), headers.size());
    const std::string_view line = TrimRightIf(headers.substr(0, end), [](char c) { return c == '\r'; });
    headers.remove_prefix(std::min(end + 1, headers.size()));
    // A status line starts the headers of another answer (after a redirect or
    // a 100 Continue): only the final answer's headers count.
    if (line.rfind("HTTP/", 0) == 0) {
      value = {};
      continue;
    }
    const auto colon = line.find(':');
    // The colon must come right after a name of equal length, at position 16 for
    // "Content-Encoding". This also ensures that the line has enough characters for strncasecmp. A
    // line without a colon gives npos and is skipped.
    if (colon != name.size() || strncasecmp(line.data(), name.data(), name.size()) != 0) continue;
    // A repeated header: the last one holds, as for a repeated Content-Type.
    value = TrimIf(line.substr(colon + 1), IsSpaceOrTab);
  }
  return std::string(value);
}

void ConfigureEncodingForUrl(TServiceExchange& x) {
  const bool https = x.serviceUrl.rfind("https:", 0) == 0 || x.serviceUrl.rfind("HTTPS:", 0) == 0;
  x.encoding = https ? TBodyEncoding::SynLZ : TBodyEncoding::SynShaAes;
  x.compressThreshold = https ? 1024 : 0;
}

std::string ExchangeUrl(const std::string& serviceUrl, int endpoint) {
  auto url = boost::urls::parse_uri(serviceUrl);
  if (!url || url->scheme().empty() || url->host().empty())
    throw ETolvaException(TError::ERR_URL, {"invalid service address", serviceUrl});
  std::string out = std::string(url->scheme()) + "://" + std::string(url->encoded_host_and_port());
  return out + "/" + std::string(EndpointPath(endpoint));
}

namespace {
// What one run carries between its steps.
struct TExchangeRun {
  TServiceExchange& x;
  const TTransportFactory& transports;
  const std::function<void(int ms)>& pause;
  std::unique_ptr<IHttpTransport> transport;
  THttpRequest request;
  std::string contentEncoding;
  // Decoded by TakeReply on success, otherwise the body of the failed reply; Conclude consumes it.
  std::string answer;
};

std::chrono::steady_clock::time_point Now(const TServiceExchange& x) {
  return x.clock ? x.clock() : std::chrono::steady_clock::now();
}

void Pause(const TExchangeRun& run, int ms) {
  if (run.pause) run.pause(ms);
  else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// NoConnection ends the sending and makes RunExchange skip Conclude, so afterProcess is not called
// for an unreachable service.
void MarkUnreachable(TServiceExchange& x) {
  x.httpStatus = kStatusUnreachable;
  x.state = TServiceResult::NoConnection;
}

// Step 1 when the HTTP client cannot be made: nothing was sent, which is no success.
void EndWithoutClient(TServiceExchange& x) {
  Log(x, ETolvaException(x.httpStatus, {x.className + ".CreateClient", "Socket:",
                                        "the HTTP client cannot be made", "URI:", x.serviceUrl,
                                        "Response:"}),
      TLogLevel::HTTP);
  MarkUnreachable(x);
  // RunExchange returns right after this function, before its own call of the hook, so the hook is
  // called here.
  if (x.onNoConnection) x.onNoConnection(x.result, x.state);
}

// Step 3: the request with its body encoded when that pays (always for "synshaaes").
void PrepareRequest(TExchangeRun& run) {
  TServiceExchange& x = run.x;
  THttpRequest& request = run.request;
  request.url = ExchangeUrl(x.serviceUrl, x.endpoint);
  request.connectTimeoutMs = x.timeoutMs;
  // Half the connect time-out, rounded up: 30000 gives 15000, and 1 gives 1, not 0.
  request.transferTimeoutMs = (x.timeoutMs + 1) / 2;
  request.keepAlive = x.keepAlive;
  request.proxy = x.proxy;
  request.caFile = x.caFile;
  request.maxAnswerBytes = x.maxAnswerBytes;
  request.body = x.requestText;
  const bool encrypt = x.encoding == TBodyEncoding::SynShaAes;
  // The size must exceed the threshold: at 1024, a body of 1024 bytes stays plain and one of 1025
  // is encoded.
  if ((x.compress && x.requestText.size() > x.compressThreshold) || encrypt) {
    std::string encoded = EncodeBody(x.encoding, x.requestText);
    // A SynLZ body that grew is discarded and the plain text is sent without a Content-Encoding
    // header. An encrypted body is used whatever its size, so the text does not go out readable.
    if (encrypt || encoded.size() <= x.requestText.size()) {
      request.body = std::move(encoded);
      run.contentEncoding = BodyEncodingName(x.encoding);
    }
  }
  // Made only when missing and kept in x for later runs, because deriving its key is slow. Attempt
  // dereferences it whenever tokenClaims is not empty.
  if (!x.tokenClaims.empty() && !x.signer)
    x.signer = std::make_shared<const TJWTS3512>(ProtocolSecrets().serviceTokenSecret);
}

// Step 4.2 on success: the status, the headers and the decoded answer.
void TakeReply(TExchangeRun& run, THttpReply& reply) {
  TServiceExchange& x = run.x;
  x.httpStatus = reply.status;
  x.responseHeaders = reply.headers;
  run.answer = std::move(reply.body);
  const std::string encodingName = ResponseHeaderValue(x.responseHeaders, "Content-Encoding");
  if (encodingName.empty()) return;
  const auto encoding = BodyEncodingOfName(encodingName);
  // The exception leaves the retry loop: RunExchange logs it and ends in Error without another
  // attempt.
  if (!encoding)
    throw ETolvaException(TError::Err_data_parse,
                          {x.className + " unknown answer encoding " + encodingName});
  run.answer = DecodeOwnedBody(*encoding, std::move(run.answer));
}

enum class TAttemptVerdict { Done, Retry };

// Step 4.3: what a transport failure means for the run.
TAttemptVerdict JudgeFailure(TExchangeRun& run, const TTransportResult& sent,
                             std::chrono::milliseconds elapsed) {
  TServiceExchange& x = run.x;
  // Tested before the kind of failure, so a slow connection test is not retried: 1001 ms gives up
  // here, 1000 ms goes on to the switch.
  if (x.connectionTest && elapsed.count() > kSlowConnectionTestMs) {
    MarkUnreachable(x);
    return TAttemptVerdict::Done;
  }
  switch (sent.failure) {
    case TTransportFailure::Retry:
      Pause(run, kRetryPauseMs);
      // Attempt has just stored this failure's text; it is cleared so that a retry that succeeds
      // does not report it.
      x.lastError.clear();
      return TAttemptVerdict::Retry;
    case TTransportFailure::Unreachable:
      MarkUnreachable(x);
      return TAttemptVerdict::Done;
    case TTransportFailure::TooLarge:
      // Not worth another attempt, and no connection problem: the run fails.
      throw ETolvaException(TError::Err_Limit_range,
                            {x.className + " " + sent.errorText, "URI:", run.request.url});
    default:
      break;
  }
  Log(x, ETolvaException(x.httpStatus, {x.className + " " + sent.reply.headers, "Socket:",
                                        sent.errorText, "Request:", x.requestText, "Response:",
                                        run.answer}),
      TLogLevel::HTTP);
  // The failed attempt set no status, so this is the one kept from an earlier run. After a 200 the
  // failure counts as a lost connection; with the initial 0 the state stays Request and Conclude
  // judges the answer.
  if (StatusOk(x.httpStatus)) {
    x.httpStatus = kStatusLostConnection;
    x.state = TServiceResult::NoConnection;
  }
  return TAttemptVerdict::Done;
}

// Step 4.2: one attempt with a fresh token.
TAttemptVerdict Attempt(TExchangeRun& run, int attempt) {
  TServiceExchange& x = run.x;
  if (x.verbose)
    TTolvaLog::Write(TLogLevel::ServiceCall,
                     x.className + " Request: [" + std::to_string(attempt) + "]", x.requestText);
  const std::string token =
      x.tokenClaims.empty()
          ? std::string()
          : ComputeToken(*x.signer, x.tokenPairs, kTokenIssuer, x.functionName, kTokenAudience, kTokenMinutes);
  run.request.headers = Headers(x, token, run.contentEncoding);
  const auto started = Now(x);
  ++x.attempts;
  TTransportResult sent = run.transport->Send(run.request, x.onReceiveProgress);
  if (sent.failure == TTransportFailure::None) {
    TakeReply(run, sent.reply);
    return TAttemptVerdict::Done;
  }
  x.lastError = sent.errorText;
  run.answer = std::move(sent.reply.body);
  return JudgeFailure(
      run, sent, std::chrono::duration_cast<std::chrono::milliseconds>(Now(x) - started));
}

// Step 4: up to three attempts, a new client before each retry.
void SendWithRetries(TExchangeRun& run) {
  for (int attempt = 1; attempt <= kExchangeAttempts; ++attempt) {
    if (Attempt(run, attempt) == TAttemptVerdict::Done || attempt == kExchangeAttempts) return;
    run.transport = run.transports();
    if (!run.transport) {
      MarkUnreachable(run.x);
      return;
    }
  }
}
}  // namespace

// Makes a client, prepares the request once, sends it, then either calls onNoConnection or lets
// Conclude read the answer. Each of these paths ends in one HandOver, which gives the listener its
// final progress call. The caller must fill requestText anew before each run.
void RunExchange(TServiceExchange& x, const TTransportFactory& transports,
                 const std::function<void(int ms)>& pause) {
  x.attempts = 0;
  // Nothing is sent and no Started is reported; result and httpStatus keep their values from the
  // previous run, and HandOver reports Done.
  if (x.requestText.empty() || !x.active) {
    x.state = TServiceResult::Ok;
    HandOver(x);
    return;
  }
  TExchangeRun run{x, transports, pause, transports ? transports() : nullptr, {}, {}, {}};
  if (!run.transport) {
    EndWithoutClient(x);
    HandOver(x);
    return;
  }
  Progress(x, TServiceResult::Request, TExchangeProgressKind::Started);
  x.result.clear();
  x.state = TServiceResult::Request;
  try {
    PrepareRequest(run);
    SendWithRetries(run);
  } catch (const ETolvaException& e) {
    // Reached, for example, for an invalid address, an unknown answer encoding or an answer over
    // the size limit; neither afterProcess nor onNoConnection is called then.
    Log(x, e, TLogLevel::HTTP);
    x.state = TServiceResult::Error;
    HandOver(x);
    return;
  }
  if (x.state == TServiceResult::NoConnection) {
    // The hook gets result and state by reference; HandOver picks the progress kind from the state
    // it leaves.
    if (x.onNoConnection) x.onNoConnection(x.result, x.state);
  } else {
    Conclude(x, std::move(run.answer));
  }
  HandOver(x);
}
