// libcurl transport of the exchange routine.
#pragma once

#include "client/http_transport.h"

// A libcurl easy handle per transport; nullptr when curl cannot make one.
std::unique_ptr<IHttpTransport> MakeCurlTransport();

// The factory of the real program.
TTransportFactory CurlTransportFactory();
