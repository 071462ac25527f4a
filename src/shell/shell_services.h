// The window services of the running program: the record editor, the
// editable lists, the login dialog, the error box and the data-file tabs
// reach the data service through the data module's service client, which
// outlives the main window. Without a client (no service configured) every
// service call answers "not available". The list windows the pool and the
// lookups make are editable lists. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ui/window_services.h"

class ETolvaException;
class TEditorRegistration;
class TServiceClient;

class TShellWindowServices : public IWindowServices {
 public:
  // client may be null. The error report reads the user, rights and settings when it is made.
  explicit TShellWindowServices(TServiceClient* client);
  // Frees the list windows the program's pool still keeps.
  ~TShellWindowServices() override;
  TShellWindowServices(const TShellWindowServices&) = delete;
  TShellWindowServices& operator=(const TShellWindowServices&) = delete;

  std::optional<std::string> Translate(const std::string& text, const std::string& source,
                                       const std::string& target) override;
  std::optional<std::string> LookupCompany(const std::string& number) override;
  bool CheckConnection() override;
  void CMRProductList(QObject* list) override;
  bool Upload(const std::string& path, std::uint8_t uploadTag, const TWindowHandle& window) override;
  void SetPullActive(bool active) override;

  bool EditRecord(const TRecordEditorCall& call) override;
  void CopyRecord(TBasicData* table, std::int64_t id, QWidget* owner) override;
  bool FindInFiles(const std::string& kindWord, const std::string& schema, std::int64_t id,
                   const TWindowHandle& window, const QObject* owner) override;
  std::optional<std::string> TakeAnswer(std::int32_t threadId) override;
  bool RequestDossier(const std::string& url, std::int64_t substanceId, const TWindowHandle& window,
                      const QObject* owner) override;
  std::int32_t RequestClassification(const std::string& body, const TWindowHandle& window,
                                     const QObject* owner) override;
  std::optional<std::string> TakeClassification(std::int32_t threadId) override;
  void DropRequests(const QObject* owner) override;
  std::unique_ptr<IRecordSaver> LegislationSaver() override;
  void ApplyFilters(TBasicData* table, const std::vector<TFilterRecord>& rules) override;
  TOwnedListForm MakeListForm(TBasicData* table, std::uint32_t options, std::uint16_t editorFlags,
                              const TSQLTolvaTableDB* result) override;

  std::string CachedFile(TServiceFileKind kind, const TServiceFileRef& ref, const std::string& fileName,
                         const std::string& folder) override;
  void FetchTemplate(const std::string& name, const std::string& language, const std::string& account) override;
  std::uint8_t OpenRegisterFile(std::int64_t fileId, TFileSlots& fileSlots) override;

  bool ListReportsAvailable() const override;
  std::unique_ptr<IExportController> MakeListExporter(const TListExporterCall& call) override;

  bool RequestLostPassword(const std::string& user, const std::string& mail) override;
  bool SendErrorReport(const ETolvaException& error) override;
  bool HelpAvailable() const override;
  void ShowHelp(QWidget* window, int helpContext) override;

 private:
  TServiceClient* client_;
  std::function<void(const ETolvaException&)> reportSender_;
  // The settings windows' editors of their table kinds, for the services' lifetime.
  std::vector<std::unique_ptr<TEditorRegistration>> setupEditors_;
};
