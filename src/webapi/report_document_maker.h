// The web API's safety cards and ADR forms through the report builder: one
// TPreview per document, filled by the document's builder and exported to
// PDF on the request thread. A kind without a builder answers Unavailable.
// Request threads.
#pragma once

#include <chrono>
#include <functional>

#include "reporting/preview.h"
#include "webapi/web_types.h"

class TServiceClient;

inline constexpr std::chrono::minutes kMissingTemplatePause{10};

// Fills the preview with one product's document; false when there is
// nothing to build from (no data object, no template).
using TWebDocumentFill = std::function<bool(reporting::TPreview& preview, const TWebDocumentRequest& request)>;

struct TWebDocumentBuilders {
  TWebDocumentFill safetyCard;
  TWebDocumentFill adrForm;
};

// The maker over the report builder; services gives each document its own
// report services (templates, translations, logos). A template the service
// did not have is not asked for again for kMissingTemplatePause.
TWebDocumentMaker MakeReportDocumentMaker(std::function<reporting::TReportServices()> services,
                                          TWebDocumentBuilders builders);

// The register's own builders over the signed-in client: the safety card of
// the product (in the request's language, with the register file's company)
// and its ADR form from the service's transport records. They read only the
// request and the register, never the program's current company or layout.
TWebDocumentBuilders MakeRegisterDocumentBuilders(TServiceClient& client);
