// The window services over the program's service client.
#include "shell/shell_services.h"

#include <QWidget>

#include "client/static_thread.h"
#include "client/thread_pool.h"
#include "client/update_thread.h"
#include "foundation/tolva_exception.h"
#include "records/adr_info.h"
#include "store/account_routines.h"
#include "store/error_report.h"
#include "store/filter_rules.h"
#include "store/record_saver_pending.h"
#include "store/register_files.h"
#include "store/service_client.h"
#include "store/service_files.h"
#include "store/service_operations.h"
#include "store/visual_data.h"
#include "screens/consignment/cmr_product_picker.h"
#include "screens/registers/sds_template_form.h"
#include "shell/help/help_opener.h"
#include "shell/setup/company_form.h"
#include "shell/setup/copy_record_form.h"
#include "shell/setup/edit_user_form.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/editor/editor_registry.h"
#include "ui/lists/edit_form_pool.h"
#include "ui/lists/edit_list_pooling.h"
#include "ui/screen_picture.h"

namespace {
// A legislation row's deletion is polled for up to a minute.
constexpr int kLegislationPolls = 200;
// 200 polls of 300 ms make 60 000 ms, the minute named above; changing either constant changes
// that limit.
constexpr int kLegislationPollMs = 300;
}  // namespace

// The three editors are registered before the client is tested, so these records can be edited
// without a service. The error report sender and the transport data fetcher need the client and
// are set only when there is one.
TShellWindowServices::TShellWindowServices(TServiceClient* client) : client_(client) {
  setupEditors_.push_back(std::make_unique<TEditorRegistration>(RecordEditors(), ldUser, EditUserRecord));
  setupEditors_.push_back(std::make_unique<TEditorRegistration>(RecordEditors(), ldCompany, EditCompanyRecord));
  setupEditors_.push_back(std::make_unique<TEditorRegistration>(RecordEditors(), ldMSDSTemplateData, EditSDSTemplateRecord));
  if (!client_) return;
  TErrorReportSettings settings;
  settings.screenshot = GrabScreenPng;
  settings.sent = [] { ShowInfoMessage(1, nullptr); };
  reportSender_ = MakeErrorReportSender(*client_, std::move(settings));
  // Transport data in another language than the program's come from the service.
  SetADRDataFetcher([client = client_](TAllData&, std::int64_t adrID, const std::string& language) {
    return TryRequestADRInfo(*client, nullptr, std::to_string(adrID), language);
  });
}

TShellWindowServices::~TShellWindowServices() {
  // The fetcher set in the constructor holds the bare client pointer, so it is taken back before
  // this object goes.
  if (client_) SetADRDataFetcher(nullptr);
  // Members are destroyed after this body, so the setup editors are still registered while the
  // pooled list windows are being freed.
  FormPool().Clear();
  CloseProgramHelp();
}

bool TShellWindowServices::HelpAvailable() const { return ProgramHelpAvailable(); }

void TShellWindowServices::ShowHelp(QWidget*, int helpContext) { ShowProgramHelp(helpContext); }

// No value means that there is no client or no connection. The leading "::" picks the free
// CheckConnection, since the member of the same name would hide it.
std::optional<std::string> TShellWindowServices::Translate(const std::string& text, const std::string& source,
                                                           const std::string& target) {
  if (!client_ || !::CheckConnection(*client_, TReport::Silent)) return std::nullopt;
  return TranslateText(*client_, nullptr, text, {}, {}, target, source);
}

std::optional<std::string> TShellWindowServices::LookupCompany(const std::string& number) {
  if (!client_ || !::CheckConnection(*client_, TReport::Silent)) return std::nullopt;
  const std::string answer = LookupCompanyRegistry(*client_, nullptr, nullptr, number, {});
  // An empty answer from the registry becomes a small JSON object with the status NotFound, so the
  // caller can tell it from the missing value that stands for no connection.
  return answer.empty() ? std::string(R"({"Status":"NotFound"})") : answer;
}

void TShellWindowServices::CMRProductList(QObject* list) { PrepareProductPicker(list); }

bool TShellWindowServices::CheckConnection() { return client_ && ::CheckConnection(*client_, TReport::Silent); }

// True says that the upload was handed over, not that it succeeded: the call doesn't wait, and the
// window handle is passed along with it.
bool TShellWindowServices::Upload(const std::string& path, std::uint8_t uploadTag, const TWindowHandle& window) {
  if (!client_) return false;
  UploadFile(*client_, path, uploadTag, nullptr, TWait::NoWait, window);
  return true;
}

void TShellWindowServices::SetPullActive(bool active) {
  if (!client_) return;
  // The client may have no update thread, in which case the request is dropped silently.
  if (THTTPUpdateThread* update = client_->UpdateThread()) update->SetActive(active);
}

bool TShellWindowServices::EditRecord(const TRecordEditorCall& call) {
  // The editor a screen registered for the table kind; the generic one otherwise.
  return RecordEditors().Edit(call);
}

void TShellWindowServices::CopyRecord(TBasicData* table, std::int64_t id, QWidget* owner) {
  CopyListRecord(table, id, owner);
}

bool TShellWindowServices::FindInFiles(const std::string& kindWord, const std::string& schema, std::int64_t id,
                                       const TWindowHandle& window, const QObject* owner) {
  // A search needs a schema, so an empty one is refused here before a request is made.
  if (!client_ || schema.empty()) return false;
  ::FindInFiles(*client_, owner, kindWord, schema, window, 1000, id);
  return true;
}

// Collects the answer of a background request by its thread id. An unknown id and a thread that is
// not an HTTP call both give no value, since the cast of a null pointer is null too; a thread of
// another type stays in the pool.
std::optional<std::string> TShellWindowServices::TakeAnswer(std::int32_t threadId) {
  if (!client_) return std::nullopt;
  TBackgroundThread* thread = client_->Pool().FindById(threadId);
  auto* call = dynamic_cast<THTTPThread*>(thread);
  if (!call) return std::nullopt;
  std::string answer = GetResultValue(*call, "result");
  // The answer is copied out first, because deleting the thread ends the life of the object that
  // "call" points to.
  client_->Pool().DeleteThread(thread);
  return answer;
}

bool TShellWindowServices::RequestDossier(const std::string& url, std::int64_t substanceId,
                                          const TWindowHandle& window, const QObject* owner) {
  // Ids start at 1 for this request; zero or a negative id is answered with false and nothing is
  // sent.
  if (!client_ || substanceId <= 0) return false;
  ::RequestDossier(*client_, owner, url, window, -1, TDossierFetch::Normal, substanceId);
  return true;
}

std::int32_t TShellWindowServices::RequestClassification(const std::string& body, const TWindowHandle& window,
                                                        const QObject* owner) {
  // Zero stands for "no request made"; otherwise the returned id is what TakeClassification
  // expects.
  if (!client_) return 0;
  return ::RequestClassification(*client_, owner, nullptr, body, window);
}

// Works like TakeAnswer, thread deletion included, but hands back the whole result instead of its
// "result" value.
std::optional<std::string> TShellWindowServices::TakeClassification(std::int32_t threadId) {
  if (!client_) return std::nullopt;
  TBackgroundThread* thread = client_->Pool().FindById(threadId);
  auto* call = dynamic_cast<THTTPThread*>(thread);
  if (!call) return std::nullopt;
  std::string answer = call->GetResult();
  client_->Pool().DeleteThread(thread);
  return answer;
}

void TShellWindowServices::DropRequests(const QObject* owner) {
  // Matches requests by the owner given when they were started, so a window that passed itself as
  // owner can drop its own without knowing their thread ids.
  if (client_) client_->Pool().DeleteByOwner(owner);
}

std::unique_ptr<IRecordSaver> TShellWindowServices::LegislationSaver() {
  if (!client_) return nullptr;
  return std::make_unique<TPendingRecordSaver>(*client_, kLegislationPolls, kLegislationPollMs);
}

// Only a TVisualData table has filter rules; another kind, or null, is left alone. The new rules
// replace the old set and must be stored before ApplyFilters runs on them.
void TShellWindowServices::ApplyFilters(TBasicData* table, const std::vector<TFilterRecord>& rules) {
  auto* visual = dynamic_cast<TVisualData*>(table);
  if (!visual) return;
  visual->FilterRules = rules;
  visual->ApplyFilters();
}

TOwnedListForm TShellWindowServices::MakeListForm(TBasicData* table, std::uint32_t options,
                                                  std::uint16_t editorFlags, const TSQLTolvaTableDB* result) {
  return MakePooledEditList(table, options, editorFlags, result);
}

std::string TShellWindowServices::CachedFile(TServiceFileKind kind, const TServiceFileRef& ref,
                                             const std::string& fileName, const std::string& folder) {
  // Without a client the result is an empty string, so callers have to test for it.
  if (!client_) return {};
  return GetCachedFile(*client_, kind, ref, nullptr, fileName, folder);
}

void TShellWindowServices::FetchTemplate(const std::string& name, const std::string& language,
                                         const std::string& account) {
  // In the background: a list window opens whether or not its template arrives.
  if (client_) GetTemplateFile(*client_, nullptr, name, language, TWait::NoWait, {}, account);
}

std::uint8_t TShellWindowServices::OpenRegisterFile(std::int64_t fileId, TFileSlots& fileSlots) {
  if (!client_) return kFileUnknown;
  return ::OpenRegisterFile(*client_, fileId, fileSlots);
}

bool TShellWindowServices::RequestLostPassword(const std::string& user, const std::string& mail) {
  return client_ && ::RequestLostPassword(*client_, nullptr, user, mail);
}

bool TShellWindowServices::SendErrorReport(const ETolvaException& error) {
  // The sender exists only when a client was given; without it the base class handles the error
  // and its answer is returned. With it, true means that the report was passed on, whatever
  // becomes of it.
  if (!reportSender_) return IWindowServices::SendErrorReport(error);
  reportSender_(error);
  return true;
}
