// tolva-dataservice: the stand-in for the maker's data service.
//   tolva-dataservice [--port N] [--data DIR] [--https] [--reset] [--seed DIR]
//                     [--secrets FILE] [--max-body BYTES]
// The first line of stdout is the address it listens on.
#include <boost/json.hpp>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "client/protocol_settings.h"
#include "data_service.h"
#include "http_server.h"
#include "initial_data_files.h"
#include "seed_loader.h"

namespace fs = std::filesystem;

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }

int Usage(const std::string& error) {
  std::cerr << "tolva-dataservice: " << error << "\n"
            << "usage: tolva-dataservice [--port N] [--data DIR] [--https] [--reset] [--seed DIR]"
               " [--secrets FILE] [--max-body BYTES]\n";
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  std::uint16_t port = 0;
  fs::path data = "dataservice-data";
  fs::path seed = TOLVA_SEED_DIR;
  fs::path secrets;
  bool https = false, reset = false;
  std::size_t maxBody = 8u << 20;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    try {
      if (arg == "--port") port = static_cast<std::uint16_t>(std::stoul(value()));
      else if (arg == "--data") data = value();
      else if (arg == "--seed") seed = value();
      else if (arg == "--secrets") secrets = value();
      else if (arg == "--max-body") maxBody = std::stoul(value());
      else if (arg == "--https") https = true;
      else if (arg == "--reset") reset = true;
      else return Usage("unknown option " + arg);
    } catch (const std::exception&) {
      return Usage("bad value for " + arg);
    }
  }
  try {
    if (!secrets.empty()) {
      std::ifstream in(secrets);
      std::stringstream text;
      text << in.rdbuf();
      if (!in) return Usage("cannot read " + secrets.string());
      SetProtocolSecrets(ProtocolSecretsFromJson(boost::json::parse(text.str())));
    }
    if (reset) {
      fs::remove(DatabasePath(data));
      for (const char* folder : {"files", "uploads", "outbox"}) fs::remove_all(data / folder);
    }
    TDataService service({data});
    if (service.Database().IsEmpty()) {
      const auto report = LoadSeed(service.Database(), seed, service.FilesRoot());
      std::cerr << "seed loaded: " << report.schemas << " schemas, " << report.tables << " tables, "
                << report.rows << " rows, " << report.files << " files\n";
    }
    BuildInitialDataFiles(service.Database(), InitialDataFolder(service.FilesRoot()));
    THttpServer server(service, {port, https, maxBody, 4});
    server.Start();
    std::cout << "listening on " << server.Url() << std::endl;
    if (https) std::cout << "certificate " << server.CertificateFile() << std::endl;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.Stop();
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "tolva-dataservice: " << e.what() << "\n";
    return 1;
  }
}
