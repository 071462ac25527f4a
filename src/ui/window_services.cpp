// The defaults of the window services and the one installed instance.
#include "ui/window_services.h"

#include <QApplication>
#include <QWidget>
#include <filesystem>

#include "foundation/files_folders.h"
#include "foundation/log.h"
#include "foundation/tolva_exception.h"
#include "store/filter_rules.h"
#include "store/record_saver.h"
#include "store/register_files.h"
#include "store/service_files.h"
#include "ui/export_controller.h"
#include "ui/lists/edit_form_pool.h"
#include "ui/open_external.h"

// Holds the defaults behind every window service and the one pointer that says which
// implementation the windows reach. Most defaults do nothing and return false, 0, null or an empty
// value; opening a file really opens it, and an error report leaves a log line. Callers go through
// WindowServices(), which reads the pointer anew at each call. TWindowServicesScope sets that
// pointer and puts the earlier one back, so scopes have to end in the reverse order of their
// start.
std::optional<std::string> IWindowServices::Translate(const std::string&, const std::string&, const std::string&) {
  return std::nullopt;
}
std::optional<std::string> IWindowServices::LookupCompany(const std::string&) { return std::nullopt; }
bool IWindowServices::CheckConnection() { return false; }
bool IWindowServices::Upload(const std::string&, std::uint8_t, const TWindowHandle&) { return false; }
void IWindowServices::InfoMailTypes(QObject*) {}
void IWindowServices::CMRProductList(QObject*) {}
void IWindowServices::SetPullActive(bool) {}
bool IWindowServices::EditRecord(const TRecordEditorCall&) { return false; }
void IWindowServices::CopyRecord(TBasicData*, std::int64_t, QWidget*) {}
bool IWindowServices::FindInFiles(const std::string&, const std::string&, std::int64_t, const TWindowHandle&,
                                  const QObject*) {
  return false;
}
std::optional<std::string> IWindowServices::TakeAnswer(std::int32_t) { return std::nullopt; }
bool IWindowServices::RequestDossier(const std::string&, std::int64_t, const TWindowHandle&, const QObject*) {
  return false;
}
std::int32_t IWindowServices::RequestClassification(const std::string&, const TWindowHandle&, const QObject*) {
  return 0;
}
std::optional<std::string> IWindowServices::TakeClassification(std::int32_t) { return std::nullopt; }
void IWindowServices::DropRequests(const QObject*) {}
std::unique_ptr<IRecordSaver> IWindowServices::LegislationSaver() { return nullptr; }
void IWindowServices::ApplyFilters(TBasicData*, const std::vector<TFilterRecord>&) {}
TOwnedListForm IWindowServices::MakeListForm(TBasicData*, std::uint32_t, std::uint16_t, const TSQLTolvaTableDB*) {
  return {};
}
std::string IWindowServices::CachedFile(TServiceFileKind, const TServiceFileRef&, const std::string&,
                                        const std::string&) {
  return {};
}
void IWindowServices::OpenFile(const std::string& path) {
  std::error_code ec;
  // With the error_code overload a missing or unreadable path does not throw: it counts as no
  // folder and goes on as a document.
  const bool folder = std::filesystem::is_directory(path, ec);
  OpenExternal(path, folder ? TOpenKind::Folder : TOpenKind::Document, QApplication::activeWindow());
}
void IWindowServices::FetchTemplate(const std::string&, const std::string&, const std::string&) {}
std::uint8_t IWindowServices::OpenRegisterFile(std::int64_t, TFileSlots&) { return kFileUnknown; }
bool IWindowServices::ListReportsAvailable() const { return false; }
std::unique_ptr<IExportController> IWindowServices::MakeListExporter(const TListExporterCall&) { return nullptr; }
bool IWindowServices::RequestLostPassword(const std::string&, const std::string&) { return false; }
// The false tells the caller that nothing was sent; the text of the error is kept in the log as a
// warning.
bool IWindowServices::SendErrorReport(const ETolvaException& error) {
  TTolvaLog::Write(TLogLevel::Warning, "SendErrorReport", std::string("not sent, no report channel: ") + error.what());
  return false;
}
bool IWindowServices::HelpAvailable() const { return false; }
void IWindowServices::ShowHelp(QWidget*, int) {}

namespace {
// Not owned and not locked: the installed object has to outlive its scope.
IWindowServices* g_services = nullptr;
}  // namespace

IWindowServices& WindowServices() {
  // Built at the first call, so it is ready however early a window asks. The returned reference
  // should not be kept past the scope that installed it.
  static IWindowServices defaults;
  return g_services ? *g_services : defaults;
}

// previous_ is filled before the body overwrites the pointer. With A installed and then B, B
// remembers A; ending B brings back A, and ending A brings back null, which means the defaults.
TWindowServicesScope::TWindowServicesScope(IWindowServices& services) : previous_(g_services) {
  g_services = &services;
}
TWindowServicesScope::~TWindowServicesScope() { g_services = previous_; }

void ShowHelp(QWidget* window, int helpContext) {
  // Taken once, so the question and the call reach the same object.
  IWindowServices& services = WindowServices();
  if (services.HelpAvailable()) services.ShowHelp(window, helpContext);
}

bool HelpAvailable() { return WindowServices().HelpAvailable(); }
