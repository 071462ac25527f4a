// What the windows ask of the running program: the data service (translation,
// company register, uploads, file fetches, usage checks, templates, error
// reports, lost passwords), the editors and list windows they open for each
// other, the pause of the update pull and the help. One interface, which the
// shell implements over its service client and installs for the run of the
// program; tests install a fake. Every member has a default meaning "not
// available", so a window works (with that part off) while nothing is
// installed. Main thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/report_output.h"

class ETolvaException;
class IExportController;
class IRecordSaver;
class QObject;
class QWidget;
class TBasicData;
class TSQLTolvaTableDB;
class TWindowHandle;
enum class TServiceFileKind : int;
struct TFileSlots;
struct TFilterRecord;
struct TListExporterCall;
struct TOwnedListForm;
struct TServiceFileRef;

// What an editable list asks for when it opens a record's editor.
struct TRecordEditorCall {
  QWidget* owner = nullptr;
  std::uint16_t flags = 0;
  TBasicData* table = nullptr;
  QString caption;
  std::string schema;
  std::int64_t id = -1;   // -1: a new record
  std::string command;    // the control that asked ("btn_add", "btn_edt", "btn_function", "btn_merge")
};

// A list as its window shows it, for the list report.
struct TListReportCall {
  const TSQLTolvaTableDB* rows = nullptr;  // shown rows and columns, captions in row 0
  const TSQLTolvaTableDB* sums = nullptr;  // may be null
  std::vector<std::pair<int, int>> columns;  // per shown column: width in pixels, alignment (0 left, 1 centre, 2 right)
  std::string title, searchText, language;
  bool pictograms = false;
  QObject* owner = nullptr;
};

class IWindowServices {
 public:
  virtual ~IWindowServices() = default;

  // --- the data service for the record editor
  // text from the source language into the target; nullopt when the service could not answer.
  virtual std::optional<std::string> Translate(const std::string& text, const std::string& source,
                                               const std::string& target);
  // The register's answer (a JSON object text) for a company number; nullopt when unreachable.
  virtual std::optional<std::string> LookupCompany(const std::string& number);
  // True when the service answers.
  virtual bool CheckConnection();
  // Starts the upload of a local file; progress reaches window as WM_UPLOAD_PROGRESS. False when not started.
  virtual bool Upload(const std::string& path, std::uint8_t uploadTag, const TWindowHandle& window);
  // Run before the mail-type list of an info mail opens: offers the mail types.
  virtual void InfoMailTypes(QObject* control);
  // Run with the product list of a consignment-note line before it shows.
  virtual void CMRProductList(QObject* list);

  // --- the update pull, switched off while records are edited (see pull_pause.h)
  virtual void SetPullActive(bool active);

  // --- editable lists
  // Shows the record's editor; true when it was closed with Ok.
  virtual bool EditRecord(const TRecordEditorCall& call);
  // Copies the record (the copy dialog of the table).
  virtual void CopyRecord(TBasicData* table, std::int64_t id, QWidget* owner);
  // Starts the "findinfiles" request for a record (kind word "items" or "bl") under owner;
  // its end reaches window as WM_ASYNC_RESULT. False when it did not start.
  virtual bool FindInFiles(const std::string& kindWord, const std::string& schema, std::int64_t id,
                           const TWindowHandle& window, const QObject* owner);
  // The answer ("result") of a finished request by the pool identity its message carries;
  // nullopt when that thread is gone. The thread leaves the pool.
  virtual std::optional<std::string> TakeAnswer(std::int32_t threadId);
  // Starts the "dossier" request of a substance under owner; its answer reaches
  // window as WM_ASYNC_RESULT with the caption "dossier". False when it did not start.
  virtual bool RequestDossier(const std::string& url, std::int64_t substanceId, const TWindowHandle& window,
                              const QObject* owner);
  // Starts the "classification" request of a body under owner; its end reaches window as
  // WM_ASYNC_RESULT with the caption "classification". Its pool identity; 0 when it did not start.
  virtual std::int32_t RequestClassification(const std::string& body, const TWindowHandle& window,
                                             const QObject* owner);
  // The whole answer text of a finished classification by the pool identity its message
  // carries; nullopt when that thread is gone. The thread leaves the pool.
  virtual std::optional<std::string> TakeClassification(std::int32_t threadId);
  // Stops and removes the requests started under owner.
  virtual void DropRequests(const QObject* owner);
  // The asynchronous channel a legislation row is deleted through; null: the record's own saver.
  virtual std::unique_ptr<IRecordSaver> LegislationSaver();
  // Applies the table's filter rules to the list's grid.
  virtual void ApplyFilters(TBasicData* table, const std::vector<TFilterRecord>& rules);
  // A new list window (no owner) of the table for the window pool and lookups; empty when
  // none can be made.
  virtual TOwnedListForm MakeListForm(TBasicData* table, std::uint32_t options, std::uint16_t editorFlags,
                                      const TSQLTolvaTableDB* result);

  // --- files
  // folder + fileName when it exists, else fetched there (waiting); empty on failure.
  virtual std::string CachedFile(TServiceFileKind kind, const TServiceFileRef& ref, const std::string& fileName,
                                 const std::string& folder);
  // Opens a local file with its program.
  virtual void OpenFile(const std::string& path);
  // Fetches an export template (name, language, account) into the template cache, in the background.
  virtual void FetchTemplate(const std::string& name, const std::string& language, const std::string& account);
  // Opens a register file into table slots; its result code (register_files.h), kFileUnknown when unavailable.
  virtual std::uint8_t OpenRegisterFile(std::int64_t fileId, TFileSlots& fileSlots);

  // --- documents
  // True when list reports can be built and exported.
  virtual bool ListReportsAvailable() const;
  // The controller of a list's two export buttons, which builds the list
  // report and shows or exports it; null when list reports are not available.
  virtual std::unique_ptr<IExportController> MakeListExporter(const TListExporterCall& call);

  // --- the login and the error box
  // Asks the service to mail a new password; false when it was not sent.
  virtual bool RequestLostPassword(const std::string& user, const std::string& mail);
  // Sends the error report the user asked for in the error box; false when it cannot be sent.
  virtual bool SendErrorReport(const ETolvaException& error);

  // --- help
  // False while the program has no help to show: help buttons are then hidden.
  virtual bool HelpAvailable() const;
  // Opens the help at a help context.
  virtual void ShowHelp(QWidget* window, int helpContext);
};

// The installed services, or the defaults (everything "not available") while none is.
IWindowServices& WindowServices();
// Installs services for its lifetime and restores the previous ones after.
class TWindowServicesScope {
 public:
  explicit TWindowServicesScope(IWindowServices& services);
  ~TWindowServicesScope();
  TWindowServicesScope(const TWindowServicesScope&) = delete;
  TWindowServicesScope& operator=(const TWindowServicesScope&) = delete;

 private:
  IWindowServices* previous_;
};

// Shows help for a window when the program has help; does nothing otherwise.
void ShowHelp(QWidget* window, int helpContext);
// True when help buttons should show.
bool HelpAvailable();
