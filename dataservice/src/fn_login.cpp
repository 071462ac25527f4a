// "login" (and the lost-password form of it) and "mail".
#include <boost/json.hpp>
#include <chrono>
#include <fstream>
#include <mutex>

#include <strings.h>

#include "client/service_answer.h"
#include "foundation/text_editing.h"
#include "foundation/unique_id.h"
#include "service_call.h"
#include "service_log.h"

namespace json = boost::json;
namespace fs = std::filesystem;

namespace {
std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string Claim(const json::object& claims, std::string_view name) {
  const auto* v = claims.if_contains(name);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// The user row of a customer by user name (any case).
std::optional<TServiceRow> UserRow(TServiceDatabase& db, const std::string& lic,
                                   const std::string& user) {
  if (!TServiceDatabase::ValidName(lic) || lic == kGlobalSchema || !db.TableExists(lic, "users"))
    return std::nullopt;
  std::int64_t id = 0;
  {
    // The statement holds its reader until it ends: end it before the next read.
    auto s = db.Reader().Prepare("SELECT ID FROM " + QualifiedTable(lic, "users") +
                                 " WHERE JsonGet(Data, 'username') = ? COLLATE NOCASE");
    s.BindText(1, user);
    if (!s.Step()) return std::nullopt;
    id = s.ColumnInt64(0);
  }
  return db.Row(lic, "users", id);
}
}  // namespace

fs::path WriteOutboxMail(TDataService& service, const std::string& lic, const json::object& mail) {
  static std::mutex outboxLock;  // the quota check and the write go together
  std::lock_guard lock(outboxLock);
  const fs::path outbox = service.OutboxDir();
  fs::create_directories(outbox);
  const std::string text = json::serialize(mail);
  const std::string prefix = lic + "-";
  std::uint64_t held = 0;
  for (const auto& entry : fs::directory_iterator(outbox))
    if (entry.path().filename().string().starts_with(prefix) && entry.is_regular_file())
      held += entry.file_size();
  if (held + text.size() > service.Config().mailQuota)
    throw TRefusal(413, "mail: the customer's outbox quota of " +
                            std::to_string(service.Config().mailQuota) + " bytes is used up");
  const fs::path path = outbox / (prefix + std::to_string(TServiceDatabase::Now()) + "-" +
                                  NewUniqueID() + ".json");
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw TRefusal(500, "mail could not be written");
  return path;
}

// data: [{"value": token}]; the token is signed with the login secret and
// carries lic, user and either the password hash ("login") or the mail
// address ("lostpassword").
TServiceResponse FnLogin(const TServiceCall& call) {
  const std::string token = TextOf(PayloadObject(call), "value");
  const auto claims = call.service.LoginSigner().Verify(token, NowSeconds());
  if (!claims) throw TRefusal(401, "login token refused: bad signature or expired");
  if (const auto* exp = claims->if_contains("exp");
      !exp || !exp->is_int64() || exp->as_int64() > NowSeconds() + kMaxTokenLifetimeSeconds)
    throw TRefusal(401, "login token refused: valid for longer than a day");
  const std::string subject = Claim(*claims, "sub");
  const std::string lic = Claim(*claims, "lic");
  const std::string user = Claim(*claims, "user");
  auto& db = call.service.Database();
  // Attempts are counted per customer and user, whether these exist or not.
  const std::string key = LowerUTF8(lic) + "/" + LowerUTF8(user);

  if (subject == "lostpassword") {
    auto& limiter = call.service.LostPasswordLimiter();
    if (limiter.Locked(key)) throw TRefusal(429, "too many password reset requests; try again in a minute");
    if (limiter.Count(key))
      LogService("login", "password reset mails of user \"" + user + "\" of customer \"" + lic +
                              "\" held back for a minute");
    const auto row = UserRow(db, lic, user);
    const std::string mail = Claim(*claims, "mail");
    json::error_code ec;
    const json::value data = row ? json::parse(row->data, ec) : json::value();
    const auto* stored = data.is_object() ? data.as_object().if_contains("mail") : nullptr;
    if (!row || mail.empty() || !stored || !stored->is_string() ||
        strcasecmp(std::string(stored->as_string()).c_str(), mail.c_str()) != 0) {
      TServiceResponse r;
      r.body = MakeErrorAnswer("unknown user or mail address");
      return r;
    }
    json::object message{{"to", mail},
                         {"subject", "Tolva: password reset"},
                         {"lic", lic},
                         {"user", user},
                         {"type", "lostpassword"}};
    WriteOutboxMail(call.service, lic, message);
    return OkAnswer("mail sent");
  }
  if (subject != "login") throw TRefusal(400, "login: unknown token subject \"" + subject + "\"");
  // Failures are counted per address (whatever user it names) and per user
  // from that address; both hold back only that address. Guesses from many
  // addresses are logged but lock nobody out: otherwise a few addresses could
  // keep a user (the administrator, say) out everywhere.
  const std::string& peer = call.request.peer;
  auto& peers = call.service.LoginPeerLimiter();
  auto& fromPeer = call.service.LoginLimiter();
  auto& account = call.service.LoginAccountLimiter();
  const std::string pairKey = key + "@" + peer;
  if (!peer.empty() && peers.Locked(peer))
    throw TRefusal(429, "too many failed logins from this address; try again in a minute");
  if (fromPeer.Locked(pairKey))
    throw TRefusal(429, "too many failed logins; try again in a minute");
  const auto row = UserRow(db, lic, user);
  if (!row || !db.CheckPasswordHash(lic, user, Claim(*claims, "password"))) {
    if (!peer.empty() && peers.Count(peer))
      LogService("login", "logins from " + peer + " held back for a minute after repeated failures");
    if (fromPeer.Count(pairKey))
      LogService("login", "user \"" + user + "\" of customer \"" + lic + "\" locked out for a minute" +
                              (peer.empty() ? std::string() : " from " + peer) +
                              " after repeated failed logins");
    if (account.Count(key))
      LogService("login", "user \"" + user + "\" of customer \"" + lic +
                              "\": repeated failed logins from several addresses");
    TServiceResponse r;
    r.body = MakeErrorAnswer("unknown user or wrong password");
    return r;
  }
  return OkAnswer(json::array{TServiceDatabase::RowJson(*row)});
}

// data: [mail object]; the mail is written to the outbox folder.
TServiceResponse FnMail(const TServiceCall& call) {
  json::object mail;
  mail["lic"] = call.caller.lic;
  mail["user"] = call.caller.user;
  mail["received"] = TServiceDatabase::Now();
  if (call.envelope.data.empty()) throw TRefusal(400, "mail: nothing to send");
  mail["mail"] = call.envelope.data.size() == 1 ? call.envelope.data[0] : json::value(call.envelope.data);
  WriteOutboxMail(call.service, call.caller.lic, mail);
  return OkAnswer("mail sent");
}
