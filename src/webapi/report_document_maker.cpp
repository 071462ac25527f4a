// The web API's documents through the report builder.
#include "webapi/report_document_maker.h"

#include <filesystem>
#include <utility>

#include "reporting/preview.h"

TWebDocumentMaker MakeReportDocumentMaker(std::function<reporting::TReportServices()> services,
                                          TWebDocumentBuilders builders) {
  return [services = std::move(services), builders = std::move(builders)](const TWebDocumentRequest& request) {
    const TWebDocumentFill& fill =
        request.kind == TWebDocumentKind::SafetyCard ? builders.safetyCard : builders.adrForm;
    if (!fill) return TWebDocumentResult::Unavailable;
    reporting::TPreview preview(services(), request.language, "adr", nullptr, request.title);
    if (!fill(preview, request)) return TWebDocumentResult::NoData;
    if (!preview.ExportToFile(request.pdfPath, TPreviewOutput::pfPdf) || !std::filesystem::exists(request.pdfPath))
      return TWebDocumentResult::NoData;
    return TWebDocumentResult::Made;
  };
}
