// One part of an upload sent straight to the service object, as the
// program's upload thread sends it.
#pragma once

#include <cstdint>
#include <string>

#include "client/multipart_form.h"
#include "foundation/crc32c.h"
#include "service_fixture.h"

inline TServiceResponse Part(TDataService& service, const std::string& remote, std::uint64_t index,
                             const std::string& bytes, const std::string& token) {
  const auto body = EncodeMultipart({{"file", remote, "application/pdf", "application/octet-string", bytes},
                                     TextField("part", std::to_string(index)),
                                     TextField("size", std::to_string(bytes.size())),
                                     TextField("crc", Crc32cText(Crc32c(bytes)))});
  TServiceRequest request;
  request.endpoint = static_cast<int>(TServiceEndpoint::Upload);
  request.body = body.body;
  request.contentType = body.contentType;
  request.bearer = token;
  return service.Handle(request);
}
