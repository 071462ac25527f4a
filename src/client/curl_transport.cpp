// libcurl transport. Curl's errors are sorted into the exchange's cases:
// a broken or malformed answer is retried, a refused connection or unknown
// host means unreachable, everything else is a plain failure.
#include "client/curl_transport.h"

#include "client/curl_library.h"
#include "platform/large_text.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {
// The most room taken ahead from an announced Content-Length: a header that
// announces more than comes costs no more than this, a longer answer grows on.
constexpr std::size_t kMaxReservedAnswerBytes = std::size_t{64} << 20;

struct SlistFree {
  void operator()(curl_slist* l) const { CurlApi()->slist_free_all(l); }
};

TTransportFailure Classify(CURLcode code) {
  switch (code) {
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_PARTIAL_FILE:
      return TTransportFailure::Retry;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return TTransportFailure::Unreachable;
    default:
      return TTransportFailure::Other;
  }
}

class CurlTransport final : public IHttpTransport {
 public:
  CurlTransport(const TCurlApi& api, CURL* handle) : api_(api), curl_(handle) {}
  ~CurlTransport() override { api_.easy_cleanup(curl_); }

  TTransportResult Send(const THttpRequest& request, const TReceiveProgress& progress) override {
    cancelled_ = false;
    progress_ = &progress;
    TTransportResult result;
    char error[CURL_ERROR_SIZE] = {};
    std::unique_ptr<curl_slist, SlistFree> headers;
    for (const auto& h : request.headers) {
      curl_slist* next = api_.slist_append(headers.get(), h.c_str());
      if (!next) return Fail(result, TTransportFailure::Other, "curl: out of memory");
      headers.release();
      headers.reset(next);
    }
    // curl adds "Expect: 100-continue" to large bodies; the service answers at once instead.
    headers.reset(api_.slist_append(headers.release(), "Expect:"));
    api_.easy_reset(curl_);
    api_.easy_setopt(curl_, CURLOPT_URL, request.url.c_str());
    if (request.get) {
      api_.easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
      api_.easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 1L);
      api_.easy_setopt(curl_, CURLOPT_MAXREDIRS, 5L);
      api_.easy_setopt(curl_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    } else {
      api_.easy_setopt(curl_, CURLOPT_POST, 1L);
      api_.easy_setopt(curl_, CURLOPT_POSTFIELDS, request.body.data());
      api_.easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    api_.easy_setopt(curl_, CURLOPT_HTTPHEADER, headers.get());
    api_.easy_setopt(curl_, CURLOPT_ERRORBUFFER, error);
    api_.easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    api_.easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
    // Send and receive time-outs: a transfer that stalls that long is given up.
    api_.easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    api_.easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(std::max(1, (request.transferTimeoutMs + 999) / 1000)));
    api_.easy_setopt(curl_, CURLOPT_FORBID_REUSE, request.keepAlive ? 0L : 1L);
    api_.easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    if (!request.proxy.empty()) api_.easy_setopt(curl_, CURLOPT_PROXY, request.proxy.c_str());
    else api_.easy_setopt(curl_, CURLOPT_PROXY, "");
    if (!request.caFile.empty()) api_.easy_setopt(curl_, CURLOPT_CAINFO, request.caFile.c_str());
    body_ = {&result.reply.body, request.maxAnswerBytes, false, &api_, curl_, false};
    api_.easy_setopt(curl_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxAnswerBytes));
    api_.easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &CurlTransport::OnBody);
    api_.easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
    api_.easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &CurlTransport::OnHeader);
    api_.easy_setopt(curl_, CURLOPT_HEADERDATA, &result.reply.headers);
    api_.easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    api_.easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &CurlTransport::OnProgress);
    api_.easy_setopt(curl_, CURLOPT_XFERINFODATA, this);

    const CURLcode code = api_.easy_perform(curl_);
    long status = 0;
    api_.easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    result.reply.status = static_cast<int>(status);
    progress_ = nullptr;
    if (code == CURLE_OK) return result;
    if (code == CURLE_FILESIZE_EXCEEDED || body_.exceeded)
      return Fail(result, TTransportFailure::TooLarge,
                  "the answer is larger than " + std::to_string(request.maxAnswerBytes) + " bytes");
    std::string text = "curl " + std::to_string(static_cast<int>(code)) + ": " +
                       (error[0] ? error : api_.easy_strerror(code));
    return Fail(result, cancelled_ ? TTransportFailure::Other : Classify(code), text);
  }

  void Cancel() override { cancelled_ = true; }

 private:
  static TTransportResult& Fail(TTransportResult& r, TTransportFailure f, std::string text) {
    r.failure = f;
    r.errorText = std::move(text);
    return r;
  }

  // The body so far and its bound.
  struct BoundedBody {
    std::string* text = nullptr;
    std::size_t limit = 0;
    bool exceeded = false;
    const TCurlApi* api = nullptr;
    CURL* curl = nullptr;
    bool sized = false;  // room taken for the announced length
  };

  // Room for the whole answer at its first bytes, instead of growing a large
  // answer step by step, each step a copy into fresh pages.
  static void ReserveAnnounced(BoundedBody& body) {
    body.sized = true;
    curl_off_t announced = -1;
    if (body.api->easy_getinfo(body.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK ||
        announced <= 0)
      return;
    const auto room = std::min({static_cast<std::size_t>(announced), body.limit, kMaxReservedAnswerBytes});
    ReserveLargeText(*body.text, room);
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* target) {
    auto& body = *static_cast<BoundedBody*>(target);
    const std::size_t n = size * count;
    if (!body.sized) ReserveAnnounced(body);
    if (n > body.limit - std::min(body.limit, body.text->size())) {
      body.exceeded = true;
      return 0;  // curl stops the transfer
    }
    body.text->append(data, n);
    return n;
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* target) {
    auto& headers = *static_cast<std::string*>(target);
    const std::string_view line(data, size * count);
    // A new status line (after a redirect or 100-continue) starts the headers again.
    if (line.rfind("HTTP/", 0) == 0) headers.clear();
    headers.append(line);
    return size * count;
  }

  static int OnProgress(void* self, curl_off_t downTotal, curl_off_t downNow, curl_off_t, curl_off_t) {
    auto* t = static_cast<CurlTransport*>(self);
    if (t->cancelled_) return 1;
    if (t->progress_ && *t->progress_ && downNow > 0) (*t->progress_)(downNow, downTotal);
    return 0;
  }

  const TCurlApi& api_;
  CURL* curl_;
  BoundedBody body_;
  std::atomic<bool> cancelled_{false};
  const TReceiveProgress* progress_ = nullptr;
};
}  // namespace

std::unique_ptr<IHttpTransport> MakeCurlTransport() {
  const TCurlApi* api = CurlApi();
  if (!api) return nullptr;
  CURL* handle = api->easy_init();
  if (!handle) return nullptr;
  return std::make_unique<CurlTransport>(*api, handle);
}

TTransportFactory CurlTransportFactory() { return [] { return MakeCurlTransport(); }; }
