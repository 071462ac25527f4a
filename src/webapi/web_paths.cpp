// Paths and texts of the web server.
#include "webapi/web_paths.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Decodes request text, confines requested names to a folder, and formats dates and content types
// for answers. The functions keep no changing state and don't call each other, so the order is up
// to the caller: ConfinedPath does no percent decoding, and a name still holding "%2e%2e" passes
// its ".." check as an ordinary segment. Failures come back as values, an empty optional or a
// default type.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The cast to unsigned char matters: tolower is undefined for negative values, which bytes above
// 127 can be.
std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string UrlDecode(std::string_view text, TUrlPlus plus) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Both digits must be present, so "%4" at the end is copied as it stands. "%41" gives 4 * 16 +
    // 1 = 65, "A". Output is not scanned again: "%2541" becomes "%41", and "%2B" stays "+" even
    // with Blank.
    if (c == '%' && i + 2 < text.size()) {
      const int hi = HexValue(text[i + 1]);
      const int lo = HexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += (c == '+' && plus == TUrlPlus::Blank) ? ' ' : c;
  }
  return out;
}

std::optional<fs::path> ConfinedPath(const fs::path& root, std::string_view relative) {
  std::string rel(relative);
  std::replace(rel.begin(), rel.end(), '\\', '/');
  if (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
  // A second leading slash is refused: "//x" has become "/x" here.
  if (rel.empty() || rel.front() == '/' || rel.find('\0') != std::string::npos) return std::nullopt;
  const fs::path relPath(rel);
  if (relPath.is_absolute() || relPath.has_root_name()) return std::nullopt;
  for (const auto& part : relPath)
    if (part == "..") return std::nullopt;
  std::error_code ec;
  const fs::path base = fs::canonical(root, ec);
  if (ec) return std::nullopt;
  // Links inside the tree are resolved, so one that points out is caught here.
  const fs::path full = fs::weakly_canonical(base / relPath, ec);
  // weakly_canonical accepts a missing tail, so the returned path need not exist.
  if (ec) return std::nullopt;
  // The added slash keeps a sibling out: with base "/srv/web", "/srv/web2/a" doesn't match
  // "/srv/web/". It also refuses root itself, as for ".".
  const std::string baseText = base.string() + "/";
  if (full.string().compare(0, baseText.size(), baseText) != 0) return std::nullopt;
  return full;
}

std::string HttpDate(std::time_t time) {
  // Indexed by tm_wday, which counts from Sunday as 0.
  static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  gmtime_r(&time, &tm);
  auto two = [](int n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
  };
  return std::string(kDays[tm.tm_wday]) + ", " + two(tm.tm_mday) + " " + kMonths[tm.tm_mon] + " " +
         std::to_string(tm.tm_year + 1900) + " " + two(tm.tm_hour) + ":" + two(tm.tm_min) + ":" + two(tm.tm_sec) +
         " GMT";
}

std::string ContentTypeOf(std::string_view fileName) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=UTF-8"}, {".htm", "text/html; charset=UTF-8"},
      {".css", "text/css"},                  {".js", "text/javascript"},
      {".json", "application/json"},         {".png", "image/png"},
      {".jpg", "image/jpeg"},                {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},                 {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},              {".woff", "font/woff"},
      {".woff2", "font/woff2"},              {".ttf", "font/ttf"},
      {".pdf", "application/pdf"},           {".txt", "text/plain; charset=UTF-8"},
      {".xml", "application/xml"},           {".zip", "application/zip"},
  };
  // The last dot decides, and the extension keeps it: "a.min.JS" gives ".js".
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  const std::string ext = LowerAscii(fileName.substr(dot));
  for (const auto& [e, type] : kTypes)
    if (ext == e) return type;
  return "application/octet-stream";
}
