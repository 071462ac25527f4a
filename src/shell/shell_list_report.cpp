// The list report of a list window: the controller of the list's two export
// buttons builds it from the list's tables and shows it in the preview window
// or writes it straight to a file of the chosen kind, or prints it.
#include <QPointer>
#include <QWidget>

#include "reporting/preview.h"
#include "reporting/report_services.h"
#include "reports/exporter.h"
#include "shell/print_dialog.h"
#include "shell/shell_services.h"
#include "store/service_client.h"
#include "ui/export_controller.h"

bool TShellWindowServices::ListReportsAvailable() const { return client_ != nullptr; }

std::unique_ptr<IExportController> TShellWindowServices::MakeListExporter(const TListExporterCall& call) {
  if (!client_) return nullptr;
  auto exporter = std::make_unique<TExporter>(call.owner, call.key, call.templateMenu, call.outputs,
                                              call.mainButton, call.secondButton);
  TServiceClient* client = client_;
  const auto prepare = call.prepare;
  exporter->OnReport = [client, prepare](TExporter& owner) {
    if (!prepare) return;
    prepare(owner.Output(), [client, &owner](const TListReportCall& list) {
      if (!list.rows) return;
      auto preview = std::make_unique<reporting::TPreview>(reporting::MakeReportServices(*client, list.owner),
                                                           list.language, std::string(), nullptr, list.title);
      preview->TemplateSet = owner.TemplateSource();
      reporting::TGridReport grid;
      grid.rows = list.rows;
      grid.sums = list.sums;
      for (const auto& [width, alignment] : list.columns) grid.columns.push_back({width, alignment});
      grid.title = list.title;
      grid.searchText = list.searchText;
      grid.pictograms = list.pictograms;
      preview->CreateGridPreview(grid);
      owner.SetPreview(std::move(preview));
    });
  };
  exporter->PrintHook = [owner = QPointer<QWidget>(call.owner)](reporting::TPreview& preview) {
    return PrintThroughDialog(preview.OutputWorkbook(), preview.Title, preview.Language(), owner);
  };
  return exporter;
}
