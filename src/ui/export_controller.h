// The export buttons of a document window as the window layer sees them: one
// controller drives the export button (preview) and the button beside it
// (output kinds, exported at once). The report layer implements it; a window
// gets one through its services and owns it. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "records/report_output.h"

class QWidget;
class TTolvaGlowButton;
struct TListReportCall;

class IExportController {
 public:
  virtual ~IExportController() = default;
  // Groups the menus by template variant (the customer has his own template).
  virtual void SetTemplateMenu(bool on) = 0;
  // Runs the first entry of the second button's menu (or the main button's) as if clicked.
  virtual void RunFirstOutput(bool second) = 0;
  // True from a choice until its preview closed or its export ended.
  virtual bool Busy() const = 0;
};

// What a list window hands over for its controller. prepare is called for
// every choice: it builds the list's report call for the chosen output and
// passes it to build, while the tables the call points to are alive.
struct TListExporterCall {
  QWidget* owner = nullptr;
  TTolvaGlowButton* mainButton = nullptr;
  TTolvaGlowButton* secondButton = nullptr;
  std::string key;
  std::uint8_t outputs = 0;
  bool templateMenu = false;
  std::function<void(const TReportOutPut& output, const std::function<void(const TListReportCall&)>& build)> prepare;
};
