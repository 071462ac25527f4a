// The store's service client against the stand-in service on a loopback
// port: a store with the language and producer tables, the client with its
// update thread reporting to a message window, and a second client that
// writes through the protocol.
#pragma once

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <atomic>

#include "client/curl_transport.h"
#include "client/service_exchange.h"
#include "foundation/thread_progress.h"
#include "foundation/update_message.h"
#include "http_server.h"
#include "service_fixture.h"
#include "store/account_routines.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/service_client.h"
#include "support/core_application.h"

namespace service_client_test {

namespace json = boost::json;

// Messages that reached the main window.
struct Inbox {
  std::vector<TWindowMessage> messages;
  TMessageWindow window{[this](TWindowMessage& m) { messages.push_back(m); }};
  // The row announcements of a table, in order, and forgets them.
  std::vector<TUpdateRecord> TakeRows(int loadData) {
    std::vector<TUpdateRecord> rows;
    for (auto& m : messages)
      if (m.message == WM_ROW_UPDATE && m.wParam == loadData) {
        TUpdateRecord r;
        ReadUpdateMessage(m, r);
        rows.push_back(r);
      }
    messages.clear();
    return rows;
  }
};

// Answers uploads with 409 (without sending them) while conflicts is above 0.
class Scripted409 final : public IHttpTransport {
 public:
  Scripted409(std::unique_ptr<IHttpTransport> inner, std::atomic<int>& conflicts)
      : inner_(std::move(inner)), conflicts_(conflicts) {}
  TTransportResult Send(const THttpRequest& request, const TReceiveProgress& progress) override {
    if (request.url.find("/api/upload/") != std::string::npos && conflicts_.fetch_sub(1) > 0) {
      TTransportResult r;
      r.reply.status = 409;
      r.reply.body = R"({"status":"Error","result":"","error":"scripted conflict"})";
      return r;
    }
    return inner_->Send(request, progress);
  }
  void Cancel() override { inner_->Cancel(); }

 private:
  std::unique_ptr<IHttpTransport> inner_;
  std::atomic<int>& conflicts_;
};

class ServiceClientEndToEnd : public ServiceFixture {
 protected:
  void SetUp() override {
    testing_support::CoreApplication();
    ServiceFixture::SetUp();
    server_ = std::make_unique<THttpServer>(*service_, THttpServerOptions{0, false, 8u << 20, 2});
    server_->Start();
    state_.CustomerCode = "demo";
    state_.SetLanguage("CZ");
    state_.Version = "0.1.0";
    state_.OSText = "Linux";
    tables_ = std::make_unique<TAllData>(state_);
    tables_->StoreOpened = true;
    for (LoadData ld : {ldLang, ldProducer}) ASSERT_EQ(tables_->AddTable(ld), ld);
    tables_->MarkPulledTables();
    // The real client, with uploads answered 409 while the test asks for it.
    TTransportFactory curl = CurlTransportFactory();
    client_ = std::make_unique<TServiceClient>(*tables_, TServiceConnection{server_->Url(), "", "", false},
                                               [this, curl]() -> std::unique_ptr<IHttpTransport> {
                                                 auto inner = curl();
                                                 if (!inner) return nullptr;
                                                 return std::make_unique<Scripted409>(std::move(inner), conflicts_);
                                               });
    ASSERT_TRUE(client_->StartUpdateThread(600, inbox_.window.Handle()));
  }
  void TearDown() override {
    client_.reset();
    tables_.reset();
    server_.reset();
    ServiceFixture::TearDown();
  }

  std::int64_t Rows(LoadData ld) { return tables_->GetObject(ld)->Count(); }

  // A second client of the same customer writing through the protocol.
  json::value Save(const json::object& row) {
    TServiceExchange x;
    x.serviceUrl = server_->Url();
    x.endpoint = static_cast<int>(TServiceEndpoint::Db);
    x.functionName = "updatedata";
    ConfigureEncodingForUrl(x);
    TEnvelopeFields f;
    f.function = "updatedata";
    f.user = "admin";
    f.lic = "demo";
    f.lang = "CZ";
    x.requestText = InsertPayload(BuildRequestEnvelope(f), json::serialize(row));
    x.tokenClaims = THTTPThread::ClaimsOf("demo");
    x.tokenPairs = {{"lic", "demo"}, {"user", "admin"}};
    RunExchange(x, CurlTransportFactory());
    EXPECT_EQ(x.state, TServiceResult::Ok) << x.lastError << x.result;
    return json::parse(x.result);
  }

  // Signs the user in and pulls the customer's schemas.
  void SignIn(const std::string& user, const std::string& password) {
    ASSERT_TRUE(LoginUser(*client_, nullptr, user, password));
    SwitchAccount(*client_);
    ASSERT_EQ(client_->UpdateThread()->State(), TServiceResult::Ok) << client_->UpdateThread()->LastError();
  }

  std::atomic<int> conflicts_{0};
  tState state_;
  std::unique_ptr<TAllData> tables_;
  std::unique_ptr<THttpServer> server_;
  Inbox inbox_;
  std::unique_ptr<TServiceClient> client_;
};

}  // namespace service_client_test
