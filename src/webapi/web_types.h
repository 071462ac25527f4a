// The web API's request and answer as the listener hands them to the server,
// and the options of one server: what it binds to, whom it lets in, where
// its folders are and how it reaches the running program. Plain values, so
// the server can be driven without sockets.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/load_data.h"
#include "store/service_files.h"

class TAllData;
class TServiceClient;

// One request; header names are kept in lower case.
struct TWebRequest {
  std::string method = "GET";
  std::string url;  // target as received, with its query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string remote;
  // The value of a header; empty when absent.
  std::string Header(std::string_view lowerName) const;
};

// The status line and header fields of an answer as sent, with what they
// were made of.
struct TWireHeader {
  int status = 0;
  unsigned version = 0;
  bool keepAlive = false;
  std::vector<std::pair<std::string, std::string>> fields;
  std::string bytes;
};

// A body that answers share: kept once, sent to many without a copy. Its
// deflated form is made once, by the first answer that needs it.
class TSharedBody {
 public:
  explicit TSharedBody(std::string text) : text_(std::move(text)) {}
  const std::string& Text() const { return text_; }
  // The deflated bytes (made by pack on first use); nullptr when pack fails.
  using TPack = bool (*)(const std::string& in, std::string& out);
  std::shared_ptr<const TSharedBody> Deflated(TPack pack) const;
  // A sealed memory file holding the text (made on first use), for sending
  // with sendfile; -1 when none can be made.
  int FileDescriptor() const;
  // The header last sent with this body: pollers that ask alike get the
  // same bytes without building them again. Any thread.
  std::shared_ptr<const TWireHeader> WireHeader() const { return wire_.load(std::memory_order_acquire); }
  void SetWireHeader(std::shared_ptr<const TWireHeader> header) const {
    wire_.store(std::move(header), std::memory_order_release);
  }

 private:
  // Closes the memory file with the body.
  struct TFd {
    int fd = -1;
    TFd() = default;
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    ~TFd();
  };
  const std::string text_;
  mutable std::once_flag fileOnce_;
  mutable TFd file_;
  mutable std::mutex packLock_;
  mutable bool packed_ = false;  // under packLock_
  mutable std::shared_ptr<const TSharedBody> deflated_;
  mutable std::atomic<std::shared_ptr<const TWireHeader>> wire_;
};

// One answer. status 0 means no answer was set. The body is either owned
// (body) or shared (shared, with body empty): read it through Body().
struct TWebResponse {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::shared_ptr<const TSharedBody> shared;
  std::string_view Body() const { return shared ? std::string_view(shared->Text()) : std::string_view(body); }
  void SetHeader(const std::string& name, const std::string& value);
  std::string Header(std::string_view name) const;  // case-insensitive
};

// The safety card or ADR form of a product as PDF, made by the report builders.
enum class TWebDocumentKind { SafetyCard, ADRForm };
struct TWebDocumentRequest {
  TWebDocumentKind kind = TWebDocumentKind::SafetyCard;
  std::int64_t fileId = 0;     // the register file (its ldFiles row)
  LoadData table = ldNone;     // the register file's item table
  std::int64_t productId = 0;  // row of that table
  std::string language;        // data language
  std::string title;           // document title
  std::string pdfPath;         // where the PDF goes
};
enum class TWebDocumentResult { Made, NoData, Unavailable };
// Writes the PDF to request.pdfPath. NoData: nothing to build from (404);
// Unavailable: this build cannot make the document (503). Request threads.
using TWebDocumentMaker = std::function<TWebDocumentResult(const TWebDocumentRequest&)>;

// Per-server settings by code (11 EnClass, 22 WebColumns, 66 WebCompany, 67 WebFile).
using TSettingCallback = std::function<std::string(int code)>;

// What a server reaches of the running program. Every function may be empty
// (then the feature answers as if the data were missing). Request threads
// call them concurrently.
struct TWebHost {
  TAllData* registry = nullptr;
  TServiceClient* client = nullptr;
  // The periodic update pull.
  std::function<bool()> pullActive;
  std::function<void(bool)> setPullActive;
  std::function<void()> forcePull;
  // Opens a register file that is not open; the item table, or ldNone.
  std::function<LoadData(std::int64_t fileId)> openFile;
  // A file of the service's file cache in folder (fetched when missing); empty when none.
  std::function<std::string(TServiceFileKind, const TServiceFileRef&, const std::string& folder)> cachedFile;
  // The local copy of a template in a language from an account; empty when none.
  std::function<std::string(const std::string& name, const std::string& language, const std::string& account)>
      templateFile;
  // Whether the template table lists that hash for the archive.
  std::function<bool(const std::string& hash)> webAppCurrent;
  // The logged-in account may see product add-ons.
  std::function<bool()> addonsAllowed;
  TWebDocumentMaker makeDocument;
  // Clocks: Unix seconds and a millisecond tick; empty: the system's.
  std::function<std::int64_t()> unixNow;
  std::function<std::uint32_t()> tickMs;
};

struct TWebServerOptions {
  std::string bindAddress = "127.0.0.1";
  std::string port = "8080";
  std::string serverID;  // prefix of generated document names
  // Not empty: API requests must carry it (header "X-Access-Key" or query "key").
  std::string accessKey;
  // Origins that get the cross-origin headers; none: same-origin only.
  std::vector<std::string> corsOrigins;
  // Names the server is reached by besides this machine's names and
  // addresses and "localhost"; a request for any other Host gets 421.
  std::vector<std::string> serverNames;
  std::string tempFolder;   // the data folder, with a trailing "/": holds "webapi/"
  std::string cacheFolder;  // holds "webcache/"
  std::string version;      // after "Tolva local server "
  std::string language = "CZ";
  std::string customerCode;
  std::string supportEmail = "support@tolva.example";
  std::string supportTel;
  TSettingCallback settings;
  int workers = 32;
  int readTimeoutSeconds = 30;   // a request must arrive whole within this
  int idleTimeoutSeconds = 120;  // a kept-alive connection without a request closes
  // Caps of open connections, in all and per peer address; 0: from the
  // descriptor limit (a lower one given wins).
  int maxConnections = 0;
  int maxConnectionsPerAddress = 0;
};

// Protocol limits of a request.
inline constexpr std::size_t kWebHeaderLimit = 8 * 1024;
inline constexpr std::size_t kWebBodyLimit = 64 * 1024;
// Answers of at least this size are deflated when the client accepts it.
inline constexpr std::size_t kWebDeflateMin = 1024;
