// The desktop program's local web server.
#include "shell/desktop_web_server.h"

#include "core/data_module.h"
#include "foundation/log.h"
#include "reporting/report_services.h"
#include "store/service_client.h"
#include "webapi/desktop_web_host.h"
#include "webapi/http_server.h"
#include "webapi/report_document_maker.h"

TDesktopWebServer::TDesktopWebServer(TDataModul& dm) : dm_(dm) {
  SetLocalWebServer(this);
  // A logout frees the store while the program runs on: the listener, which
  // reads it on its own threads, stops first.
  dm_.SetBeforeStoreGoes([this] { Stop(); });
}

TDesktopWebServer::~TDesktopWebServer() {
  dm_.SetBeforeStoreGoes({});
  if (LocalWebServer() == this) SetLocalWebServer(nullptr);
  server_.reset();
}

bool TDesktopWebServer::Start() {
  if (server_ && server_->Running()) return true;
  if (!dm_.StoreOpen()) return false;
  // Settings may have changed since the last start: a fresh listener takes them.
  server_.reset();
  TWebHost host = MakeDataModuleWebHost(dm_);
  if (TServiceClient* client = dm_.Client().ServiceClient())
    host.makeDocument = MakeReportDocumentMaker([client] { return reporting::MakeReportServices(*client, nullptr); },
                                                MakeRegisterDocumentBuilders(*client));
  server_ = std::make_unique<TTolvaHttpServer>(std::move(host), DataModuleWebOptions(dm_, port_));
  const bool started = server_->Start();
  TTolvaLog::Write(started ? TLogLevel::Info : TLogLevel::Error, "WebServer",
                   (started ? "listening on " : "cannot start on port ") + server_->Port());
  return started;
}

void TDesktopWebServer::Stop() {
  if (server_) server_->Stop();
}

bool TDesktopWebServer::Running() const { return server_ && server_->Running(); }

std::string TDesktopWebServer::BaseURL() const {
  if (server_) return server_->GetBaseURL();
  TTolvaHttpServer probe({}, DataModuleWebOptions(dm_, port_));
  return probe.GetBaseURL();
}
