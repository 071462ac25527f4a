// Private files written atomically.
#include "core/private_file.h"

#include <fstream>
#include <iterator>

#include "foundation/tolva_crypt.h"

bool WritePrivateFile(const std::string& path, std::string_view bytes) {
  // An empty phrase writes the bytes as they are, through the same safe write.
  return TolvaCrypt::WriteScrambledFile(path, bytes, {});
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}
