// Endpoint paths by index; index 6 stays empty.
#include "client/service_endpoint.h"

#include <array>

namespace {
constexpr std::array<std::string_view, 10> kPaths = {
    "api/db/", "api/upload/", "api/download/", "api/login/", "api/script/",
    "api/test/", "", "api/mail/", "api/oid/", "api/dboid/"};
}

std::string_view EndpointPath(int index) {
  if (index < 0 || index >= static_cast<int>(kPaths.size())) return {};
  return kPaths[static_cast<std::size_t>(index)];
}

int EndpointOfPath(std::string_view path) {
  // One leading slash is dropped, so "/api/db/" and "api/db/" both give 0. The comparison is
  // otherwise exact: "api/db" without its closing slash gives -1.
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // A bare "/" is empty by now and also ends here.
  if (path.empty()) return -1;
  for (std::size_t i = 0; i < kPaths.size(); ++i)
    if (!kPaths[i].empty() && kPaths[i] == path) return static_cast<int>(i);
  return -1;
}
