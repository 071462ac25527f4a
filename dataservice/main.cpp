// tolva-dataservice: the stand-in for the maker's data service.
//   tolva-dataservice [--port N] [--data DIR] [--https] [--reset] [--seed DIR]
//                     [--secrets FILE] [--max-body BYTES] [--max-connections N]
//                     [--upload-quota BYTES] [--mail-quota BYTES] [--webapp FILE]
// --webapp names the browser application archive shipped as "webapi.zip"
// (default: the one this build packed).
// The first line of stdout is the address it listens on.
#include <boost/json.hpp>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "client/protocol_settings.h"
#include "data_service.h"
#include "http_server.h"
#include "initial_data_files.h"
#include "seed_loader.h"
#include "web_app_archive.h"

namespace fs = std::filesystem;

namespace {
// A signal handler may only touch an object like this one: the type makes the write whole, and
// volatile makes the loop in main read it afresh each time.
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }

// Returns 2 for main to pass on, which tells a wrong command line from a failure at work, where
// main returns 1.
int Usage(const std::string& error) {
  std::cerr << "tolva-dataservice: " << error << "\n"
            << "usage: tolva-dataservice [--port N] [--data DIR] [--https] [--reset] [--seed DIR]"
               " [--secrets FILE] [--max-body BYTES] [--max-connections N]"
               " [--upload-quota BYTES] [--mail-quota BYTES] [--webapp FILE]\n";
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  fs::path data = "dataservice-data";
  fs::path seed = TOLVA_SEED_DIR;
  fs::path secrets;
#ifdef TOLVA_WEBAPP_ZIP
  fs::path webapp = TOLVA_WEBAPP_ZIP;
#else
  fs::path webapp;
#endif
  bool webappGiven = false;
  bool reset = false;
  THttpServerOptions http;
  TServiceConfig config;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument and moves i past it, so the loop does not read a value as an option.
    // After the last argument it gives an empty text: the number options then throw and end in
    // "bad value", while the path options take the empty path.
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    try {
      if (arg == "--port") http.port = static_cast<std::uint16_t>(std::stoul(value()));
      else if (arg == "--data") data = value();
      else if (arg == "--seed") seed = value();
      else if (arg == "--secrets") secrets = value();
      else if (arg == "--max-body") http.maxBody = std::stoul(value());
      else if (arg == "--max-connections") http.maxConnections = std::stoi(value());
      else if (arg == "--upload-quota") config.uploadQuota = std::stoull(value());
      else if (arg == "--mail-quota") config.mailQuota = std::stoull(value());
      else if (arg == "--webapp") webapp = value(), webappGiven = true;
      else if (arg == "--https") http.https = true;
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
      // A file that could not be opened shows in the state of the stream. The check comes before
      // parsing, so the user reads about the file and not about broken JSON.
      if (!in) return Usage("cannot read " + secrets.string());
      SetProtocolSecrets(ProtocolSecretsFromJson(boost::json::parse(text.str())));
    }
    // Has to happen before TDataService is created on the same folder. The -wal and -shm files are
    // SQLite's companions of the database and must go with it, or an old log would lie beside a
    // new database. Removing what does not exist is no error, so --reset also works on a first
    // start.
    if (reset) {
      for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(DatabasePath(data).string() + suffix);
      for (const char* folder : {"files", "uploads", "outbox"}) fs::remove_all(data / folder);
    }
    config.dataDir = data;
    auto service = std::make_unique<TDataService>(config);
    // The seed is read only into an empty database, so --seed changes nothing for a folder that
    // already has data, unless --reset is given too.
    if (service->Database().IsEmpty()) {
      try {
        const auto report = LoadSeed(service->Database(), seed, service->FilesRoot());
        std::cerr << "seed loaded: " << report.schemas << " schemas, " << report.tables
                  << " tables, " << report.rows << " rows, " << report.files << " files\n";
      } catch (const std::exception& e) {
        // A half-loaded database would be taken for a whole one at the next start.
        service.reset();
        // The service was destroyed just before, so its database object is gone when the files are
        // removed. The next start then finds no database and loads the seed again.
        for (const char* suffix : {"", "-wal", "-shm"})
          fs::remove(DatabasePath(data).string() + suffix);
        std::cerr << "tolva-dataservice: broken seed: " << e.what() << "\n";
        return 1;
      }
    }
    // Runs at every start, and after the seed because it works from the database contents.
    BuildInitialDataFiles(service->Database(), InitialDataFolder(service->FilesRoot()));
    // A path given with --webapp goes on without the test for existence. The built-in default is
    // tested, and when it is absent the service starts without the archive and says so.
    if (webappGiven || (!webapp.empty() && fs::exists(webapp)))
      InstallWebAppArchive(service->Database(), webapp, InitialDataFolder(service->FilesRoot()));
    else
      std::cerr << "tolva-dataservice: no browser application archive; \"webapi.zip\" is not offered\n";
    http.threads = 4;
    // The server refers to the service. Declared later, it is destroyed first, so the service
    // outlives it on every way out of this block.
    THttpServer server(*service, http);
    server.Start();
    // This must stay the first output on stdout, which is why the messages before it go to stderr.
    // std::endl flushes, so a program waiting on a pipe gets the address at once.
    std::cout << "listening on " << server.Url() << std::endl;
    if (http.https) std::cout << "certificate " << server.CertificateFile() << std::endl;
    // The handler only sets the flag. The loop looks at it every 100 ms, so stopping the server
    // begins up to that much after the signal.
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
