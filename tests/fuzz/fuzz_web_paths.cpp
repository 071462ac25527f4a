#include <filesystem>
#include <string_view>

#include "fuzz/fuzz_targets.h"
#include "webapi/web_paths.h"

namespace fuzz_targets {

// The web root: an empty folder of this process, made once.
const std::filesystem::path& WebRoot() {
  static const std::filesystem::path root = [] {
    auto p = std::filesystem::temp_directory_path() / "tolva-fuzz-web-root";
    std::filesystem::create_directories(p / "sub");
    return std::filesystem::canonical(p);
  }();
  return root;
}

int WebPaths(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string decoded = UrlDecode(text, TUrlPlus::Kept);
  (void)UrlDecode(text, TUrlPlus::Blank);
  (void)ContentTypeOf(decoded);
  if (auto path = ConfinedPath(WebRoot(), decoded)) {
    // Whatever it gives lies inside the root.
    const auto relative = path->lexically_relative(WebRoot());
    if (!relative.empty() && *relative.begin() == "..") __builtin_trap();
  }
  return 0;
}

}  // namespace fuzz_targets
