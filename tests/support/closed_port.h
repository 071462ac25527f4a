// A loopback port that was free a moment ago and has nothing listening:
// reserved by binding to port 0, then closed. Connections to it are refused,
// which is what a test of a service that is down needs.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace testing_support {

inline int ClosedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(fd);
  if (!bound) throw std::runtime_error("bind");
  return ntohs(address.sin_port);
}

// "http://127.0.0.1:<closed port>/"
inline std::string ClosedServiceUrl() { return "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/"; }

}  // namespace testing_support
