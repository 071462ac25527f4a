// Request decoding and answer encoding of the listener.
#include "http_answer.h"

#include <strings.h>

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/verb.hpp>

#include "client/body_codec.h"
#include "client/service_answer.h"
#include "client/service_endpoint.h"
#include "foundation/tolva_exception.h"
#include "http_session.h"
#include "service_log.h"

namespace http = boost::beast::http;

namespace {
// The HTTP answer; the body encoded when the client accepts an encoding and
// encoding pays (always for "synshaaes", which also hides the body).
THttpResponse Reply(const TServiceResponse& answer, unsigned version, bool keepAlive,
                    std::optional<TBodyEncoding> encoding, const TAnswerEncoder& encode = {}) {
  // The status arrives as a plain int and is cast unchecked to Beast's enum, so a code set by the
  // service goes out as it is. The body is copied, not moved, because AnswerRequest still uses the
  // answer afterwards.
  THttpResponse res{static_cast<http::status>(answer.status), version};
  res.set(http::field::server, "tolva-dataservice");
  res.set(http::field::content_type, answer.contentType);
  res.keep_alive(keepAlive);
  res.body() = answer.body;
  if (answer.json && encoding) {
    // An empty encode function, the default, selects EncodeBody. Whatever either one throws passes
    // through to the outer catch of AnswerRequest.
    std::string encoded = encode ? encode(*encoding, answer.body) : EncodeBody(*encoding, answer.body);
    // A 900-byte JSON body that Gzip turns into 950 bytes stays plain and gets no
    // Content-Encoding; at 300 bytes the encoded form replaces it. SynShaAes skips the size test.
    if (*encoding == TBodyEncoding::SynShaAes || encoded.size() < answer.body.size()) {
      res.body() = std::move(encoded);
      res.set(http::field::content_encoding, BodyEncodingName(*encoding));
    }
  }
  // Sets Content-Length from the body as it now stands, so it has to come after the swap to the
  // encoded form.
  res.prepare_payload();
  return res;
}

// The service's view of one HTTP request; refusals of the HTTP layer come back directly.
TServiceResponse Serve(TSessionShared& shared, const THttpRequest& req, const std::string& peer) {
  if (req.method() != http::verb::post) return ErrorResponse(405, "only POST requests are served");
  std::string_view target = req.target();
  // Without a '?' find gives npos and substr keeps the whole target; "/a?b=1" becomes "/a".
  target = target.substr(0, target.find('?'));
  const int endpoint = EndpointOfPath(target);
  if (endpoint < 0) return ErrorResponse(404, "unknown endpoint \"" + std::string(target) + "\"");
  TServiceRequest request;
  request.endpoint = endpoint;
  request.peer = peer;
  request.contentType = std::string(req[http::field::content_type]);
  const std::string_view encodingName = req[http::field::content_encoding];
  if (encodingName.empty()) {
    // A plain body has no second limit here: the session's parser already stopped it at maxBody.
    // The limits below concern only what an encoded body unfolds to.
    request.body = req.body();
  } else {
    const auto encoding = BodyEncodingOfName(encodingName);
    if (!encoding) return ErrorResponse(415, "unknown Content-Encoding \"" + std::string(encodingName) + "\"");
    const std::size_t limit = endpoint == static_cast<int>(TServiceEndpoint::Upload)
                                  ? shared.options.maxDecodedUpload
                                  : shared.options.maxDecodedJson;
    // One of the shared decoding slots for the length of the decode.
    const TFairSlots::THeld slot = shared.decoding.Acquire(shared.options.decodeWait);
    // The slot lives until the end of this else block, so it is given back before Handle runs and
    // a request waiting for the database keeps no other body from being decoded.
    if (!slot.Held()) return ErrorResponse(503, "the service is busy decoding other requests");
    try {
      const auto& decode = shared.options.decodeBody;
      request.body = decode ? decode(*encoding, req.body(), limit) : DecodeBody(*encoding, req.body(), limit);
    } catch (const ETolvaException& e) {
      // The decoder's message text alone separates 413 from 400, so any decoder, an injected one
      // included, must keep "too large" in it. Exceptions of other types are not caught here and
      // end as a 500 in AnswerRequest.
      if (std::string_view(e.what()).find("too large") != std::string_view::npos)
        return ErrorResponse(413, "decoded body too large (limit " + std::to_string(limit) + " bytes)");
      return ErrorResponse(400, std::string("body cannot be decoded: ") + e.what());
    }
  }
  const std::string_view authorization = req[http::field::authorization];
  if (!authorization.empty()) {
    // The length is tested first because the view need not end in a null. The scheme matches in
    // any case: "BEARER abc" leaves "abc" as the token. A request without the header goes on with
    // no bearer set, and the service decides about it.
    if (authorization.size() < 7 || strncasecmp(authorization.data(), "bearer ", 7) != 0)
      return ErrorResponse(401, "token refused: not a bearer token");
    request.bearer = std::string(authorization.substr(7));
  }
  return shared.service.Handle(request);
}

// The order of this list decides, not the order in the client's header: a client that names both
// Gzip and SynLZ gets SynLZ.
std::optional<TBodyEncoding> AnswerEncoding(const THttpRequest& req) {
  const std::string_view accept = req[http::field::accept_encoding];
  if (accept.empty()) return std::nullopt;
  for (auto e : {TBodyEncoding::SynShaAes, TBodyEncoding::SynLZ, TBodyEncoding::Gzip})
    if (accept.find(BodyEncodingName(e)) != std::string_view::npos) return e;
  return std::nullopt;
}
}  // namespace

// The inner try turns a failure of the service into a 500 that is still encoded like any other
// answer; the outer one catches failures of the encoding itself.
THttpAnswer AnswerRequest(TSessionShared& shared, const THttpRequest& req, const std::string& peer) {
  try {
    TServiceResponse answer;
    try {
      answer = Serve(shared, req, peer);
    } catch (const std::exception& e) {
      LogService("request", std::string("service failure: ") + e.what());
      answer = ErrorResponse(500, std::string("service failure: ") + e.what());
    }
    if (answer.file) {
      THttpResponse res = Reply(answer, req.version(), req.keep_alive(), std::nullopt);
      // Replaces the length that prepare_payload took from the message body with that of the whole
      // file answer. No encoding is passed above, since the session streams the file's bytes
      // unchanged and they must match this length.
      res.content_length(answer.file->Length());
      return {std::move(res), std::move(answer.file)};
    }
    return {Reply(answer, req.version(), req.keep_alive(), AnswerEncoding(req), shared.options.encodeAnswer), {}};
  } catch (const std::exception& e) {
    // The answer could not be encoded: say so plainly.
    LogService("request", std::string("answer not encoded: ") + e.what());
    // Passing no encoding keeps this answer away from the encoder that has just failed.
    return {Reply(ErrorResponse(500, std::string("the answer could not be encoded: ") + e.what()),
                  req.version(), false, std::nullopt),
            {}};
  }
}

// 11 is Beast's number for HTTP/1.1; it is fixed because a refusal may be made before any request
// has been read.
THttpResponse RefusalResponse(int status, const std::string& text) {
  return Reply(ErrorResponse(status, text), 11, false, std::nullopt);
}
