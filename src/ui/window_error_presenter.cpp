/*
 * Shows an error as the program's task dialog or as the plain error box, and hands error reports
 * to the window services.
 */
#include "ui/window_error_presenter.h"

#include <QWidget>

#include "foundation/log.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "ui/measure_helpers.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/window_services.h"
#include "ui/ui_context.h"

int TWindowErrorPresenter::ShowTextMessage(const TErrorBox& box) {
  // The owner need not be a widget; the check makes the cast valid, and any other owner gives a
  // dialog without one.
  QWidget* owner = box.owner && box.owner->isWidgetType() ? static_cast<QWidget*>(box.owner) : nullptr;
  // Every kind except info gets the error icon.
  return ShowTaskDialog(box.message, box.detail, {mrOk}, owner, box.reportOffer,
                        box.boxKind == kBoxKindInfo ? qiInformation : qiError);
}

void TWindowErrorPresenter::ShowSystemBox(const TErrorBox& box) {
  ShowErrorBox(UTF8ToStr(box.message), UTF8ToStr(box.detail));
}

void TWindowErrorPresenter::SendErrorReport(const ETolvaException& error) {
  try {
    WindowServices().SendErrorReport(error);
  } catch (const std::exception& e) {
    // The report is about an error already shown: its own failure is only logged.
    TTolvaLog::Write(TLogLevel::Error, "SendErrorReport", e.what());
  }
}
