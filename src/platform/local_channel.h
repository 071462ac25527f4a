// The local channel between the service host and its configuration tool: a
// Unix stream socket in the runtime folder. One exchange is one request and
// one answer, each a message of named values (UTF-8 texts), sent as a 4-byte
// length followed by name/value pairs that carry their own 4-byte lengths
// (all little-endian). The server lets in only peers whose credentials the
// kernel vouches for (root, the server's user or its group) and answers one
// connection at a time on its own thread.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

using TChannelMessage = std::map<std::string, std::string>;

// Largest message either side accepts; a longer one ends the exchange.
inline constexpr std::size_t kChannelMessageLimit = 1024 * 1024;
// The client's waits: for the connection and for the answer.
inline constexpr int kChannelConnectTimeoutMs = 5000;
inline constexpr int kChannelAnswerTimeoutMs = 5000;
// The server's wait for a connected peer's request: one at a time is served,
// so a peer that sends nothing must not hold the others for long.
inline constexpr int kChannelRequestTimeoutMs = 1000;

// The folder of the channel sockets with a trailing "/": TOLVA_RUNTIME_DIR,
// else the unit's runtime folder (RUNTIME_DIRECTORY), else /run/tolva/.
std::string ChannelFolder();

// The bytes of a message (with its length in front) and back; false for
// bytes that are not one whole message.
std::string EncodeChannelMessage(const TChannelMessage& message);
bool DecodeChannelMessage(std::string_view bytes, TChannelMessage& message);

// Who may talk to the server: root always, else this user or this group.
struct TChannelPeers {
  uid_t uid = 0;
  gid_t gid = 0;
  // The process's own user and group.
  static TChannelPeers Own();
  bool Allows(uid_t peerUid, gid_t peerGid) const { return peerUid == 0 || peerUid == uid || peerGid == gid; }
};

class TLocalChannelServer {
 public:
  // Called on the channel's thread for each request; its answer is sent back.
  using THandler = std::function<TChannelMessage(const TChannelMessage& request)>;
  // A refused peer, an oversized or broken message: one line for the log.
  using TReport = std::function<void(const std::string& text)>;

  TLocalChannelServer(std::string socketPath, THandler handler, TChannelPeers peers = TChannelPeers::Own(),
                      TReport report = {});
  ~TLocalChannelServer();  // stops
  TLocalChannelServer(const TLocalChannelServer&) = delete;
  TLocalChannelServer& operator=(const TLocalChannelServer&) = delete;

  // Binds the socket (a stale one of an ended server is replaced, a live one
  // is not), makes it 0660 and starts the thread; false with errno's text in
  // Error() when it cannot. Owner's thread.
  bool Start();
  // Ends the thread and removes the socket. Owner's thread.
  void Stop();
  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }

 private:
  void Run();
  void Serve(int connection);

  std::string path_;
  THandler handler_;
  TChannelPeers peers_;
  TReport report_;
  std::string error_;
  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  std::thread thread_;
};

// Sends a request to the server at socketPath and gives its answer; nothing
// when it cannot connect within connectMs, the answer does not come within
// answerMs, or the answer is not one message. Any thread.
std::optional<TChannelMessage> SendChannelMessage(const std::string& socketPath, const TChannelMessage& request,
                                                  int connectMs = kChannelConnectTimeoutMs,
                                                  int answerMs = kChannelAnswerTimeoutMs);
