// The endpoint table of the data service: index -> path under the host root.
#pragma once

#include <string_view>

enum class TServiceEndpoint : int {
  Db = 0,
  Upload = 1,
  Download = 2,
  Login = 3,
  Script = 4,
  Test = 5,
  // 6 is reserved and has no endpoint
  Mail = 7,
  Oid = 8,
  DbOid = 9,
};

// "api/db/", ...; empty for the reserved index and values outside the table.
std::string_view EndpointPath(int index);
inline std::string_view EndpointPath(TServiceEndpoint e) { return EndpointPath(static_cast<int>(e)); }

// The index of a path such as "api/db/" (with or without the leading "/"); -1 when unknown.
int EndpointOfPath(std::string_view path);
