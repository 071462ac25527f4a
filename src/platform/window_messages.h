// Messages from any thread to a window: a message number, two integers and a
// text payload, delivered as a Qt event on the receiving window's thread.
// A window hands out handles; a handle stays usable from any thread, and a
// message to a window that is gone is dropped. Posting queues the message;
// sending waits until the window has handled it.
#pragma once

#include <QtCore/QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QEvent;

// First message number of the program's own messages (as on Windows).
inline constexpr unsigned WM_USER = 0x0400;

// The program's messages, named here once; their numbers are fixed (WM_USER + n).
inline constexpr unsigned WM_SERVICE_PROGRESS = WM_USER;       // progress record of a service thread
inline constexpr unsigned WM_GRID_PASS = WM_USER + 1;          // lParam 100 while a grid pass runs
inline constexpr unsigned WM_ROW_UPDATE = WM_USER + 2;         // wParam LoadData, payload TUpdateRecord
inline constexpr unsigned WM_UPLOAD_PROGRESS = WM_USER + 3;    // progress record
inline constexpr unsigned WM_DOWNLOAD_PROGRESS = WM_USER + 4;  // progress record
inline constexpr unsigned WM_WORKBOOK_EVENT = WM_USER + 5;     // record: Caption path, Event 3 or 4
inline constexpr unsigned WM_ASYNC_RESULT = WM_USER + 6;       // progress record
inline constexpr unsigned WM_TASK_PROGRESS = WM_USER + 7;      // progress record, sent
inline constexpr unsigned WM_SECOND_START = WM_USER + 8;       // no parameters
inline constexpr unsigned WM_SAVE_PROGRESS = WM_USER + 9;      // progress record
inline constexpr unsigned WM_FORCE_CLOSE = WM_USER + 11;       // lParam 1: skip the snapshot

struct TWindowMessage {
  unsigned message = 0;
  std::int64_t wParam = 0;
  std::int64_t lParam = 0;
  std::string payload;  // JSON text; receivers read and clear it
};

namespace window_messages_detail {
struct WindowLink;
}

// A copyable reference to a message window; empty or stale handles are safe to use.
class TWindowHandle {
 public:
  TWindowHandle() = default;
  // True while the window lives (a hint: it may go right after).
  bool IsAlive() const;
  bool IsNull() const { return !link_; }

 private:
  friend class TMessageWindow;
  friend bool PostWindowMessage(const TWindowHandle&, TWindowMessage);
  friend bool SendWindowMessage(const TWindowHandle&, TWindowMessage);
  explicit TWindowHandle(std::shared_ptr<window_messages_detail::WindowLink> link)
      : link_(std::move(link)) {}
  std::shared_ptr<window_messages_detail::WindowLink> link_;
};

// The receiving end of a window: lives on the thread of its window (which must
// run an event loop) and calls the handler there for every message.
class TMessageWindow : public QObject {
 public:
  using Handler = std::function<void(TWindowMessage&)>;
  explicit TMessageWindow(Handler handler, QObject* parent = nullptr);
  ~TMessageWindow() override;

  TWindowHandle Handle() const { return TWindowHandle(link_); }

 protected:
  bool event(QEvent* event) override;

 private:
  friend bool SendWindowMessage(const TWindowHandle&, TWindowMessage);
  Handler handler_;
  std::shared_ptr<window_messages_detail::WindowLink> link_;
};

// Queues the message for the window; false (dropped) when the window is gone.
bool PostWindowMessage(const TWindowHandle& window, TWindowMessage message);
// Delivers the message and waits until the window has handled it; on the
// window's own thread the handler runs at once. False when the window is gone
// or went before handling it. The window's thread must keep its event loop
// running meanwhile (and must not wait for the sender).
bool SendWindowMessage(const TWindowHandle& window, TWindowMessage message);

// The application's main window, for messages without a given window. Set on
// the main thread when the main window is made.
void SetMainWindowHandle(const TWindowHandle& window);
TWindowHandle MainWindowHandle();
