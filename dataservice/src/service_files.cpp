// Name checks of the file store.
#include "service_files.h"

#include <array>

// Stateless checks on request names: kinds and file names are accepted or refused exactly as
// given, with case significant for kinds and nothing repaired.
bool IsServiceFileKind(std::string_view typ) {
  static constexpr std::array<std::string_view, 14> kKinds = {
      "user", "stat",  "template", "watermark",   "logo",        "addon",       "msds",
      "script", "dlogo", "other",  "doctemplate", "legislativa", "addonpublic", "files"};
  for (auto k : kKinds)
    if (k == typ) return true;
  return false;
}

bool SafeFileName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name.front() == '.') return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (unsigned char c : name)
    if (c < 32 || c == '/' || c == '\\' || c == ':' || c == 127) return false;
  return true;
}

// "7001.15.pdf" gives "7001"; without a dot the result is empty. The view points into the caller's
// characters and must not outlive them.
std::string_view RemoteNameOwner(std::string_view remoteName) {
  const auto dot = remoteName.find('.');
  return dot == std::string_view::npos ? std::string_view() : remoteName.substr(0, dot);
}
