// How errors reach the user once windows exist: the program's message dialog,
// or the system box before the translations are there. Installed by
// SetupUiApplication. Main thread.
#pragma once

#include "foundation/error_presenter.h"

class TWindowErrorPresenter : public IErrorPresenter {
 public:
  int ShowTextMessage(const TErrorBox& box) override;
  void ShowSystemBox(const TErrorBox& box) override;
  // Through the program's error report handler (ui_context.h); logged while none is set.
  void SendErrorReport(const ETolvaException& error) override;
};
