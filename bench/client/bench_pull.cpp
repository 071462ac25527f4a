// Update pull benchmark. Figure (name: value):
//   pull_time_ratio  a first update pull of 100 000 product rows from the stand-in
//                    service on loopback into an empty store, against downloading
//                    the same answer bytes with libcurl plus MergeServiceRows of
//                    its rows (the merge is measured against its own baseline
//                    in bench_store)
#include <unistd.h>

#include <cstdio>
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

  double baseline = 1e9, pull = 1e9;
  std::size_t answerBytes = 0;
  for (int round = 0; round <= kBenchRepeats; ++round) {
    // Baseline: the answer bytes over libcurl, then the merge of its rows.
    THttpRequest http;
    http.url = ExchangeUrl(server.Url(), 0);
    http.body = EncodeBody(shape.encoding, request);
    http.headers = {"Content-Type: application/json; charset=UTF-8",
                    "Content-Encoding: " + std::string(BodyEncodingName(shape.encoding)),
                    "Accept-Encoding: " + std::string(BodyEncodingName(shape.encoding))};
    TTransportResult reply;
    const double download = Seconds([&] { reply = MakeCurlTransport()->Send(http, {}); });
    if (reply.failure != TTransportFailure::None || reply.reply.status != 200) {
      std::fprintf(stderr, "download failed: status %d, %s\n", reply.reply.status, reply.errorText.c_str());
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
      MergeServiceRows(*plain.state.Server, ldProducer, parts.at(0).rows, stamp, actions, false);
    });

    // The pull: a fresh store, one forced pull.
    Store pulled;
    TServiceClient client(pulled.tables, {server.Url(), "", "", false});
    client.SetPumpMessages(false);
    client.StartUpdateThread(3600);
    TServiceResult state = TServiceResult::Error;
    const double took = Seconds([&] { state = client.UpdateThread()->ForceUpdate(true, 600000); });
    if (state != TServiceResult::Ok || pulled.tables.GetObject(ldProducer)->Count() != static_cast<std::int64_t>(kBenchRows)) {
      std::fprintf(stderr, "pull failed: %s\n", client.UpdateThread()->LastError().c_str());
      return 1;
    }
    if (round == 0) continue;  // warm-up
    baseline = std::min(baseline, download + merge);
    pull = std::min(pull, took);
    std::printf("# round %d: download %.3f s, merge %.3f s, pull %.3f s\n", round, download, merge, took);
  }
  std::printf("# answer: %zu rows, %.1f MB on the wire\n", kBenchRows, static_cast<double>(answerBytes) / 1048576.0);
  std::printf("pull_time_ratio: %.3f\n", pull / baseline);
  server.Stop();
  fs::remove_all(dir);
  return 0;
}
