// One HTTP request of the listener turned into the service's answer: the
// endpoint from the path, the body decoded (within the shared limits), the
// bearer token, and the answer encoded as the client accepts.
#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <string>

struct TSessionShared;

using THttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using THttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

// The answer to a request; never throws (a failure becomes an "Error" answer).
THttpResponse AnswerRequest(TSessionShared& shared, const THttpRequest& request);
// A refusal of the HTTP layer as an "Error" answer that closes the connection.
THttpResponse RefusalResponse(int status, const std::string& text);
