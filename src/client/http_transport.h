// The transport under the exchange routine: one HTTP POST and its answer, or
// a transport failure sorted into the three cases the exchange treats apart.
// The real transport is libcurl (curl_transport.h); tests script their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct THttpRequest {
  std::string url;                   // full address: scheme, host, port and "/" + endpoint path
  std::vector<std::string> headers;  // "Name: value" lines, in order
  std::string body;
  int connectTimeoutMs = 30000;
  int transferTimeoutMs = 15000;     // send and receive
  bool keepAlive = true;
  std::string proxy;                 // "host:port", empty for none
  std::string caFile;                // extra trusted certificates (PEM), empty for the system's
};

struct THttpReply {
  int status = 0;
  std::string headers;  // the response header lines, CR LF separated
  std::string body;
};

enum class TTransportFailure {
  None,
  Retry,        // the connection broke or the answer was malformed: try again
  Unreachable,  // nothing listens there / the host is unknown
  Other,
};

struct TTransportResult {
  TTransportFailure failure = TTransportFailure::None;
  std::string errorText;  // set with a failure
  THttpReply reply;       // what arrived (partial on failure)
};

// Receive progress: bytes so far and the announced total (0 when unknown).
using TReceiveProgress = std::function<void(std::int64_t current, std::int64_t total)>;

class IHttpTransport {
 public:
  virtual ~IHttpTransport() = default;
  // Sends one request; the calling thread blocks until the answer or failure.
  virtual TTransportResult Send(const THttpRequest& request, const TReceiveProgress& progress) = 0;
  // Asks a running Send to stop (any thread); it then fails with Other.
  virtual void Cancel() = 0;
};

// Makes a transport; nullptr when the HTTP client cannot be made.
using TTransportFactory = std::function<std::unique_ptr<IHttpTransport>()>;
