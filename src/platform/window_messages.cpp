// Window messages over Qt's posted events. The link between handles and the
// window is a small shared block with its own mutex: posting happens under it,
// and the window clears it before it is destroyed, so no event is ever posted
// to a destroyed object. A blocking send carries a waiter that the event wakes
// when it is destroyed, handled or not, so a window that goes never leaves a
// sender waiting.
#include "platform/window_messages.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QThread>

#include <condition_variable>
#include <mutex>

namespace window_messages_detail {
struct WindowLink {
  std::mutex mutex;
  TMessageWindow* window = nullptr;  // null once the window is being destroyed
};
}  // namespace window_messages_detail

using window_messages_detail::WindowLink;

namespace {

QEvent::Type MessageEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

struct SendWaiter {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool handled = false;
};

class MessageEvent : public QEvent {
 public:
  MessageEvent(TWindowMessage message, std::shared_ptr<SendWaiter> waiter)
      : QEvent(MessageEventType()), message_(std::move(message)), waiter_(std::move(waiter)) {}

  ~MessageEvent() override {
    if (!waiter_) return;
    std::lock_guard lock(waiter_->mutex);
    waiter_->finished = true;
    waiter_->done.notify_all();
  }

  TWindowMessage& Message() { return message_; }
  void MarkHandled() {
    if (!waiter_) return;
    std::lock_guard lock(waiter_->mutex);
    waiter_->handled = true;
  }

 private:
  TWindowMessage message_;
  std::shared_ptr<SendWaiter> waiter_;
};

// Posts under the link's lock; false when the window is gone.
bool PostEvent(WindowLink& link, std::unique_ptr<MessageEvent> event) {
  std::lock_guard lock(link.mutex);
  if (!link.window) return false;
  QCoreApplication::postEvent(link.window, event.release());
  return true;
}

std::mutex gMainMutex;
TWindowHandle gMainWindow;  // guarded by gMainMutex

}  // namespace

bool TWindowHandle::IsAlive() const {
  if (!link_) return false;
  std::lock_guard lock(link_->mutex);
  return link_->window != nullptr;
}

TMessageWindow::TMessageWindow(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), link_(std::make_shared<WindowLink>()) {
  link_->window = this;
}

TMessageWindow::~TMessageWindow() {
  {
    std::lock_guard lock(link_->mutex);
    link_->window = nullptr;
  }
  // Messages still queued are deleted with their events, waking their senders.
  QCoreApplication::removePostedEvents(this, MessageEventType());
}

bool TMessageWindow::event(QEvent* event) {
  {
    // Events are posted under the link's lock; taking it here makes the
    // hand-over visible to thread checkers, which cannot see into Qt's queue.
    std::lock_guard lock(link_->mutex);
  }
  if (event->type() != MessageEventType()) return QObject::event(event);
  auto* message = static_cast<MessageEvent*>(event);
  if (handler_) handler_(message->Message());
  message->MarkHandled();
  return true;
}

bool PostWindowMessage(const TWindowHandle& window, TWindowMessage message) {
  if (!window.link_) return false;
  return PostEvent(*window.link_, std::make_unique<MessageEvent>(std::move(message), nullptr));
}

bool SendWindowMessage(const TWindowHandle& window, TWindowMessage message) {
  if (!window.link_) return false;
  WindowLink& link = *window.link_;
  TMessageWindow* own = nullptr;
  {
    std::lock_guard lock(link.mutex);
    if (!link.window) return false;
    if (link.window->thread() == QThread::currentThread()) own = link.window;
  }
  if (own) {
    // On the window's thread the window cannot go while we run: call it now.
    MessageEvent event(std::move(message), nullptr);
    return own->event(&event);
  }
  auto waiter = std::make_shared<SendWaiter>();
  if (!PostEvent(link, std::make_unique<MessageEvent>(std::move(message), waiter))) return false;
  std::unique_lock lock(waiter->mutex);
  waiter->done.wait(lock, [&] { return waiter->finished; });
  return waiter->handled;
}

void SetMainWindowHandle(const TWindowHandle& window) {
  std::lock_guard lock(gMainMutex);
  gMainWindow = window;
}

TWindowHandle MainWindowHandle() {
  std::lock_guard lock(gMainMutex);
  return gMainWindow;
}
