// TTolvaHttpServer: one web server of the program. It listens on a TCP port
// (Boost.Beast over Asio: a few I/O threads and a pool of workers for what
// may take long, keep-alive, deflate for larger answers), sends "/api/" requests to its TTolvaRestServer, rewrites
// every other request to a page of the browser application and answers the
// maintenance page while that application is replaced. The application comes
// from the data service as "webapi.zip" and is unpacked into a private folder.
//
// Threads: Start, Stop and UpdateWebApp on the owner's thread (UpdateWebApp
// also on the housekeeping thread: at the start when an application is in
// place, then on its timer), never concurrently for one listener;
// Serve and OnRequest on the request threads, ServeKept on the I/O threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "webapi/host_names.h"
#include "webapi/rest_server.h"
#include "webapi/web_types.h"

class TTolvaHttpServer {
 public:
  TTolvaHttpServer(TWebHost host, TWebServerOptions options);
  ~TTolvaHttpServer();  // stops first
  TTolvaHttpServer(const TTolvaHttpServer&) = delete;
  TTolvaHttpServer& operator=(const TTolvaHttpServer&) = delete;

  // Listens (nothing more when it runs already); false when it cannot. A
  // browser application in place is served at once and refreshed on the
  // housekeeping thread (kept when that fails); without one it is fetched first.
  bool Start();
  void Stop();
  // Replaces the browser application when the data service has a newer
  // archive; raises ETolvaException when it cannot be fetched or is unsafe
  // (the application in place stays).
  void UpdateWebApp();

  // The hook before routing: 0 to go on to the web API (the URL of a page
  // request rewritten to "api/html/..."), else the status it answered.
  int OnRequest(TWebRequest& request, TWebResponse& response);
  // The checks of a request's method and header fields before routing: 0
  // to go on, else the status that refuses it (400: no Host or more than
  // one in HTTP/1.1, or a transfer coding other than chunked; 405: a method
  // other than GET, HEAD and OPTIONS; 421: a Host, or the authority of an
  // absolute-form target, that does not name this server). An absolute-form
  // target is made the path it names.
  int Screen(TWebRequest& request, unsigned version) const;
  // One request as the sockets get it answered: hook, web API, server name, deflate.
  TWebResponse Serve(TWebRequest request);
  // The same for a request that what is kept answers without the store or
  // the disk (kept JSON answers, copies of unchanged files), fit for the
  // sockets' own threads; false (answer untouched in effect) when the
  // request must go through Serve. A page request's URL is rewritten as
  // Serve would.
  bool ServeKept(TWebRequest& request, TWebResponse& response);

  // The first IPv4 address of the machine that is not 127.0.0.1 or 0.0.0.0; "localhost" when none.
  static std::string GetHostAddress();
  // "http://address:port/": the bound address when it is not every interface.
  std::string GetBaseURL() const;

  bool Running() const { return running_.load(); }
  bool Ready() const { return ready_.load(); }
  const std::string& Port() const { return options_.port; }
  void SetPort(const std::string& port) { options_.port = port; }
  // The port actually listened on (port "0" picks a free one); 0 when stopped.
  unsigned short BoundPort() const { return boundPort_.load(); }
  TTolvaRestServer* RestServer() const { return rest_.get(); }
  // Connections open now (owner's thread, while running).
  std::size_t Connections() const;
  const TWebServerOptions& Options() const { return options_; }
  // The Server header's value.
  const std::string& ServerName() const { return serverName_; }

 private:
  struct TListener;
  void RunHousekeeping(bool updateFirst);
  // Server name and deflate of an answer.
  void Finish(const TWebRequest& request, TWebResponse& response) const;

  TWebHost host_;
  TWebServerOptions options_;
  const std::string serverName_;
  std::unique_ptr<THostNames> hostNames_;
  std::unique_ptr<TTolvaRestServer> rest_;
  std::unique_ptr<TListener> http_;
  std::atomic<bool> ready_{false};
  std::atomic<bool> running_{false};
  std::atomic<unsigned short> boundPort_{0};
  std::mutex timerLock_;
  std::condition_variable timerWake_;
  bool timerStop_ = false;
  std::thread timer_;
};

// The maintenance page, as Windows-1250 bytes.
extern const char kMaintenancePage[];
// Interval of the housekeeping timer.
inline constexpr int kHousekeepingMs = 600000;
