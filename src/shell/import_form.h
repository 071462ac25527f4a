// TImportForm: exports one data file as its quantity workbook or its JSON
// exchange file, or imports either back. The file need not be open in a grid: the
// dialog registers it for the time it is shown. A workbook is read on a thread
// of its own behind a progress window with Cancel. An import goes to the data
// service on a pool thread; its end arrives as a progress message and closes
// the dialog. Main thread.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/window_messages.h"
#include "store/register_files.h"
#include "ui/base_form.h"

class QCheckBox;
class TAllData;
class QComboBox;
class QLineEdit;
class QPushButton;
class TLabelPanel;
class TMessageWindow;
namespace reporting {
struct TQuantityImport;
}

enum class TImportMode { Export = 0, Import = 1 };

// Positions of the form list.
enum TImportKind : int { ikWorkbook = 0, ikJson = 1, ikReport = 2 };

// Sends a data file's exchange form as "tableimport" on a thread owned by
// owner; its end reaches window as WM_SERVICE_PROGRESS. False when it did not start.
using TFileImportSender = std::function<bool(const std::string& table, bool emptyFirst, const std::string& data,
                                             const TWindowHandle& window, const QObject* owner)>;

class TImportForm : public TAdvToolBarFormPatched {
  Q_OBJECT
 public:
  // openSlots: the file's tables when a grid has it open; else the dialog registers it.
  TImportForm(QWidget* owner, std::int64_t fileId, TImportMode mode, const TFileSlots& openSlots,
              TFileImportSender sender);
  ~TImportForm() override;

  // The service answered and the file's tables exist.
  bool Ready() const { return ready_; }
  // An import into a file that was open elsewhere succeeded.
  bool ImportedIntoOpenFile() const { return importedIntoOpenFile_; }
  // The folder an export writes into: the report folder, the file's company, "export", the file.
  const std::string& OutputFolder() const { return outputFolder_; }
  // The OK action.
  void RunImportExport();
  void ApplyColours() override;

  QComboBox* FormList() const { return cmb_importtyp_; }
  QComboBox* KindList() const { return cmb_importexcel_; }
  QCheckBox* PerWorkplace() const { return chck_aouextra_; }
  QLineEdit* FileEdit() const { return edt_file_; }
  QPushButton* ChooseButton() const { return btn_FileImport_; }
  QPushButton* OkButton() const { return btn_ok_; }

 private:
  void BuildControls();
  void FillLists();
  void FormChanged();
  void ChooseFile();
  void RunExport(const std::string& name);
  std::string ExportReportWorkbook(TAllData& tables, const std::string& name);
  void RunImport(const std::string& path);
  // Reads the workbook off the window's thread; nothing when cancelled or the window went.
  std::optional<reporting::TQuantityImport> ReadWorkbookImport(TAllData& tables, const std::string& path);
  void ShowImportRead(const reporting::TQuantityImport& read);
  void SendImport(const std::string& data, bool emptyFirst);
  void OnImportData(TWindowMessage& message);

  std::int64_t fileId_;
  TImportMode mode_;
  TFileSlots slots_;
  bool openedHere_ = false;
  bool ready_ = false;
  bool importedIntoOpenFile_ = false;
  bool importRunning_ = false;
  std::string fileName_;
  std::string outputFolder_;
  TFileImportSender sender_;
  std::unique_ptr<TMessageWindow> messages_;

  TLabelPanel* panelTop_ = nullptr;
  QWidget* gb_import_ = nullptr;
  QWidget* gb_copy_ = nullptr;
  QWidget* panelBottom_ = nullptr;
  QComboBox* cmb_importtyp_ = nullptr;
  QCheckBox* chck_aouextra_ = nullptr;
  QComboBox* cmb_importexcel_ = nullptr;
  QLineEdit* edt_file_ = nullptr;
  QPushButton* btn_FileImport_ = nullptr;
  QPushButton* btn_ok_ = nullptr;
  QPushButton* btn_cancel_ = nullptr;
};

// Makes the dialog for a data file and runs it modally when it is ready;
// answers ImportedIntoOpenFile. The sender goes through the program's service client.
bool OpenImportForm(QWidget* owner, std::int64_t fileId, TImportMode mode, const TFileSlots& openSlots);
