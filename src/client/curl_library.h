// libcurl, opened at first use rather than at process start. With the TLS,
// Kerberos, LDAP and SSH libraries it pulls in, loading it costs a good part
// of the desktop's start; the desktop opens it on a thread of its own while
// the window is built (TCurlPreload).
#pragma once

#include <curl/curl.h>

#include <string>
#include <thread>

struct TCurlApi {
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL*);
  void (*easy_reset)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
};

// The library's functions, initialised once; nullptr when it cannot be
// opened (CurlLoadError says why). Safe from any thread.
const TCurlApi* CurlApi();
std::string CurlLoadError();

// Opens the library on a thread of its own; the object waits for it when it goes.
class TCurlPreload {
 public:
  TCurlPreload();
  ~TCurlPreload();
  TCurlPreload(const TCurlPreload&) = delete;
  TCurlPreload& operator=(const TCurlPreload&) = delete;

 private:
  std::thread thread_;
};
