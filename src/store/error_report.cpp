// The error report and its two ways out.
#include "store/error_report.h"

#include <QtCore/QByteArray>

#include <boost/json.hpp>

#include <filesystem>
#include <fstream>

#include "foundation/log.h"
#include "foundation/synlz_file.h"
#include "foundation/tolva_exception.h"
#include "foundation/unique_id.h"
#include "platform/mail_client.h"
#include "store/account_routines.h"
#include "store/app_state.h"
#include "store/service_client.h"
#include "store/translator_lookup.h"

namespace json = boost::json;
namespace fs = std::filesystem;

namespace {
constexpr int kMailTimeoutMs = 30000;
constexpr int kErrorReportType = 3;

// A 1x1 transparent PNG: the picture sent when the screen may not be shown.
const char kPlaceholderPng[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";

std::string Base64Encode(const std::string& bytes) {
  // The bytes are wrapped without a copy, which is enough here because the encoding finishes
  // within the statement.
  return QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Removes the files of a report whatever happens.
struct TReportFiles {
  // SendErrorReport adds a path once its file has been written; the destructor then runs on every
  // return and on an exception.
  std::vector<fs::path> paths;
  ~TReportFiles() {
    // The error_code form of remove does not throw, which matters in a destructor; a file already
    // gone is no error either.
    std::error_code ec;
    for (const auto& p : paths) fs::remove(p, ec);
  }
};

// The captions of the logged-in user's rights.
std::string RightsText(TServiceClient& client) {
  return UserRightsText(client.Registry(), client.AppState().User.UserRights);
}

std::string CoveringText(const tState& state, const std::string& rights) {
  const std::string crlf = "\r\n";
  return "Dobrý den," + crlf + crlf + "Zasílám Vám výpis chyb." + crlf + crlf + "Uživatel: " +
         state.User.UserName + crlf + crlf + "E-Mail: " + state.User.Mail + crlf + crlf +
         "Uživ. práva: " + rights + crlf + crlf + "S pozdravem";
}
}  // namespace

// Sends one mail request and waits for its result. The outcome is the return value: failures are
// logged here, not thrown, so the caller can go on to another way of sending.
bool SendMailViaService(TServiceClient& client, const std::string& sender, const std::string& recipient,
                        const std::string& subject, int type, const QObject* owner, bool confirmation,
                        const std::string& content) {
  const json::object payload{{"sender", sender},   {"recip", recipient},          {"subj", subject},
                             {"content", content}, {"confirmation", confirmation}, {"typ", type}};
  auto thread = client.NewStaticThread(TServiceEndpoint::Mail, kMailTimeoutMs);
  // Ownership moves into the pool with the next call, so the raw pointer is kept for the request
  // and for removing the thread afterwards.
  THTTPStaticThread* call = thread.get();
  client.Pool().Add(std::move(thread), owner, "mail");
  const TServiceResult state = call->Request("mail", json::serialize(payload), true);
  // Read before DeleteThread, since call must not be used after it.
  const int status = call->HTTPStatus();
  client.Pool().DeleteThread(call);
  if (state == TServiceResult::Ok) return true;
  // 503 was logged by the thread already; 512 means the service queued it.
  if (status == 512) return true;
  if (status == 503) return false;
  // The exceptions are built only to be logged. Status 511 logs the payload, cut to 4096 bytes
  // because it can carry a whole log archive and picture; any other status counts as a connection
  // failure and logs just the subject.
  if (status == 511)
    ETolvaException(TError::Err_mail_notsent, {json::serialize(payload).substr(0, 4096)}).LogError();
  else
    ETolvaException(TError::Err_connection_server, {"function SendMail", subject}).LogError();
  return false;
}

// Builds the JSON text that travels as the mail's content. Both attachments must already be
// Base64; an empty log string means that no archive could be made.
std::string ErrorReportContent(TServiceClient& client, const std::string& logArchiveBase64,
                               const std::string& screenBase64) {
  const tState& state = client.AppState();
  const json::object report{{"u", state.User.UserName}, {"m", state.User.Mail}, {"ur", RightsText(client)},
                            {"v", state.Version},       {"os", state.OSText}, {"log", logArchiveBase64},
                            {"screen", screenBase64}};
  return json::serialize(report);
}

// Tries the service first and falls back to the local mail program. The log archive is prepared
// once for both ways: embedded as Base64 in the service mail, attached as a file in the other.
TErrorReportResult SendErrorReport(TServiceClient& client, const TErrorReportSettings& settings) {
  // Comes before the log file is compressed, so that the latest entries are in the archive.
  TTolvaLog::Flush();
  TReportFiles files;
  const fs::path logFile = TTolvaLog::CurrentFile();
  // The unique name keeps two reports from writing to the same archive.
  const fs::path archive = TTolvaLog::Folder() / (NewUniqueID() + ".log.synlz");
  std::string archiveBase64;
  // Without a log file, or when compressing fails, the report still goes out, with an empty log.
  if (!logFile.empty() && CompressFileToSynLz(logFile, archive, kLogArchiveMagic)) {
    files.paths.push_back(archive);
    archiveBase64 = Base64Encode(ReadAll(archive));
  }
  std::string screen;
  // The picture is taken only if the application setting allows it and a callback was supplied;
  // otherwise screen stays empty.
  if (client.AppState().AppSetting.ExtendedError && settings.screenshot) screen = settings.screenshot();

  bool sent = false;
  // The connection is tested silently first; without one the content is not even built and the
  // mail program is next.
  if (CheckConnection(client, TReport::Silent)) {
    const std::string content =
        ErrorReportContent(client, archiveBase64, screen.empty() ? std::string(kPlaceholderPng) : Base64Encode(screen));
    sent = SendMailViaService(client, settings.sender, settings.supportMailbox, kErrorReportSubject,
                              kErrorReportType, nullptr, false, content);
  }
  // The service accepted the report or queued it (512), so the mail program is not opened and no
  // second copy goes out.
  if (sent) return TErrorReportResult::SentByService;

  std::vector<std::string> attachments;
  if (fs::exists(archive)) attachments.push_back(archive.string());
  // Only a real picture is attached here; the placeholder is used for the service alone.
  if (!screen.empty()) {
    const fs::path picture = fs::temp_directory_path() / (NewUniqueID() + ".png");
    // The temporary stream is closed at the end of this statement, so the picture is completely
    // written before its path is passed on.
    std::ofstream(picture, std::ios::binary) << screen;
    files.paths.push_back(picture);
    attachments.push_back(picture.string());
  }
  const bool handed = SendMailClient(kErrorReportSubject, CoveringText(client.AppState(), RightsText(client)),
                                     settings.supportMailbox, attachments);
  return handed ? TErrorReportResult::HandedToMailProgram : TErrorReportResult::Failed;
}

std::function<void(const ETolvaException& error)> MakeErrorReportSender(TServiceClient& client,
                                                                       TErrorReportSettings settings) {
  // The client is captured by reference and must outlive the returned function; the settings are
  // moved in. The exception itself is not used: what the report tells about the error comes from
  // the log.
  return [&client, settings = std::move(settings)](const ETolvaException&) {
    const TErrorReportResult result = SendErrorReport(client, settings);
    // The callback is optional and runs only after sending by the service. A report handed to the
    // mail program triggers neither the callback nor a log entry.
    if (result == TErrorReportResult::SentByService && settings.sent) settings.sent();
    if (result == TErrorReportResult::Failed)
      TTolvaLog::Write(TLogLevel::Error, "SendErrorReport", "the report could be neither sent nor handed over");
  };
}
