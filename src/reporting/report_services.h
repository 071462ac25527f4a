// The report builder's services over the running program: translations and
// statement rows from the register, the template cache and the company logos
// of the data service, the error sheet's facts from the program state.
// Threads: the caller of the builder (main thread or a web API request thread).
#pragma once

#include "platform/window_messages.h"
#include "reporting/preview.h"

class QObject;
class TServiceClient;

namespace reporting {

// owner: the owner of any download thread the lookups start; progressWindow
// (may be none) receives the building progress as WM_TASK_PROGRESS, sent.
TReportServices MakeReportServices(TServiceClient& client, const QObject* owner,
                                   const TWindowHandle& progressWindow = {});

struct TLabelBuildContext;  // label_template_data.h
// What label records need of the program: its batch-number setting, the
// companies' document logos ("<id>_dlogo.png", fetched and waited for) and
// the error display of the calling thread.
TLabelBuildContext MakeLabelBuildContext(TServiceClient& client, const QObject* owner);

}  // namespace reporting
