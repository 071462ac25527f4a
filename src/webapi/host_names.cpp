// The Host names a server answers.
#include "webapi/host_names.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Addresses change (a new lease): a name not found reads them again, at most this often.
constexpr auto kMachineReread = std::chrono::seconds(10);

}  // namespace

// The wildcard addresses are left out because they stand for every interface and name no host; the
// addresses behind them come from ReadMachine.
THostNames::THostNames(const std::string& bindAddress, const std::vector<std::string>& serverNames) {
  configured_ = {"localhost", "127.0.0.1", "::1"};
  if (!bindAddress.empty() && bindAddress != "0.0.0.0" && bindAddress != "::") configured_.insert(NameOf(bindAddress));
  for (const std::string& name : serverNames)
    if (!name.empty()) configured_.insert(NameOf(name));
  machine_.store(ReadMachine());
  read_ = std::chrono::steady_clock::now();
}

// Configured names and Host values both pass through here, so they compare as equal text.
// "[::1]:8080" gives "::1", "PC.local.:80" gives "pc.local", and a bare "::1" stays whole.
std::string THostNames::NameOf(std::string_view host) {
  while (!host.empty() && (host.front() == ' ' || host.front() == '\t')) host.remove_prefix(1);
  while (!host.empty() && (host.back() == ' ' || host.back() == '\t')) host.remove_suffix(1);
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    // A bracket left open gives an empty name, which Allowed refuses; whatever follows the closing
    // bracket is dropped.
    return close == std::string_view::npos ? std::string() : Lower(host.substr(1, close - 1));
  }
  // One colon: a port; more: a bare IPv6 address.
  const std::size_t colon = host.find(':');
  if (colon != std::string_view::npos && host.find(':', colon + 1) == std::string_view::npos)
    host = host.substr(0, colon);
  std::string name = Lower(host);
  // A fully qualified name may end in a dot.
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

// Never returns null: when a system call fails, the set holds what was gathered up to then, so
// Allowed can use it unchecked.
std::shared_ptr<const THostNames::TNames> THostNames::ReadMachine() {
  auto names = std::make_shared<TNames>();
  TNames& machine = *names;
  char name[256] = {};
  // One byte is held back so that a name cut to fit still ends in a zero.
  if (::gethostname(name, sizeof name - 1) == 0 && name[0]) {
    const std::string host = Lower(name);
    machine.insert(host);
    // The short name and its ".local" form, as a LAN browser uses them.
    const std::string shortName = host.substr(0, host.find('.'));
    // "pc.example.org" adds "pc" and "pc.local"; a name without a dot is its own short name, and
    // the set drops the repeat.
    machine.insert(shortName);
    machine.insert(shortName + ".local");
  }
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return names;
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    // getifaddrs also lists interfaces that have no address.
    if (!a->ifa_addr) continue;
    char text[INET6_ADDRSTRLEN] = {};
    if (a->ifa_addr->sa_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
      if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) machine.insert(text);
    } else if (a->ifa_addr->sa_family == AF_INET6) {
      const auto* in = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
      if (::inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text)) machine.insert(Lower(text));
    }
  }
  ::freeifaddrs(list);
  return names;
}

bool THostNames::Allowed(std::string_view host) {
  const std::string name = NameOf(host);
  if (name.empty()) return false;
  // The loaded pointer lives to the end of the expression, so a concurrent store cannot free the
  // set during the lookup.
  if (configured_.count(name) || machine_.load()->count(name)) return true;
  // One thread rereads at a time; the others refuse the unknown name at once instead of waiting.
  std::unique_lock guard(rereadLock_, std::try_to_lock);
  if (!guard.owns_lock() || std::chrono::steady_clock::now() - read_ < kMachineReread) return false;
  read_ = std::chrono::steady_clock::now();
  auto names = ReadMachine();
  // Looked up before the move below empties the pointer.
  const bool found = names->count(name) > 0;
  machine_.store(std::move(names));
  return found;
}
