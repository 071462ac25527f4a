// The record editor's service calls over the program's service client.
#include "shell/record_editor_wiring.h"

#include "client/static_thread.h"
#include "client/thread_pool.h"
#include "client/update_thread.h"
#include "store/account_routines.h"
#include "store/service_client.h"
#include "store/service_files.h"
#include "store/record_saver_pending.h"
#include "store/service_operations.h"
#include "store/visual_data.h"
#include "ui/lists/edit_form_pool.h"
#include "ui/lists/edit_list_pooling.h"
#include "ui/lists/attached_file.h"
#include "ui/lists/edit_list_window.h"
#include "ui/editor/pull_pause.h"
#include "ui/editor/record_editor_services.h"

namespace {
// A legislation row's deletion is polled for up to a minute.
constexpr int kLegislationPolls = 200;
// 200 polls 300 ms apart make 60 seconds.
constexpr int kLegislationPollMs = 300;
}  // namespace

// The callbacks set here hold the client by reference, so it must outlive them until
// RemoveRecordEditorServices clears them.
void InstallRecordEditorServices(TServiceClient& client) {
  SetPullSwitch([&client](bool on) {
    // The update thread is asked for at each switch, not kept; while there is none, the switch
    // does nothing.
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
    // An empty answer becomes a NotFound status, so the editor can tell an unknown company from a
    // missing connection, which gives no value at all.
    return answer.empty() ? std::string(R"({"Status":"NotFound"})") : answer;
  };
  s.CheckConnection = [&client] { return CheckConnection(client, true); };
  // True means only that UploadFile returned without throwing.
  s.Upload = [&client](const std::string& path, std::uint8_t tag, const TWindowHandle& window) {
    UploadFile(client, path, tag, nullptr, false, window);
    return true;
  };
  SetRecordEditorServices(std::move(s));
  // The pool makes editable lists, so lookups open from the editor.
  InstallEditListFactory();

  // The hooks are one shared object filled in place, so assignments take effect at once.
  TEditListHooks& hooks = EditListHooks();
  hooks.editRecord = [](const TRecordEditorCall& call) {
    TRecordEditRequest request;
    request.owner = call.owner;
    request.flags = call.flags;
    request.table = call.table;
    request.caption = call.caption;
    request.key = call.schema;
    request.id = call.id;
    return EditRecord(request).saved;
  };
  hooks.findInFiles = [&client](const std::string& kindWord, const std::string& schema, std::int64_t id,
                                const TWindowHandle& window, const QObject* owner) {
    // Without a schema no search is started, and false tells the caller so.
    if (schema.empty()) return false;
    FindInFiles(client, owner, kindWord, schema, window, 1000, id);
    return true;
  };
  hooks.takeAnswer = [&client](std::int32_t threadId) -> std::optional<std::string> {
    TBackgroundThread* thread = client.Pool().FindById(threadId);
    // An id the pool does not know gives null here as well, so both an unknown thread and one of
    // another type end without an answer.
    auto* call = dynamic_cast<THTTPThread*>(thread);
    if (!call) return std::nullopt;
    // The result is copied out before the thread is deleted, since the call object goes with it.
    // An answer can therefore be taken only once.
    std::string answer = GetResultValue(*call, "result");
    client.Pool().DeleteThread(thread);
    return answer;
  };
  hooks.dropRequests = [&client](const QObject* owner) { client.Pool().DeleteByOwner(owner); };
  hooks.legislationSaver = [&client]() -> std::unique_ptr<IRecordSaver> {
    // Each call makes a new saver, which the caller owns.
    return std::make_unique<TPendingRecordSaver>(client, kLegislationPolls, kLegislationPollMs);
  };
  TAttachedFileServices files;
  files.cachedFile = [&client](TServiceFileKind kind, const TServiceFileRef& ref, const std::string& fileName,
                               const std::string& folder) {
    return GetCachedFile(client, kind, ref, nullptr, fileName, folder);
  };
  SetAttachedFileServices(std::move(files));
  hooks.applyFilters = [](TBasicData* table, const TFilterRecords& rules) {
    // Only visual tables carry filter rules; others, and null, are left alone.
    auto* visual = dynamic_cast<TVisualData*>(table);
    if (!visual) return;
    // ApplyFilters takes no rules itself, so they must be stored in the table first.
    visual->FilterRules = rules;
    visual->ApplyFilters();
  };
}

void RemoveRecordEditorServices() {
  // The factory goes first, so the pooled lists are freed while the hooks and services they may
  // use are still in place.
  RemoveEditListFactory();
  SetAttachedFileServices({});
  // Empty values replace the callbacks, and with them go the references to the client; run this
  // before the client is destroyed.
  EditListHooks() = {};
  SetRecordEditorServices({});
  SetPullSwitch({});
}
