// dataservice-load: keeps N keep-alive connections busy against a running
// tolva-dataservice for a while and prints requests per second and each kind's
// answer times (p50, p99, slowest); with --pid it also samples the server's
// resident memory every few seconds. "mixed" gives the connections the three
// kinds in turn.
//   dataservice-load --port P [--connections N] [--seconds S]
//                    [--kind test|requestupdate|requestdata|mixed] [--pid PID]
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>


namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {
struct Load {
  std::string target, body;
};

// Bare envelopes: the function and its data are all the service needs for
// global data, so the tool stands alone (no token, no project libraries).
Load LoadOf(const std::string& kind) {
  if (kind == "test") return {"/api/test/", R"({"function":"test","data":[test]})"};
  if (kind == "requestdata")
    return {"/api/db/", R"({"function":"requestdata","lang":"CZ","data":[{"t":"translator","s":"tolva","where":"ID < 20"}]})"};
  return {"/api/db/", R"({"function":"requestupdate","lang":"CZ","data":[["tolva","languages",0,"tolva","translator",4102444800000]]})"};
}

const char* const kMixedKinds[] = {"requestdata", "requestupdate", "test"};

// Answer times of one kind, in milliseconds.
void PrintTimes(const std::string& kind, std::vector<double> ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  const auto at = [&](double share) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(share * ms.size()))]; };
  std::cout << std::fixed << std::setprecision(2) << kind << "_p50_ms: " << at(0.50) << "\n"
            << kind << "_p99_ms: " << at(0.99) << "\n"
            << kind << "_max_ms: " << ms.back() << "\n";
}

long RssKiB(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}
}  // namespace

int main(int argc, char** argv) {
  std::string port = "0", kind = "requestupdate";
  int connections = 1, seconds = 10, pid = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i], value = argv[i + 1];
    if (arg == "--port") port = value;
    else if (arg == "--connections") connections = std::stoi(value);
    else if (arg == "--seconds") seconds = std::stoi(value);
    else if (arg == "--kind") kind = value;
    else if (arg == "--pid") pid = std::stoi(value);
  }
  std::atomic<long> done{0}, failed{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  std::mutex timesLock;
  std::map<std::string, std::vector<double>> times;  // per kind
  for (int c = 0; c < connections; ++c)
    workers.emplace_back([&, c] {
      const std::string mine = kind == "mixed" ? kMixedKinds[c % 3] : kind;
      const Load load = LoadOf(mine);
      std::vector<double> ms;
      asio::io_context io;
      while (!stop) {
        try {
          beast::tcp_stream stream(io);
          stream.connect(tcp::resolver(io).resolve("127.0.0.1", port));
          http::request<http::string_body> req{http::verb::post, load.target, 11};
          req.set(http::field::host, "127.0.0.1");
          req.set(http::field::content_type, "application/json; charset=UTF-8");
          req.keep_alive(true);
          req.body() = load.body;
          req.prepare_payload();
          beast::flat_buffer buffer;
          while (!stop) {
            const auto sent = std::chrono::steady_clock::now();
            http::write(stream, req);
            http::response<http::string_body> res;
            http::read(stream, buffer, res);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
            if (res.result() == http::status::ok) ++done;
            else ++failed;
            if (!res.keep_alive()) break;
          }
        } catch (const std::exception&) {
          ++failed;
        }
      }
      std::lock_guard lock(timesLock);
      times[mine].insert(times[mine].end(), ms.begin(), ms.end());
    });
  const auto start = std::chrono::steady_clock::now();
  long last = 0;
  for (int s = 1; s <= seconds; ++s) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (pid && (s % 5 == 0 || s == seconds))
      std::cout << "t=" << s << "s rss_kib=" << RssKiB(pid) << " req=" << done - last << "/s\n";
    last = done;
  }
  stop = true;
  for (auto& w : workers) w.join();
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << kind << " connections=" << connections << " req_per_s=" << long(done / elapsed)
            << " errors=" << failed << "\n";
  for (auto& [name, ms] : times) PrintTimes(name, std::move(ms));
  return failed ? 1 : 0;
}
