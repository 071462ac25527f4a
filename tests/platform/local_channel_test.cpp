// The local channel: message bytes, an exchange end to end in a temporary
// folder, the peer check, a server that is not there, an oversized message.
#include "platform/local_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

TChannelMessage Echo(const TChannelMessage& request) {
  TChannelMessage answer = request;
  answer["response"] = "ok:" + (request.count("request") ? request.at("request") : std::string());
  return answer;
}

TEST(LocalChannel, MessagesRoundTripAndBrokenBytesAreRefused) {
  const TChannelMessage message = {{"request", R"({"command":"status","data":""})"}, {"leer", ""}, {"č", "Žluť"}};
  TChannelMessage back;
  ASSERT_TRUE(DecodeChannelMessage(EncodeChannelMessage(message), back));
  EXPECT_EQ(back, message);
  EXPECT_TRUE(DecodeChannelMessage(EncodeChannelMessage({}), back));
  EXPECT_TRUE(back.empty());

  const std::string good = EncodeChannelMessage({{"a", "bc"}});
  const struct {
    std::string bytes;
    const char* why;
  } broken[] = {
      {"", "empty"},
      {good.substr(0, good.size() - 1), "cut short"},
      {good + "x", "trailing byte"},
      {std::string("\x05\0\0\0", 4) + std::string("\x09\0\0\0a", 5), "name longer than the message"},
      {std::string("\x04\0\0\0", 4) + std::string("\x00\0\0\0", 4), "name without a value"},
  };
  for (const auto& c : broken) EXPECT_FALSE(DecodeChannelMessage(c.bytes, back)) << c.why;
}

TEST(LocalChannel, ServerAnswersInItsFolderWithAPrivateSocket) {
  TempDir dir;
  const std::string path = dir / "chan";
  TLocalChannelServer server(path, Echo);
  ASSERT_TRUE(server.Start()) << server.Error();
  struct stat st{};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0660u);

  for (int round = 0; round < 3; ++round) {
    const auto answer = SendChannelMessage(path, {{"request", "ping " + std::to_string(round)}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->at("response"), "ok:ping " + std::to_string(round));
  }
  // A second server on the same socket is refused; the first keeps serving.
  TLocalChannelServer second(path, Echo);
  EXPECT_FALSE(second.Start());
  EXPECT_TRUE(SendChannelMessage(path, {{"request", "still"}}));
  server.Stop();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(LocalChannel, StaleSocketIsReplacedButNoOtherFile) {
  TempDir dir;
  const std::string path = dir / "chan";
  {
    // A socket file left behind by a server that ended without cleaning up.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  TLocalChannelServer server(path, Echo);
  ASSERT_TRUE(server.Start()) << server.Error();
  EXPECT_TRUE(SendChannelMessage(path, {{"request", "x"}}));
  server.Stop();

  testing_support::WriteFile(path, "keep me");
  TLocalChannelServer onFile(path, Echo);
  EXPECT_FALSE(onFile.Start());
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

TEST(LocalChannel, NoServerGivesNothingWithinTheTimeOut) {
  TempDir dir;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(SendChannelMessage(dir / "nobody", {{"request", "x"}}, 300, 300));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, std::chrono::milliseconds(250));
  EXPECT_LT(took, std::chrono::milliseconds(2000));
}

TEST(LocalChannel, SilentServerTimesOutAndOversizedRequestIsDropped) {
  TempDir dir;
  const std::string path = dir / "chan";
  TLocalChannelServer server(path, [](const TChannelMessage&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    return TChannelMessage{{"response", "late"}};
  });
  ASSERT_TRUE(server.Start());
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(SendChannelMessage(path, {{"request", "x"}}, 1000, 200));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(700));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));  // the late answer goes nowhere

  // Over the limit: the server reads no further and closes.
  const TChannelMessage big = {{"request", std::string(kChannelMessageLimit + 1, 'x')}};
  EXPECT_FALSE(SendChannelMessage(path, big, 1000, 3000));
  const auto answer = SendChannelMessage(path, {{"request", "small"}}, 1000, 3000);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->at("response"), "late");
}

TEST(LocalChannel, PeerOfAnotherUserIsRefused) {
  TempDir dir;
  const std::string path = dir / "chan";
  std::vector<std::string> refused;
  std::mutex lock;
  TLocalChannelServer server(path, Echo, TChannelPeers::Own(), [&](const std::string& text) {
    std::lock_guard guard(lock);
    refused.push_back(text);
  });
  ASSERT_TRUE(server.Start());
  // The rule itself: root always, else the user or the group.
  const TChannelPeers peers{1000, 1000};
  EXPECT_TRUE(peers.Allows(0, 5));
  EXPECT_TRUE(peers.Allows(1000, 5));
  EXPECT_TRUE(peers.Allows(7, 1000));
  EXPECT_FALSE(peers.Allows(7, 5));
  if (::geteuid() != 0) GTEST_SKIP() << "another user needs root to play";

  // Open the socket to everybody so that only the credentials check stands.
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  ::chmod(dir.path().c_str(), 0755);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const auto answer = SendChannelMessage(path, {{"request", "let me in"}}, 1000, 1000);
    ::_exit(answer ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the stranger got an answer";
  std::lock_guard guard(lock);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("uid 65534"), std::string::npos) << refused[0];
}

}  // namespace

TEST(LocalChannel, APeerThatSendsNothingIsDroppedBeforeTheNextOneGivesUp) {
  TempDir dir;
  const std::string path = dir / "chan";
  TLocalChannelServer server(path, Echo);
  ASSERT_TRUE(server.Start());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(silent, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // The tool waits its usual time less a little; the silent peer would hold the server for all of it.
  const auto answer = SendChannelMessage(path, {{"request", "status"}}, 1000, kChannelAnswerTimeoutMs / 2);
  ::close(silent);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->at("response"), "ok:status");
}
