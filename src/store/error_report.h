// Error reports to the maker: the current program log compressed, a picture
// of the screen (or a placeholder when extended error information is off)
// and the user's name, mail, rights, the version and the system, sent
// through the service's "mail" function; when the service is unreachable or
// refuses it, a new message in the user's mail program with the archive (and
// the picture) attached. Files written for a report are removed afterwards.
//
// Threads: the main thread; the mail call is waited for.
#pragma once

#include <functional>
#include <string>

class ETolvaException;
class QObject;
class TServiceClient;

// The addresses are settings of the build; these are their defaults. The
// user, the rights and the extended-error setting are read when a report is
// made, so a report carries who is logged in then.
struct TErrorReportSettings {
  std::string sender = "errors@tolva.example";
  std::string supportMailbox = "support@tolva.example";
  // The screen as PNG bytes; empty without a screen (the window layers set it).
  std::function<std::string()> screenshot;
  // Told when the service took a report (the windows show message 1).
  std::function<void()> sent;
};

// How a report went.
enum class TErrorReportResult { SentByService, HandedToMailProgram, Failed };

inline constexpr const char* kErrorReportSubject = "Chyba vygenerovaná programem Tolva";

// Runs "mail" on its endpoint and waits; true when the service took the mail
// (also for 512, "queued"). Failures are logged (not 503 and 512).
bool SendMailViaService(TServiceClient& client, const std::string& sender, const std::string& recipient,
                        const std::string& subject, int type, const QObject* owner, bool confirmation,
                        const std::string& content);
// The report as a JSON object text (members "u", "m", "ur", "v", "os", "log", "screen").
std::string ErrorReportContent(TServiceClient& client, const std::string& logArchiveBase64,
                               const std::string& screenBase64);
// Sends the report as described above.
TErrorReportResult SendErrorReport(TServiceClient& client, const TErrorReportSettings& settings);
// What the error box calls when the user asks for a report (the error itself
// is already in the log that the report carries); the client must outlive it.
std::function<void(const ETolvaException& error)> MakeErrorReportSender(TServiceClient& client,
                                                                       TErrorReportSettings settings);
