// The data module's service client over single exchanges.
#include "core/exchange_client.h"

#include <boost/json.hpp>
#include <filesystem>

#include "client/body_codec.h"
#include "client/multipart_form.h"
#include "client/service_endpoint.h"
#include "client/service_exchange.h"
#include "client/request_envelope.h"
#include "core/private_file.h"
#include "foundation/files_folders.h"
#include "foundation/log.h"
#include "foundation/safe_path.h"
#include "platform/known_folders.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/file_data.h"
#include "store/table_catalogue.h"

namespace json = boost::json;

namespace {

// Downloaded initial data files and templates are far below this.
constexpr std::size_t kMaxDownload = 512u << 20;

}  // namespace

// Performs the connection test and the template download, each as one complete request and answer.
// Exchange::Make builds the request from the registry's state at the time of the call, RunExchange
// sends it, and the outcome sets connected_. TemplateFile looks in the local template folder first
// and stores what it downloads there, so a file already present is returned without asking the
// service. Login and the periodic pull are answered with a logged warning.
TExchangeClient::TExchangeClient(TAllData& registry, TTransportFactory transports)
    : registry_(registry), transports_(std::move(transports)) {}

TExchangeClient::~TExchangeClient() = default;

// The result tells whether the factory supplied a transport, not that a thread is running; the
// interval is ignored.
bool TExchangeClient::CreateUpdateThread(int) {
  // The exchange needs only an HTTP client; the periodic pull is not part of it.
  auto transport = transports_ ? transports_() : nullptr;
  TTolvaLog::Write(TLogLevel::Warning, "TExchangeClient", "No periodic update pull in this build");
  return transport != nullptr;
}

// Only the user name reaches the log; the password parameter has no name and is not used.
bool TExchangeClient::LoginUser(const std::string& user, const std::string&) {
  TTolvaLog::Write(TLogLevel::Warning, "TExchangeClient", "No login in this build for " + user);
  return false;
}

// Declared in the header by name only, so that users of the class need not include the exchange
// types.
struct TExchangeClient::Exchange {
  static TServiceExchange Make(const TAllData& registry, TServiceEndpoint endpoint, const std::string& function,
                               const std::string& payload, int timeoutMs) {
    const tState& state = registry.State();
    TServiceExchange x;
    x.className = "TDataModul";
    x.serviceUrl = SettingsText(state.Settings, "url");
    x.endpoint = static_cast<int>(endpoint);
    x.functionName = function;
    x.timeoutMs = timeoutMs;
    x.verbose = state.Verbose;
    // Gets nothing but the exchange, so serviceUrl has to be filled in before this call.
    ConfigureEncodingForUrl(x);
    // Host and port are joined, "gate" and "3128" giving "gate:3128". With an invalid proxy the
    // field keeps its default.
    if (state.Proxy.Valid) x.proxy = state.Proxy.ProxyURL + ":" + state.Proxy.Port;
    x.requestText = InsertPayload(registry.BuildRequest(function, {}, 1), payload);
    return x;
  }
};

bool TExchangeClient::TestConnection() {
  TServiceExchange x = Exchange::Make(registry_, TServiceEndpoint::Test, "test", "test", kConnectionTestTimeoutMs);
  x.connectionTest = true;
  RunExchange(x, transports_);
  // Being connected and succeeding differ: a service that answers with an error sets connected_ to
  // true, yet the test returns false.
  connected_ = x.state != TServiceResult::NoConnection;
  return x.state == TServiceResult::Ok;
}

std::string TExchangeClient::TemplateFile(const std::string& name, const std::string& language,
                                          const std::string& account) {
  const tState& state = registry_.State();
  // The same cleaned name is used for the local path and in the request, so a stored file is found
  // again by the next call.
  const std::string file = SafePathComponent(AddFileSuffix(name, language));
  std::string folder = state.DataPath + "template/";
  // Templates of the main schema lie directly in the template folder, those of another account in
  // a subfolder of its own.
  if (account != kMainSchema) folder += SafePathComponent(account) + "/";
  const std::string path = folder + file;
  std::error_code ec;
  // A hit leaves connected_ unchanged, as the service was not contacted.
  if (std::filesystem::exists(path, ec)) return path;

  json::object request{{"typ", "template"}, {"file", file}, {"lic", account}, {"id", 0}};
  TServiceExchange x =
      Exchange::Make(registry_, TServiceEndpoint::Download, "downloadfile", json::serialize(request), kExchangeTimeoutMs);
  // The answer is a multipart body that is taken apart below, so it has to arrive undecoded.
  x.rawAnswer = true;
  x.maxAnswerBytes = kMaxDownload;
  RunExchange(x, transports_);
  connected_ = x.state != TServiceResult::NoConnection;
  if (x.state != TServiceResult::Ok) return {};
  // The first section marked "deflate" decides the result, whether it can be stored or not; other
  // sections are skipped.
  for (const auto& section : DecodeMultipart(ResponseHeaderValue(x.responseHeaders, "Content-Type"), x.result)) {
    if (section.contentType != "deflate") continue;
    try {
      // The limit applies a second time, now to the unpacked size, because a small answer can
      // expand far beyond maxAnswerBytes. 512u << 20 is 536870912 bytes.
      const std::string content = DecodeBody(TBodyEncoding::Gzip, section.content, kMaxDownload);
      if (!EnsurePrivateFolder(folder) || !WritePrivateFile(path, content)) return {};
      return path;
    } catch (const std::exception& e) {
      TTolvaLog::Write(TLogLevel::Error, "TDataModul.TemplateFile", file + ": " + e.what());
      return {};
    }
  }
  TTolvaLog::Write(TLogLevel::Warning, "TDataModul.TemplateFile", file + " not available");
  return {};
}
