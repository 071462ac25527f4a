// The web API server: routing, parameters, activity, housekeeping, the web
// cache, file answers and the lookup of register files. The data methods
// are in web_methods.cpp.
#include "webapi/rest_server.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/json.hpp>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "foundation/log.h"
#include "foundation/service_file_helpers.h"
#include "foundation/text_conversion.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/sqlite_store.h"
#include "webapi/http_server.h"
#include "webapi/web_paths.h"
#include "webapi/web_settings.h"

namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

// Every running server, for the question whether all of them are idle.
std::mutex g_serversLock;
// Holds plain pointers it does not own: the constructor adds a server and the destructor takes it
// out, both under g_serversLock. HousekeepingTimer reads the latest activity of every entry.
std::set<const TTolvaRestServer*> g_servers;

// Compares header names. The cast to unsigned char is needed because std::tolower is undefined for
// negative char values.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Compares without telling how much matched.
bool SameSecret(std::string_view a, std::string_view b) {
  // Equal lengths let the loop index both views. An empty expected secret matches nothing, not
  // even an empty given one.
  if (a.size() != b.size() || b.empty()) return false;
  unsigned char diff = 0;
  // Gathers the differing bits of each byte pair without leaving early, so diff ends at 0 only
  // when every byte agrees.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// The URI without its leading "/" and "api/".
std::string_view AfterRoot(std::string_view uri) {
  // Both steps are optional: "/api/files/12", "api/files/12" and "files/12" each give "files/12".
  if (!uri.empty() && uri.front() == '/') uri.remove_prefix(1);
  if (uri.substr(0, 4) == "api/") uri.remove_prefix(4);
  return uri;
}

// The query without the item named "key".
std::string WithoutKeyItem(std::string_view query) {
  std::string out;
  std::size_t from = 0;
  // With "<=" the item after a final "&" is still visited, as an empty one; substr at the very end
  // is allowed. The last item sets amp to the size, so from passes the end and the loop stops.
  // "key=a&x=1&key" leaves "x=1".
  while (from <= query.size()) {
    const std::size_t amp = std::min(query.find('&', from), query.size());
    const std::string_view item = query.substr(from, amp - from);
    // Tests for the bare name or the name with its "=", so an item such as "keyword=1" stays.
    if (item != "key" && item.substr(0, 4) != "key=") {
      if (!out.empty()) out += '&';
      out += item;
    }
    from = amp + 1;
  }
  return out;
}

// Whether a path names a hidden file or folder (".hash" of the application, say).
bool HasHiddenSegment(std::string_view path) {
  // Callers pass the decoded path. Any segment with a leading dot counts, so "." and ".." are
  // refused here too, and a backslash separates like a slash. In "/.hash" the empty segment before
  // the slash is skipped, then position 1 holds the dot. A dot inside a name, as in "a.css", does
  // not count.
  for (std::size_t from = 0; from < path.size();) {
    const std::size_t slash = std::min(path.find_first_of("/\\", from), path.size());
    if (slash > from && path[from] == '.') return true;
    from = slash + 1;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------- life

TTolvaRestServer::TTolvaRestServer(TWebHost host, TWebServerOptions options)
    : host_(std::move(host)), options_(std::move(options)), webFolder_(options_.tempFolder + "webapi/") {
  // Registers last, when the members are built, because another server's timer may lock this one's
  // lock_ at once. webFolder_ is made from options_ and so has to stay declared after it;
  // tempFolder must end with its own separator, since none is added.
  std::lock_guard guard(g_serversLock);
  g_servers.insert(this);
}

TTolvaRestServer::~TTolvaRestServer() {
  // HousekeepingTimer keeps this lock while it reads the servers, so destruction waits here until
  // no timer is using the pointer.
  std::lock_guard guard(g_serversLock);
  g_servers.erase(this);
}

std::int64_t TTolvaRestServer::Now() const {
  // Unix time in seconds. The host's clock, when given, replaces the system clock for activity
  // stamps and the idle test alike.
  if (host_.unixNow) return host_.unixNow();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::uint32_t TTolvaRestServer::Tick() const {
  // Milliseconds cut to 32 bits, which wrap after about 49.7 days. Compare ticks only by unsigned
  // subtraction, as GetFileData does; that stays right across one wrap.
  if (host_.tickMs) return host_.tickMs();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

std::string TTolvaRestServer::WebCacheFolder() const { return options_.cacheFolder + "webcache/"; }

// ---------------------------------------------------------------- routing

const TTolvaRestServer::TRoute* TTolvaRestServer::FindRoute(std::string_view name) {
  // Names match exactly, including case. An empty name, from a URL of just "/api/", matches none
  // and ends in Handle's redirect.
  static const TRoute kRoutes[] = {
      {"refresh", &TTolvaRestServer::Refresh}, {"init", &TTolvaRestServer::Init},
      {"files", &TTolvaRestServer::Files},     {"msds", &TTolvaRestServer::Msds},
      {"addon", &TTolvaRestServer::Addon},     {"scard", &TTolvaRestServer::SCard},
      {"adr", &TTolvaRestServer::ADR},         {"images", &TTolvaRestServer::Images},
      {"fonts", &TTolvaRestServer::Fonts},     {"css", &TTolvaRestServer::Css},
      {"static", &TTolvaRestServer::Static},   {"html", &TTolvaRestServer::Html},
  };
  for (const TRoute& r : kRoutes)
    if (name == r.name) return &r;
  return nullptr;
}

namespace {

// True when every item of a query is the access key ("key=…").
bool OnlyAccessKey(std::string_view query) {
  // Stays false for a query without items, so a URL ending in a bare "?" is still read as a query,
  // one with no parameters.
  bool any = false;
  std::size_t from = 0;
  while (from <= query.size()) {
    const std::size_t amp = std::min(query.find('&', from), query.size());
    const std::string_view item = query.substr(from, amp - from);
    if (!item.empty()) {
      if (item.substr(0, 4) != "key=") return false;
      any = true;
    }
    from = amp + 1;
  }
  return any;
}

}  // namespace

TWebParams TTolvaRestServer::ParseParams(std::string_view uri, std::string_view methodName) {
  TWebParams params;
  std::string_view rest = AfterRoot(uri);
  // What remains starts with "/" or "?" or is empty, because Handle passes the whole first path
  // segment as the method name.
  if (rest.substr(0, methodName.size()) == methodName) rest.remove_prefix(methodName.size());
  std::size_t q = rest.find('?');
  // The access key rides in the query of a document link opened in a new tab;
  // it is no parameter, and must not hide the link's path segments.
  if (q != std::string_view::npos && OnlyAccessKey(rest.substr(q + 1))) {
    rest = rest.substr(0, q);
    q = std::string_view::npos;
  }
  if (q == std::string_view::npos) {
    // Counts only non-empty segments: "/12//7" gives ID0 = "12" and ID1 = "7". Unlike query items,
    // the segments are stored without URL decoding.
    int counter = 0;
    std::size_t from = 0;
    while (from <= rest.size()) {
      const std::size_t slash = std::min(rest.find('/', from), rest.size());
      if (slash > from) params["ID" + std::to_string(counter++)] = std::string(rest.substr(from, slash - from));
      from = slash + 1;
    }
    return params;
  }
  const std::string_view query = rest.substr(q + 1);
  std::size_t from = 0;
  while (from <= query.size()) {
    const std::size_t amp = std::min(query.find('&', from), query.size());
    // Splits at "&" before decoding, so an encoded "&" stays inside its value. The first "=" then
    // parts name from value: "a=b=c" gives a the value "b=c". A repeated name keeps its last
    // value.
    const std::string item = UrlDecode(query.substr(from, amp - from), TUrlPlus::Blank);
    if (!item.empty()) {
      const std::size_t eq = item.find('=');
      if (eq == std::string::npos) {
        params[item] = std::string();
      } else {
        params[item.substr(0, eq)] = item.substr(eq + 1);
      }
    }
    from = amp + 1;
  }
  return params;
}

std::int64_t TTolvaRestServer::ParamID(const TWebParams& params, int index) {
  // Index 0 looks up "ID0". The -1 for a missing parameter is refused later by GetFileData, which
  // accepts only IDs above 0.
  const auto it = params.find("ID" + std::to_string(index));
  if (it == params.end()) return -1;
  return UTF8ToIDDef(it->second);
}

bool TTolvaRestServer::KeyAccepted(const TWebRequest& request) const {
  // Without a configured key every request is accepted.
  if (options_.accessKey.empty()) return true;
  // The header wins: the query is searched only when the header is missing or empty. If the query
  // holds several "key=" items, the last one counts.
  std::string given = request.Header("x-access-key");
  if (given.empty()) {
    const std::size_t q = request.url.find('?');
    if (q != std::string::npos) {
      const std::string_view query = std::string_view(request.url).substr(q + 1);
      std::size_t from = 0;
      while (from <= query.size()) {
        const std::size_t amp = std::min(query.find('&', from), query.size());
        const std::string_view item = query.substr(from, amp - from);
        if (item.substr(0, 4) == "key=") given = UrlDecode(item.substr(4), TUrlPlus::Blank);
        from = amp + 1;
      }
    }
  }
  return SameSecret(given, options_.accessKey);
}

void TTolvaRestServer::Handle(const TWebRequest& request, TWebResponse& response) {
  // For "/api/msds/12?x=1" path becomes "msds/12", name "msds" and rest "/12". The three are views
  // into request.url, so they stay valid while uri below is changed.
  std::string_view path = AfterRoot(request.url);
  path = path.substr(0, path.find('?'));
  const std::string_view name = path.substr(0, path.find('/'));
  const std::string_view rest = path.substr(name.size());
  const TRoute* route = FindRoute(name);
  if (!route) {
    // BeforeURI: unknown methods send the browser to the start page; no activity.
    response.status = 301;
    response.SetHeader("Location", "/index.html");
    AfterURI(request, {}, response);
    return;
  }
  const bool isFile = route->method == &TTolvaRestServer::Images || route->method == &TTolvaRestServer::Fonts ||
                      route->method == &TTolvaRestServer::Css || route->method == &TTolvaRestServer::Static ||
                      route->method == &TTolvaRestServer::Html;
  // The application's own files stay open: pictures and pages cannot send a key.
  if (!isFile && !KeyAccepted(request)) {
    // Returns before MarkActivity, so a refused request neither counts as activity nor wakes a
    // paused pull.
    response.status = 401;
    response.SetHeader("Content-Type", "text/html; charset=UTF-8");
    AfterURI(request, {}, response);
    return;
  }
  // Requests for refresh and files do not count, so a browser that only polls them does not reset
  // the idle hour.
  if (name != "refresh" && name != "files") MarkActivity(0);
  // Works on a copy with the key taken out, so that no method sees it as a parameter:
  // "/api/init?key=abc&x=1" becomes "/api/init?x=1". When the key was the only item the "?" goes
  // too, and ParseParams reads the path segments.
  std::string uri = request.url;
  if (!options_.accessKey.empty()) {
    const std::size_t q = uri.find('?');
    if (q != std::string::npos) {
      const std::string query = WithoutKeyItem(std::string_view(uri).substr(q + 1));
      uri = uri.substr(0, q) + (query.empty() ? std::string() : "?" + query);
    }
  }
  const TWebParams params = ParseParams(uri, name);
  try {
    (this->*route->method)(request, params, rest, response);
  } catch (const std::exception& e) {
    TTolvaLog::Write(TLogLevel::Error, "WebAPI", std::string(name) + ": " + e.what());
    // Starts over with a new response, so that a half-filled body or headers set before the
    // exception do not go out with the 500.
    response = TWebResponse{};
    response.status = 500;
    response.SetHeader("Content-Type", "text/html; charset=UTF-8");
  }
  // Status 0 means the method answered nothing. Html relies on this: it leaves the response alone
  // when it has no file to send.
  if (response.status == 0) NotFound(response);
  AfterURI(request, name, response);
}

void TTolvaRestServer::AfterURI(const TWebRequest& request, std::string_view methodName,
                                TWebResponse& response) const {
  // Only these three routes answer across origins, and the origin has to equal a listed one
  // character for character. Handle passes an empty method name for redirects and refusals, so
  // those get no such headers.
  if (methodName == "init" || methodName == "refresh" || methodName == "files") {
    const std::string origin = request.Header("origin");
    const bool listed = !origin.empty() && std::find(options_.corsOrigins.begin(), options_.corsOrigins.end(),
                                                     origin) != options_.corsOrigins.end();
    if (listed) {
      // Appends rather than replaces, so AfterURI has to run once per response. HandleKept calls
      // it only just before returning true, which leaves the call to Handle in the other cases.
      // Vary keeps a cache from giving one origin's answer to another.
      response.headers.emplace_back("Access-Control-Allow-Origin", origin);
      response.headers.emplace_back("Access-Control-Allow-Methods", "\"GET, PUT, POST, DELETE, HEAD, OPTIONS\"");
      response.headers.emplace_back("Vary", "Origin");
    }
  }
  response.headers.emplace_back("X-UA-Compatible", "IE=edge");
  // The application's own files change with an update of its archive: a
  // browser asks again each time (an unchanged file costs a 304).
  std::string folder;
  // Only FileRoute's result matters here; folder and types are filled and dropped.
  TFileTypes types = TFileTypes::Web;
  if (FileRoute(methodName, folder, types)) response.headers.emplace_back("Cache-Control", "no-cache");
}

bool TTolvaRestServer::HandleKept(const TWebRequest& request, TWebResponse& response) {
  // Only the plain forms: a query (an access key in it, say) goes the whole way.
  if (request.url.find('?') != std::string::npos) return false;
  std::string_view path = AfterRoot(request.url);
  const std::string_view name = path.substr(0, path.find('/'));
  const std::string_view rest = path.substr(name.size());
  std::string folder;
  TFileTypes types = TFileTypes::Web;
  if (FileRoute(name, folder, types)) {
    const std::string relative = UrlDecode(rest, TUrlPlus::Kept);
    // Falls through to Handle, which answers the 404; this path never sends errors itself.
    if (HasHiddenSegment(relative)) return false;
    // The key has to be built just as ReturnFile builds it, from the same folder and the decoded
    // path, or the copies kept there would not be found.
    const auto copy = fileMemory_.Current(FileKey(folder, relative));
    if (!copy) return false;
    MarkActivity(0);
    AnswerWithCopy(*copy, request, response);
    AfterURI(request, name, response);
    return true;
  }
  // Queries were turned away above, so only the header can carry the key here. A wrong key returns
  // false, and Handle then sends the 401.
  if (!KeyAccepted(request)) return false;
  const TWebParams params = ParseParams(request.url, name);
  bool answered = false;
  if (name == "files") {
    if (params.empty()) return false;
    // The slot holds one file's answer, for instance "files/12". The publishing settings and the
    // store's change count go along, so an answer made under other settings or before a change is
    // not used.
    const auto kept = filesAnswers_.Find("files/" + std::to_string(ParamID(params, 0)), FilesKey(), Changes());
    if (!kept) return false;
    response.status = 200;
    // Hands out a reference to the one kept body instead of copying its text into each response.
    response.shared = kept;
    response.SetHeader("Content-Type", "application/json; charset=UTF-8");
    answered = true;
  } else if (name == "init") {
    answered = InitAnswer(request, response, TAnswerPath::KeptOnly);
  } else if (name == "refresh") {
    answered = RefreshAnswer(params, response, TAnswerPath::KeptOnly);
  } else if (name == "msds") {
    answered = SheetAnswer(request, params, response, TAnswerPath::KeptOnly);
  } else if (name == "addon") {
    answered = AddonAnswer(request, params, response, TAnswerPath::KeptOnly);
  }
  if (!answered) return false;
  AfterURI(request, name, response);
  return true;
}

// ---------------------------------------------------------------- activity

std::int64_t TTolvaRestServer::LastActivity() const {
  std::lock_guard guard(lock_);
  return lastActivity_;
}

void TTolvaRestServer::RaiseForceRefresh() {
  // The tick is reset together with the flag, so that a tick left from an earlier raise does not
  // carry over.
  forceRefresh_ = true;
  forceRefreshTick_ = 0;
}

void TTolvaRestServer::MarkActivity(std::int64_t timestamp) {
  {
    std::lock_guard guard(lock_);
    // The inner block releases lock_ before the host's callbacks run, so a slow callback does not
    // hold up other requests, and one that asks for LastActivity does not deadlock.
    lastActivity_ = timestamp != 0 ? timestamp : Now();
  }
  // Goes on only when the pull is paused and the host offers both hooks. The order below is
  // resume, pull at once, then raise the force flag for the refresh answers.
  if (!host_.pullActive || !host_.setPullActive || host_.pullActive()) return;
  host_.setPullActive(true);
  if (host_.forcePull) host_.forcePull();
  RaiseForceRefresh();
}

void TTolvaRestServer::HousekeepingTimer() {
  // The most recent activity of all running servers decides. If none has been active yet this
  // stays 0, the difference is far above the limit, and the pull is paused.
  std::int64_t latest = 0;
  {
    // Lock order: g_serversLock first, then each server's lock_ inside LastActivity. Code that
    // holds lock_ must not take g_serversLock, or the two could block each other.
    std::lock_guard guard(g_serversLock);
    for (const TTolvaRestServer* s : g_servers) latest = std::max(latest, s->LastActivity());
  }
  // Strictly more than the limit: at 3600 idle seconds the pull still runs, at 3601 it is paused.
  if (Now() - latest > kIdlePauseSeconds && host_.pullActive && host_.setPullActive && host_.pullActive())
    host_.setPullActive(false);
  if (!listener_) return;
  try {
    listener_->UpdateWebApp();
  } catch (const std::exception& e) {
    // Caught and logged, so that a failed update of the web application does not break the
    // listener's housekeeping; the next tick tries again.
    TTolvaLog::Write(TLogLevel::Warning, "WebAPI", std::string("web application update: ") + e.what());
  }
}

void TTolvaRestServer::ClearWebCache(bool everything) {
  // Held for the whole sweep, so two sweeps cannot work on the folder at once. MarkActivity and
  // LastActivity need the same lock and wait meanwhile.
  std::lock_guard guard(lock_);
  std::error_code ec;
  struct TDocument {
    fs::path path;
    fs::file_time_type time;
    std::uintmax_t size;
  };
  std::vector<TDocument> kept;
  const auto limit = fs::file_time_type::clock::now() - std::chrono::seconds(kWebCacheMaxAgeSeconds);
  // The error-code forms keep a missing folder from throwing: the loop then does not run, kept
  // stays empty and the function returns at the size check.
  for (fs::directory_iterator it(WebCacheFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fe;
    if (!it->is_regular_file(fe)) continue;
    const auto time = it->last_write_time(fe);
    // A file may vanish between the listing and this query; it is passed over and the sweep goes
    // on.
    if (fe) continue;
    if (everything || time < limit) {
      fs::remove(it->path(), fe);
    } else {
      const std::uintmax_t size = it->file_size(fe);
      if (!fe) kept.push_back({it->path(), time, size});
    }
  }
  // A flood of documents within the minute: the oldest go beyond the bound.
  std::uintmax_t total = 0;
  // With everything set, kept is empty and the total 0, so the function ends at the next line.
  // Otherwise three documents of 30 MiB make 90; the oldest goes, 60 is under the bound of 64, and
  // the loop stops.
  for (const TDocument& d : kept) total += d.size;
  if (total <= kWebCacheMaxBytes) return;
  std::sort(kept.begin(), kept.end(), [](const TDocument& a, const TDocument& b) { return a.time < b.time; });
  for (const TDocument& d : kept) {
    if (total <= kWebCacheMaxBytes) break;
    std::error_code fe;
    // Subtracts only what was really removed; if a file cannot be deleted, the next oldest goes in
    // its place.
    if (fs::remove(d.path, fe)) total -= d.size;
  }
}

// ---------------------------------------------------------------- files

void TTolvaRestServer::NotFound(TWebResponse& response) {
  response.status = 404;
  response.body.clear();
  // An answer may sit in body or in shared, so both are emptied; a shared body left from an
  // earlier step would otherwise stay with the 404.
  response.shared.reset();
  response.SetHeader("Content-Type", "text/html; charset=UTF-8");
}

std::string TTolvaRestServer::FileKey(const std::string& folder, std::string_view relative) {
  std::string key = folder;
  // The separator keeps equal paths from different routes apart. "html/api/css/a.css" and
  // "css/a.css" name the same file on disk, but one is loaded with the Web types and the other as
  // Attachment, so each needs its own copy.
  key += '\n';
  key += relative;
  return key;
}

bool TTolvaRestServer::FileRoute(std::string_view name, std::string& folder, TFileTypes& types) const {
  types = TFileTypes::Attachment;
  // The name goes into the folder path only after matching one of these fixed words, so no other
  // request text gets in this way.
  if (name == "images" || name == "fonts" || name == "css" || name == "static") {
    folder = webFolder_ + "api/" + std::string(name) + "/";
    return true;
  }
  types = TFileTypes::Web;
  if (name == "html") {
    folder = webFolder_;
    return true;
  }
  return false;
}

bool TTolvaRestServer::ReturnFile(const TWebRequest& request, const std::string& folder,
                                  std::string_view relative, TWebResponse& response, TFileTypes types,
                                  TFileKeep keep) const {
  const std::string key = FileKey(folder, relative);
  // A copy found here was confined to its folder when it was loaded under the same key, so the
  // path check below is needed only for a new load. Files not to be kept skip the lookup.
  std::shared_ptr<const TFileCopy> copy = keep == TFileKeep::Keep ? fileMemory_.Current(key) : nullptr;
  if (!copy) {
    const auto path = ConfinedPath(folder, relative);
    if (!path) return false;
    copy = fileMemory_.Load(key, *path, types, keep);
    if (!copy) return false;
  }
  AnswerWithCopy(*copy, request, response);
  return true;
}

void TTolvaRestServer::ReturnFolderFile(const std::string& kind, const TWebRequest& request, std::string_view rest,
                                        TWebResponse& response) const {
  std::string folder;
  TFileTypes types = TFileTypes::Web;
  // The result can be ignored because the callers pass only the four kinds FileRoute knows. It is
  // called for the folder and the types.
  FileRoute(kind, folder, types);
  // Decoded first, so an encoded ".." meets the confinement like a plain one.
  const std::string relative = UrlDecode(rest, TUrlPlus::Kept);
  if (HasHiddenSegment(relative) || !ReturnFile(request, folder, relative, response, types))
    NotFound(response);
}

void TTolvaRestServer::Images(const TWebRequest& r, const TWebParams&, std::string_view rest, TWebResponse& a) {
  ReturnFolderFile("images", r, rest, a);
}
void TTolvaRestServer::Fonts(const TWebRequest& r, const TWebParams&, std::string_view rest, TWebResponse& a) {
  ReturnFolderFile("fonts", r, rest, a);
}
void TTolvaRestServer::Css(const TWebRequest& r, const TWebParams&, std::string_view rest, TWebResponse& a) {
  ReturnFolderFile("css", r, rest, a);
}
void TTolvaRestServer::Static(const TWebRequest& r, const TWebParams&, std::string_view rest, TWebResponse& a) {
  ReturnFolderFile("static", r, rest, a);
}
void TTolvaRestServer::Html(const TWebRequest& r, const TWebParams&, std::string_view rest, TWebResponse& a) {
  const std::string relative = UrlDecode(rest, TUrlPlus::Kept);
  // Does not call NotFound: a hidden or missing file leaves the status at 0, and Handle turns that
  // into the 404.
  if (!HasHiddenSegment(relative)) ReturnFile(r, webFolder_, relative, a, TFileTypes::Web);
}

// ---------------------------------------------------------------- settings and files

std::string TTolvaRestServer::GetServerSetting(int code) const {
  // A settings function in the options replaces the stored settings entirely, even when it returns
  // an empty text.
  if (options_.settings) return options_.settings(code);
  if (!host_.registry) return {};
  return WebSettingOf(host_.registry->State().AppSetting, code);
}

TTolvaRestServer::TPublished TTolvaRestServer::PublishedFilter() const {
  TPublished filter;
  // The setting may be a JSON array or plain text. An array of "a" and 7 gives the names "a" and
  // "7". Text that is no array, such as a bare file name, becomes a single entry as it stands, and
  // an empty text adds none.
  const std::string files = GetServerSetting(ldFiles);
  boost::system::error_code ec;
  const json::value fv = json::parse(files, ec);
  if (!ec && fv.is_array()) {
    for (const json::value& v : fv.as_array())
      filter.files.push_back(v.is_string() ? std::string(v.as_string()) : json::serialize(v));
  } else if (!files.empty()) {
    filter.files.push_back(files);
  }
  const std::string companies = GetServerSetting(ldCompany);
  const json::value cv = json::parse(companies, ec);
  if (!ec && cv.is_array()) {
    for (const json::value& v : cv.as_array()) {
      // Takes numbers and numbers written as strings: from [5, "7", 0] the IDs 5 and 7 are kept
      // and 0 is dropped, as is whatever cannot be read as an ID.
      const std::int64_t id = v.is_int64() ? v.as_int64() : v.is_string() ? UTF8ToIDDef(v.as_string()) : -1;
      if (id > 0) filter.companies.push_back(id);
    }
  } else if (const std::int64_t id = UTF8ToIDDef(companies); id > 0) {
    filter.companies.push_back(id);
  }
  return filter;
}

bool TTolvaRestServer::IsPublished(const TPublished& filter, std::int64_t company,
                                   const std::string& fileName) const {
  // A list of files decides alone; the companies are looked at only when no file is named. Without
  // either list every file is published.
  if (!filter.files.empty()) return std::find(filter.files.begin(), filter.files.end(), fileName) != filter.files.end();
  if (!filter.companies.empty())
    return std::find(filter.companies.begin(), filter.companies.end(), company) != filter.companies.end();
  return true;
}

LoadData TTolvaRestServer::GetFileData(std::int64_t fileId, bool* unavailable) {
  TBasicData* files = host_.registry ? host_.registry->GetObject(ldFiles) : nullptr;
  if (!files || fileId <= 0) return ldNone;
  // Result rows count from 1 and columns from 0 in the order asked for, so (1, 0) is the file name
  // and (1, 1) the company number.
  const auto row = files->SelectByID({"filename", "no"}, 0, fileId);
  if (!row || row->RowCount() < 1) return ldNone;
  const std::string fileName(row->GetU(1, 0));
  // Unpublished files end like unknown ones, with unavailable left untouched, so the caller cannot
  // tell them apart.
  if (!IsPublished(PublishedFilter(), UTF8ToIDDef(row->GetU(1, 1)), fileName)) return ldNone;
  // Taken before the lookup of the open table, so a request that waited for another's opening
  // finds the table and does not open it again. The lock also guards failedOpenings_.
  std::lock_guard guard(openLock_);
  if (TBasicData* table = host_.registry->FindObject(fileName)) return table->GetLoadData();
  // From here on the file is published but not open.
  if (unavailable) *unavailable = true;
  // A failure at tick 1000 turns requests away until tick 16000, which tries again. This keeps
  // repeated polls from queuing on openLock_ behind one failing opening after another.
  if (const auto failed = failedOpenings_.find(fileId);
      failed != failedOpenings_.end() && Tick() - failed->second < kFileRetryPauseMs)
    return ldNone;
  if (!host_.openFile) return ldNone;
  // Resumes a paused pull before opening, but unlike MarkActivity it neither forces a pull nor
  // raises the refresh flag.
  if (host_.pullActive && host_.setPullActive && !host_.pullActive()) host_.setPullActive(true);
  // Runs with openLock_ held, so the callback must not come back into GetFileData: the mutex is
  // not recursive.
  const LoadData opened = host_.openFile(fileId);
  if (opened == ldNone) {
    failedOpenings_[fileId] = Tick();
  } else {
    failedOpenings_.erase(fileId);
    if (unavailable) *unavailable = false;
  }
  return opened;
}

std::vector<std::pair<std::int64_t, LoadData>> TTolvaRestServer::PublishedTables(bool* unavailable) {
  std::vector<std::pair<std::int64_t, LoadData>> out;
  TBasicData* files = host_.registry ? host_.registry->GetObject(ldFiles) : nullptr;
  if (!files) return out;
  const auto rows = files->Select({}, {}, {"filename"}, 0, {});
  if (!rows) return out;
  for (int r = 1; r <= rows->RowCount(); ++r) {
    const std::int64_t id = rows->IDColumnHiddenValue(r);
    // A separate flag per file, because GetFileData writes false after a successful opening and
    // would erase the miss of an earlier file. The caller's flag is only ever raised, so it has to
    // start as false.
    bool missing = false;
    const LoadData ld = GetFileData(id, &missing);
    if (ld != ldNone) out.emplace_back(id, ld);
    if (missing && unavailable) *unavailable = true;
  }
  return out;
}

// ---------------------------------------------------------------- request and answer

std::shared_ptr<const TSharedBody> TSharedBody::Deflated(TPack pack) const {
  // The first caller packs while others wait, and later ones share the result. A failed pack is
  // remembered too: packed_ is set, deflated_ stays null, and callers get nullptr without another
  // try.
  std::lock_guard guard(packLock_);
  if (!packed_) {
    std::string out;
    if (pack(text_, out)) deflated_ = std::make_shared<const TSharedBody>(std::move(out));
    packed_ = true;
  }
  return deflated_;
}

TSharedBody::TFd::~TFd() {
  if (fd >= 0) ::close(fd);
}

int TSharedBody::FileDescriptor() const {
  // A failure also counts as the one run: the lambda returns normally, so call_once does not
  // repeat it and the descriptor keeps its initial value.
  std::call_once(fileOnce_, [this] {
    // MFD_ALLOW_SEALING has to be given at creation, or adding seals later is refused.
    const int fd = ::memfd_create("tolva-answer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < text_.size()) {
      const ssize_t n = ::write(fd, text_.data() + done, text_.size() - done);
      // An interrupted write is repeated and a short one goes on from done. A result of 0 is
      // treated as an error, since looping on it might never end.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fd);
        return;
      }
      done += static_cast<std::size_t>(n);
    }
    // Sealed: nothing can change the bytes that every poller gets.
    ::fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    // Set only once the file is complete and sealed. The object keeps ownership and TFd closes it,
    // so callers must not close the descriptor. Its file offset is shared and stands at the end
    // after the writes, so readers have to give their own offset.
    file_.fd = fd;
  });
  return file_.fd;
}

std::string TWebRequest::Header(std::string_view lowerName) const {
  // Compares exactly, so the stored request names must already be in lower case. A missing header
  // and an empty one both give an empty text.
  for (const auto& [name, value] : headers)
    if (name == lowerName) return value;
  return {};
}

void TWebResponse::SetHeader(const std::string& name, const std::string& value) {
  // Replaces the value of the first header with that name in either case, keeping the spelling
  // already there, and appends only when none exists. This lets NotFound override a content type
  // set earlier instead of sending two.
  for (auto& [n, v] : headers) {
    if (EqualsNoCase(n, name)) {
      v = value;
      return;
    }
  }
  headers.emplace_back(name, value);
}

std::string TWebResponse::Header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (EqualsNoCase(n, name)) return v;
  return {};
}
