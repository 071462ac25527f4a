// Update pull benchmark. Figure (name: value):
//   pull_time_ratio  a first update pull of 100 000 product rows from the stand-in
//                    service on loopback into an empty store, against downloading
//                    the same answer bytes with libcurl plus MergeServiceRows of
//                    its rows (the merge is measured against its own baseline
//                    in bench_store)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <filesystem>


#include "client/body_codec.h"
#include "client/curl_transport.h"
#include "client/request_envelope.h"
#include "client/service_answer.h"
#include "client/table_answer.h"
#include "data_service.h"
#include "http_server.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/merge_rows.h"
#include "store/service_client.h"
#include "store/sqlite_store.h"
#include "support/bench_figures.h"
#include "support/bench_setup.h"
#include "support/product_answer.h"

namespace fs = std::filesystem;

namespace {
// The product rows as the stand-in service stores them.
std::vector<TServiceRow> ProductRows() {
  std::vector<TServiceRow> rows;
  rows.reserve(kBenchRows);
  for (auto& product : MakeProductRows(kBenchRows)) {
    TServiceRow row;
    row.id = product.id;
    row.data = std::move(product.data);
    row.indexChar = std::move(product.name);
    row.indexInt = product.indexInt;
    rows.push_back(std::move(row));
  }
  return rows;
}

// Time-outs that fit a loaded machine: the stand-in may need long for the
// first byte of a large answer when every core is busy, which says nothing
// about the pull, so neither side gives up before this.
constexpr int kBenchTransferTimeoutMs = 300000;

// The client's own transport with the benchmark's time-outs.
class TPatientTransport : public IHttpTransport {
 public:
  TPatientTransport() : inner_(MakeCurlTransport()) {}
  bool Made() const { return inner_ != nullptr; }
  TTransportResult Send(const THttpRequest& request, const TReceiveProgress& progress) override {
    THttpRequest patient = request;
    patient.connectTimeoutMs = std::max(patient.connectTimeoutMs, kBenchTransferTimeoutMs);
    patient.transferTimeoutMs = std::max(patient.transferTimeoutMs, kBenchTransferTimeoutMs);
    return inner_->Send(patient, progress);
  }
  void Cancel() override { inner_->Cancel(); }

 private:
  std::unique_ptr<IHttpTransport> inner_;
};

std::unique_ptr<IHttpTransport> PatientTransport() {
  auto transport = std::make_unique<TPatientTransport>();
  if (!transport->Made()) return nullptr;
  return transport;
}

struct Store {
  tState state;
  TAllData tables{state};
  Store() {
    state.CustomerCode = "demo";
    state.SetLanguage("CZ");
    tables.StoreOpened = true;
    tables.AddTable(ldProducer);
    tables.MarkPulledTables();
  }
};
}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("tolva-bench-pull-" + std::to_string(getpid()));
  fs::remove_all(dir);
  TDataService service(TServiceConfig{dir});
  service.Database().AddSchema("tolva");
  service.Database().ImportRows("tolva", "producer", ProductRows());
  THttpServer server(service, THttpServerOptions{0, false, 64u << 20, 2});
  server.Start();

  // The request the pull sends, for the baseline's own download.
  Store probe;
  TServiceClient probeClient(probe.tables, {server.Url(), "", "", false});
  const std::string request = probeClient.BuildUpdateRequest("CZ", 0);
  TServiceExchange shape;
  shape.serviceUrl = server.Url();
  ConfigureEncodingForUrl(shape);

  std::size_t answerBytes = 0;
  bool failed = false;
  // Baseline: the answer bytes over libcurl, then the merge of its rows.
  const auto baseline = [&]() -> double {
    if (failed) return 1;
    THttpRequest http;
    http.url = ExchangeUrl(server.Url(), 0);
    http.body = EncodeBody(shape.encoding, request);
    http.headers = {"Content-Type: application/json; charset=UTF-8",
                    "Content-Encoding: " + std::string(BodyEncodingName(shape.encoding)),
                    "Accept-Encoding: " + std::string(BodyEncodingName(shape.encoding))};
    http.connectTimeoutMs = http.transferTimeoutMs = kBenchTransferTimeoutMs;
    TTransportResult reply;
    const double download = Seconds([&] { reply = MakeCurlTransport()->Send(http, {}); });
    if (reply.failure != TTransportFailure::None || reply.reply.status != 200) {
      std::fprintf(stderr, "download failed: status %d, %s\n", reply.reply.status, reply.errorText.c_str());
      failed = true;
      return 1;
    }
    answerBytes = reply.reply.body.size();
    const std::string answer = DecodeBody(shape.encoding, reply.reply.body);
    const auto parsed = ParseServiceAnswer(answer, {"bench", 200, {}, false});
    const auto parts = SplitTableAnswer(parsed.result);
    Store plain;
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    const double merge = Seconds([&] {
      MergeServiceRows(*plain.state.Server, ldProducer, parts.at(0).rows, stamp, actions, TMergeMode::Insert);
    });
    std::printf("# baseline: download %.3f s, merge %.3f s\n", download, merge);
    return download + merge;
  };
  // The pull: a fresh store, one forced pull.
  const auto pull = [&]() -> double {
    if (failed) return 1;
    Store pulled;
    TServiceClient client(pulled.tables, {server.Url(), "", "", false}, PatientTransport);
    client.SetPumpMessages(false);
    client.StartUpdateThread(3600);
    TServiceResult state = TServiceResult::Error;
    const double took = Seconds([&] { state = client.UpdateThread()->ForceUpdate(true, kBenchTransferTimeoutMs * 2); });
    if (state != TServiceResult::Ok || pulled.tables.GetObject(ldProducer)->Count() != static_cast<std::int64_t>(kBenchRows)) {
      std::fprintf(stderr, "pull failed: %s\n", client.UpdateThread()->LastError().c_str());
      failed = true;
      return 1;
    }
    std::printf("# pull %.3f s\n", took);
    return took;
  };
  // The stand-in's time to its first byte swings with the machine's load and
  // weighs on both sides: more pairs than usual keep the median steady.
  const TFigureRuns ratio = AlternateRatios(pull, baseline, 9);
  std::printf("# answer: %zu rows, %.1f MB on the wire\n", kBenchRows, static_cast<double>(answerBytes) / 1048576.0);
  if (!failed) PrintFigure("pull_time_ratio", ratio);
  server.Stop();
  fs::remove_all(dir);
  return failed ? 1 : 0;
}
