// The web API's safety cards and ADR forms through the report builder: one
// TPreview per document, filled by the document's builder and exported to
// PDF on the request thread. A kind without a builder answers Unavailable.
// Request threads.
#pragma once

#include <functional>

#include "webapi/web_types.h"

namespace reporting {
class TPreview;
}
class TServiceClient;

// Fills the preview with one product's document; false when there is
// nothing to build from (no data object, no template).
using TWebDocumentFill = std::function<bool(reporting::TPreview& preview, const TWebDocumentRequest& request)>;

struct TWebDocumentBuilders {
  TWebDocumentFill safetyCard;
  TWebDocumentFill adrForm;
};

// The maker over the report builder with the program's service client.
TWebDocumentMaker MakeReportDocumentMaker(TServiceClient& client, TWebDocumentBuilders builders);
