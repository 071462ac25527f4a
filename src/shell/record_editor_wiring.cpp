// The record editor's service calls over the program's service client.
#include "shell/record_editor_wiring.h"

#include "client/update_thread.h"
#include "store/account_routines.h"
#include "store/service_client.h"
#include "store/service_files.h"
#include "store/service_operations.h"
#include "ui/pull_pause.h"
#include "ui/record_editor_services.h"

void InstallRecordEditorServices(TServiceClient& client) {
  SetPullSwitch([&client](bool on) {
    if (THTTPUpdateThread* update = client.UpdateThread()) update->SetActive(on);
  });
  TRecordEditorServices s;
  s.Translate = [&client](const std::string& text, const std::string& source,
                          const std::string& target) -> std::optional<std::string> {
    if (!CheckConnection(client, true)) return std::nullopt;
    return TranslateText(client, nullptr, text, {}, {}, target, source);
  };
  s.LookupCompany = [&client](const std::string& number) -> std::optional<std::string> {
    if (!CheckConnection(client, true)) return std::nullopt;
    const std::string answer = LookupCompanyRegistry(client, nullptr, nullptr, number, {});
    return answer.empty() ? std::string(R"({"Status":"NotFound"})") : answer;
  };
  s.CheckConnection = [&client] { return CheckConnection(client, true); };
  s.Upload = [&client](const std::string& path, std::uint8_t tag, const TWindowHandle& window) {
    UploadFile(client, path, tag, nullptr, false, window);
    return true;
  };
  SetRecordEditorServices(std::move(s));
}

void RemoveRecordEditorServices() {
  SetRecordEditorServices({});
  SetPullSwitch({});
}
