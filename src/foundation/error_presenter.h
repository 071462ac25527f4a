// How an error reaches the user: the windows fill this in at start. Without a
// presenter (service mode, tests) an error that is to be shown is only logged.
#pragma once

#include <string>

class ETolvaException;
class QObject;

// What the error box shows.
struct TErrorBox {
  std::string message;      // the content
  std::string detail;       // instruction line (caption of the system box)
  std::string reportOffer;  // caption of the report check box; empty: no check box
  int boxKind = 4;          // kBoxKindError or kBoxKindInfo
  QObject* owner = nullptr;  // parent of the box; null when none or already gone
};

// Answer of the program's message dialog when the report box was ticked and confirmed.
inline constexpr int kDialogAnswerReport = 14;

class IErrorPresenter {
 public:
  virtual ~IErrorPresenter() = default;
  // The program's message dialog; returns its answer. Main thread.
  virtual int ShowTextMessage(const TErrorBox& box) = 0;
  // Before the translations exist: error beep and a task-modal system box
  // with the error icon, the message as text and the detail as caption.
  virtual void ShowSystemBox(const TErrorBox& box) = 0;
  // Sends the error report the user asked for. Main thread.
  virtual void SendErrorReport(const ETolvaException& error) = 0;
};

// Set by the windows at start and cleared at the end (main thread).
void SetErrorPresenter(IErrorPresenter* presenter);
IErrorPresenter* ErrorPresenter();
