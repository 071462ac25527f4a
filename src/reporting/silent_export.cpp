// Silent export of a built document: target set up beside the report folder,
// a free name, the file written on the calling thread.
#include "reporting/silent_export.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "foundation/files_folders.h"
#include "foundation/tolva_exception.h"
#include "reporting/file_placeholders.h"
#include "reporting/preview.h"

namespace reporting {

// Turns a built preview into a file or a print job on the calling thread. For a file,
// ExportPreviewToFolder has to run first: it leaves the target path without extension in
// preview.ExportOptions.fileName, where ExportPreviewAs picks it up, adds the extension, makes the
// name unique and passes it to WriteSilentFile. Failures and the user's stop travel up from there
// as exceptions, and ExportPreviewAs turns them into the one result that the end guard hands to
// the callback.
const char* OutputExtension(TPreviewOutput kind) {
  switch (kind) {
    case TPreviewOutput::pfExcel: return ".xlsx";
    case TPreviewOutput::pfPdf: return ".pdf";
    case TPreviewOutput::pfHTML: return ".html";
    case TPreviewOutput::pfXML: return ".xml";
    case TPreviewOutput::pfJson: return ".json";
    case TPreviewOutput::pfTxt: return ".txt";
    case TPreviewOutput::pfPrinter: return "";
  }
  return "";
}

std::string SilentExportDefaultName() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  // The time_t above has no fraction, so the milliseconds come from the same instant:
  // 1700000009123 ms leaves 123.
  const int millis = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[96];  // room for any int the fields could hold
  // Only digits go through the format: no locale can change them.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03dZ", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
  return ReplaceInvalidFileChars(text, '_');
}

bool ExportPreviewToFolder(TPreview& preview, const std::string& folder, const std::string& fileName) {
  const std::string name = fileName.empty() ? SilentExportDefaultName() : fileName;
  std::error_code failed;
  // The error code keeps a failure from throwing. It is not read: the is_directory test below
  // decides, so a folder that already exists passes as well.
  if (!folder.empty()) std::filesystem::create_directories(folder, failed);
  if (folder.empty() || !std::filesystem::is_directory(folder, failed)) {
    ETolvaException error(TError::Err_invalid_name, {folder});
    error.LogError();
    error.ShowError();
    return false;
  }
  std::string base = folder;
  if (base.back() != '/') base += '/';
  TPreviewOptions& options = preview.ExportOptions;
  options.fileName = base + name;
  options.title = preview.Title;
  options.subtitle = preview.Subtitle;
  // Both paths are emptied when the preview has them switched off; otherwise a path left from an
  // earlier export would stay in the options.
  options.logoFile = preview.HasLogo ? preview.LogoFile : std::string();
  options.watermarkFile = preview.UseWatermark ? preview.WatermarkFile : std::string();
  return true;
}

namespace {

// Calls the end callback once, whichever way the export leaves.
class TSilentEndGuard {
 public:
  explicit TSilentEndGuard(const TSilentExportEnd& finished) : finished_(finished) {}
  ~TSilentEndGuard() {
    // Runs while the scope is being left, so the callback must not throw: an exception leaving a
    // destructor ends the program.
    if (finished_) finished_(result);
  }
  TSilentEndGuard(const TSilentEndGuard&) = delete;
  TSilentEndGuard& operator=(const TSilentEndGuard&) = delete;
  TSilentExportResult result;

 private:
  const TSilentExportEnd& finished_;
};

// Thrown from a page's progress when the user stopped the export.
struct TSilentExportStopped {};

void WriteSilentFile(TPreview& preview, TPreviewOutput kind, const std::string& path,
                     const TSilentProgress& progress) {
  // A copy, so that the preview keeps its target without extension for the next export.
  TPreviewOptions options = preview.ExportOptions;
  options.fileName = path;
  if (progress)
    options.pdfPageDone = [&progress](int page, int pageCount) {
      // The exception is the way out of the middle of an export. It passes through ExportTo and
      // the restore below up to ExportPreviewAs.
      if (!progress(page, pageCount)) throw TSilentExportStopped{};
    };
  workbook::Workbook& book = preview.GetOutputWorkbook();
  if (preview.FillFileNames) options = FillFilePlaceholders(book, options);
  struct TRestore {
    workbook::Workbook& book;
    const TPreviewOptions& options;
    // In a destructor, so the placeholders are restored after a success, a failed write and a stop
    // alike.
    ~TRestore() { RestoreFilePlaceholders(book, options); }
  } restore{book, options};
  // PDF and HTML take the options, and with them the page callback; the other kinds are written
  // without them.
  const bool written = kind == TPreviewOutput::pfPdf || kind == TPreviewOutput::pfHTML
                           ? preview.ExportTo(path, kind, options)
                           : preview.ExportToFile(path, kind);
  if (!written) throw ETolvaException(TError::Err_report_create, {path});
}

}  // namespace

void ExportPreviewAs(TPreview& preview, TPreviewOutput kind, const TSilentPrint& print,
                     const TSilentExportEnd& finished, const TSilentProgress& progress) {
  // Declared before the try block, so that it is destroyed after the handlers have filled the
  // result.
  TSilentEndGuard end(finished);
  try {
    if (static_cast<int>(kind) < 0 || kind > TPreviewOutput::pfPrinter) return;
    if (kind == TPreviewOutput::pfPrinter) {
      const bool printed = print ? print(preview) : preview.ExportToFile({}, kind);
      if (printed) end.result.path = "PRINT";
      end.result.cancelled = !printed;
      return;
    }
    // The extension is added first, because the name has to be unique as it will stand on the
    // disk.
    const std::string path = UniqueFileName(preview.ExportOptions.fileName + OutputExtension(kind));
    WriteSilentFile(preview, kind, path, progress);
    end.result.path = path;
  } catch (const TSilentExportStopped&) {
    // The stop type does not derive from std::exception, so the handler below would not catch it.
    end.result.path.clear();
    end.result.cancelled = true;
  } catch (const std::exception& e) {
    end.result.path.clear();
    end.result.error = e.what();
  }
}

}  // namespace reporting
