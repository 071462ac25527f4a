#include "client/curl_library.h"

#include <dlfcn.h>
#include <openssl/rand.h>

#include "foundation/log.h"

namespace {
constexpr const char* kCurlLibrary = "libcurl.so.4";

struct TLoaded {
  TCurlApi api{};
  bool ok = false;
  std::string error;
};

template <typename F>
bool Resolve(void* library, const char* name, F& target, std::string& error) {
  void* symbol = ::dlsym(library, name);
  if (!symbol) {
    error = std::string(kCurlLibrary) + ": no " + name;
    return false;
  }
  target = reinterpret_cast<F>(symbol);
  return true;
}

TLoaded Load() {
  TLoaded loaded;
  // Never closed: its threads and handlers may outlive any owner here.
  void* library = ::dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = ::dlerror();
    loaded.error = why ? why : kCurlLibrary;
    return loaded;
  }
  TCurlApi& a = loaded.api;
  std::string& e = loaded.error;
  CURLcode (*global_init)(long) = nullptr;
  loaded.ok = Resolve(library, "curl_global_init", global_init, e) &&
              Resolve(library, "curl_easy_init", a.easy_init, e) &&
              Resolve(library, "curl_easy_cleanup", a.easy_cleanup, e) &&
              Resolve(library, "curl_easy_reset", a.easy_reset, e) &&
              Resolve(library, "curl_easy_setopt", a.easy_setopt, e) &&
              Resolve(library, "curl_easy_perform", a.easy_perform, e) &&
              Resolve(library, "curl_easy_getinfo", a.easy_getinfo, e) &&
              Resolve(library, "curl_easy_strerror", a.easy_strerror, e) &&
              Resolve(library, "curl_slist_append", a.slist_append, e) &&
              Resolve(library, "curl_slist_free_all", a.slist_free_all, e);
  if (loaded.ok && global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    loaded.ok = false;
    loaded.error = std::string(kCurlLibrary) + ": initialisation failed";
  }
  return loaded;
}

const TLoaded& Loaded() {
  static const TLoaded loaded = [] {
    TLoaded l = Load();
    // Without it no request can go out: the reason goes to the log once.
    if (!l.ok) TTolvaLog::Write(TLogLevel::Error, "libcurl", l.error);
    return l;
  }();
  return loaded;
}
}  // namespace

const TCurlApi* CurlApi() { return Loaded().ok ? &Loaded().api : nullptr; }

std::string CurlLoadError() { return Loaded().error; }

TCurlPreload::TCurlPreload()
    : thread_([] {
        Loaded();
        // Every request's body starts with random bytes: OpenSSL's generator
        // is set up and seeded here, not on the way of the first request.
        unsigned char byte = 0;
        RAND_bytes(&byte, 1);
      }) {}

TCurlPreload::~TCurlPreload() {
  if (thread_.joinable()) thread_.join();
}
