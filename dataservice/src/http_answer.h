// One HTTP request of the listener turned into the service's answer: the
// endpoint from the path, the body decoded (within the shared limits), the
// bearer token, and the answer encoded as the client accepts.
#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <memory>
#include <string>

struct TStreamedFile;

struct TSessionShared;

using THttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using THttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

// An answer: the message, and for a body sent from a file, that file (the
// message then carries the header only, its Content-Length the whole body's).
struct THttpAnswer {
  THttpResponse message;
  std::shared_ptr<const TStreamedFile> file;
};

// The answer to a request; never throws (a failure becomes an "Error" answer).
// `peer`: the client's address.
THttpAnswer AnswerRequest(TSessionShared& shared, const THttpRequest& request,
                          const std::string& peer = {});
// A refusal of the HTTP layer as an "Error" answer that closes the connection.
THttpResponse RefusalResponse(int status, const std::string& text);
