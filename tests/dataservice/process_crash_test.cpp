// The stand-in program killed in the middle of a table import: after a
// restart the table holds either all of its old rows or all of the new ones.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "service_fixture.h"

namespace asio = boost::asio;
namespace json = boost::json;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;

namespace {
// The program on a data folder; its port from the first line it prints.
struct Program {
  // 0 means there is no child to signal: not started, or already waited for.
  pid_t pid = 0;
  // Stays 0 when the program did not start or its first line did not name a port, so the test
  // checks it before connecting.
  std::uint16_t port = 0;

  // Starts the program with its standard output on a pipe and blocks until the first line or the
  // end of the output. Failures do not throw; they show as port 0.
  explicit Program(const fs::path& data) {
    const std::string program = std::string(TOLVA_BINARY_DIR) + "/dataservice/tolva-dataservice";
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {program, "--port", "0", "--data", data.string()};
    std::vector<char*> argv;
    // argv points into the strings of args, which therefore must stay unchanged until posix_spawn
    // has returned. The null pointer added after the loop ends the list.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The parent's copy of the write end was closed just above. With it open, fgets would wait
    // forever if the child ended without printing, because the pipe would never report its end.
    FILE* stream = ::fdopen(out[0], "r");
    char line[256] = {};
    if (spawned == 0 && std::fgets(line, sizeof line, stream)) {
      const std::string first(line);
      const auto colon = first.rfind(':');
      if (first.rfind("listening on", 0) == 0 && colon != std::string::npos)
        port = static_cast<std::uint16_t>(std::stoi(first.substr(colon + 1)));
    }
    std::fclose(stream);
  }
  // Returns after waitpid, so the process is really gone before the caller opens its database.
  // Setting pid to 0 makes a second call do nothing, which the destructor relies on.
  void Kill(int signal) {
    if (pid <= 0) return;
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = 0;
  }
  ~Program() { Kill(SIGKILL); }
};

std::string ImportRequest(std::size_t rows) {
  json::array data;
  for (std::size_t i = 0; i < rows; ++i)
    data.push_back(json::object{{"nazev_prod", "imported " + std::to_string(i)}, {"no", i}});
  TEnvelopeFields f;
  f.function = "tableimport";
  f.user = "admin";
  f.lic = "demo";
  f.lang = "CZ";
  // The rows are serialized twice: "data" holds a string with JSON text in it, not a nested array.
  const std::string body = InsertPayload(
      BuildRequestEnvelope(f),
      json::serialize(json::object{{"table", "t2000001"}, {"lic", "demo"}, {"empty", "1"},
                                   {"data", json::serialize(data)}}));
  return "POST /api/db/ HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
         "Content-Type: application/json; charset=UTF-8\r\nAuthorization: Bearer " +
         TestToken("tableimport") + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Opens the database file directly, so it is called after the program has been killed. RowsSince
// may also return rows in other states; those with state 1 are counted.
std::size_t LiveRows(const fs::path& data) {
  TServiceDatabase db(DatabasePath(data).string());
  std::size_t live = 0;
  for (const auto& row : db.RowsSince("demo", "t2000001", 0, ""))
    live += row.as_object().at("state") == 1;
  return live;
}
}  // namespace

TEST(DataServiceProgram, AnImportKilledHalfWayLeavesTheOldRowsOrTheNew) {
  // The process id keeps runs side by side apart, and the folder is cleared first in case an
  // earlier run left one behind.
  const fs::path data = fs::temp_directory_path() / ("tolva-ds-kill-" + std::to_string(::getpid()));
  fs::remove_all(data);
  constexpr std::size_t kNew = 20000;
  const std::string request = ImportRequest(kNew);
  std::size_t old = 0;
  {
    Program first(data);  // seeds the folder
    ASSERT_NE(first.port, 0);
    first.Kill(SIGTERM);
  }
  old = LiveRows(data);
  // With no old rows, an emptied table would pass for the old state and the check below would
  // prove nothing.
  ASSERT_GT(old, 0u);
  // Killed at different moments of the import; none of them may leave a mix.
  for (int delayMs : {30, 120, 400, 1500}) {
    Program program(data);
    ASSERT_NE(program.port, 0);
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), program.port));
    // The answer is not read. The write returns once the bytes are handed to the system, so the
    // delay counts from about the sending of the request.
    asio::write(socket, asio::buffer(request));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    // SIGKILL cannot be handled, so the program gets no chance to finish or undo the import
    // itself.
    program.Kill(SIGKILL);
    const std::size_t live = LiveRows(data);
    // Any count other than old or 20000, say 7000, would mean that part of the import had been
    // kept.
    EXPECT_TRUE(live == old || live == kNew) << "after " << delayMs << " ms: " << live << " rows";
    if (live == kNew) break;  // imported whole: later kills would only test the new rows
  }
  fs::remove_all(data);
}
