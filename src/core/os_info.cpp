// Operating-system facts from uname and the user database.
#include "core/os_info.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

TOS ReadOSInfo(bool standardDpi) {
  TOS os;
  utsname name{};
  if (::uname(&name) == 0) os.SystemName = std::string(name.sysname) + " " + name.release + " " + name.machine;
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0) os.HostName = host;
  if (const passwd* user = ::getpwuid(::geteuid())) os.UserName = user->pw_name;
  // Linux has no 32-bit emulation layer of the kind the flag describes.
  os.Wow64 = false;
  os.FontSize = standardDpi ? 8 : 7;
  return os;
}
