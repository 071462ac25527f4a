/*
 * Puts off a step until a hidden widget gets its next show event. The step waits in a child object
 * of the widget that is found again by its object name, so a newer step replaces the older one,
 * and a widget destroyed unshown takes its step along.
 */
#include "ui/when_shown.h"

#include <QEvent>
#include <QWidget>
#include <utility>

namespace {

// The widget's waiting step; it removes itself once the step has run.
class TWhenShown : public QObject {
 public:
  explicit TWhenShown(QWidget* widget) : QObject(widget) {
    setObjectName(QStringLiteral("WhenShownStep"));
    widget->installEventFilter(this);
  }
  void SetStep(std::function<void()> step) { step_ = std::move(step); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched == parent()) {
      watched->removeEventFilter(this);
      const std::function<void()> step = std::exchange(step_, nullptr);
      deleteLater();
      // The object stays a child until deleteLater takes effect; without the name, Waiting cannot
      // pick it for a new step.
      setObjectName({});
      if (step) step();
    }
    return false;
  }

 private:
  std::function<void()> step_;
};

TWhenShown* Waiting(QWidget* widget) {
  QObject* child = widget->findChild<QObject*>(QStringLiteral("WhenShownStep"), Qt::FindDirectChildrenOnly);
  return dynamic_cast<TWhenShown*>(child);
}

}  // namespace

void WhenShown(QWidget* widget, std::function<void()> step) {
  if (!widget || !step) return;
  if (widget->isVisible()) {
    step();
    return;
  }
  TWhenShown* waiting = Waiting(widget);
  if (!waiting) waiting = new TWhenShown(widget);
  waiting->SetStep(std::move(step));
}
