// The list report of a list window: built from the list's tables and written
// straight to a file of the chosen kind in the report folder, or printed.
#include <QWidget>
#include <filesystem>
#include <system_error>

#include "foundation/files_folders.h"
#include "foundation/log.h"
#include "foundation/tolva_exception.h"
#include "platform/known_folders.h"
#include "reporting/preview.h"
#include "reports/preview_form.h"
#include "reporting/report_services.h"
#include "shell/print_dialog.h"
#include "shell/shell_services.h"
#include "store/service_client.h"

namespace {

const char* Extension(TPreviewOutput kind) {
  switch (kind) {
    case TPreviewOutput::pfExcel: return ".xlsx";
    case TPreviewOutput::pfPdf: return ".pdf";
    case TPreviewOutput::pfHTML: return ".html";
    case TPreviewOutput::pfXML: return ".xml";
    case TPreviewOutput::pfJson: return ".json";
    default: return ".txt";
  }
}

}  // namespace

bool TShellWindowServices::ListReportsAvailable() const { return client_ != nullptr; }

std::string TShellWindowServices::ExportListReport(const TListReportCall& call) {
  if (!client_ || !call.rows) return {};
  try {
    reporting::TPreview preview(reporting::MakeReportServices(*client_, call.owner), call.language, {}, nullptr,
                                call.title);
    reporting::TGridReport grid;
    grid.rows = call.rows;
    grid.sums = call.sums;
    for (const auto& [width, alignment] : call.columns) grid.columns.push_back({width, alignment});
    grid.title = call.title;
    grid.searchText = call.searchText;
    grid.pictograms = call.pictograms;
    preview.CreateGridPreview(grid);
    if (call.preview) {
      TPreviewForm::ShowPreview(qobject_cast<QWidget*>(call.owner), preview);
      return {};
    }
    if (call.output == TPreviewOutput::pfPrinter) {
      const bool printed = PrintThroughDialog(preview.OutputWorkbook(), call.title, call.language,
                                              qobject_cast<QWidget*>(call.owner));
      return printed ? "PRINT" : std::string();
    }
    // Without a report folder the documents folder takes the file.
    std::string folder = preview.OutputFolder;
    if (folder.empty()) folder = KnownFolderPath(KnownFolder::Documents);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    preview.GetOutputWorkbook();  // names the output after the title when it has no name yet
    const std::string name = preview.OutputFileName.empty() ? std::string("Report") : preview.OutputFileName;
    const std::string path = folder + name + Extension(call.output);
    if (!preview.ExportToFile(path, call.output) || !std::filesystem::exists(path))
      throw ETolvaException(TError::Err_report_create, {call.title});
    return path;
  } catch (ETolvaException& e) {
    e.LogError();
    e.ShowError();
  } catch (const std::exception& e) {
    ETolvaException error(TError::Err_report_create, {call.title, e.what()});
    error.LogError();
    error.ShowError();
  }
  return {};
}
