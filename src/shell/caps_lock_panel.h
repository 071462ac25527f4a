// The status bar's Caps Lock indicator: "CAPS", dimmed while Caps Lock is
// off. The state is the keyboard lights' (Linux exposes them as LEDs), read
// again after a Caps Lock key and whenever the program becomes active.
#pragma once

#include <QObject>
#include <QPointer>
#include <string>

class QLabel;

class TCapsLockPanel : public QObject {
  Q_OBJECT
 public:
  // Shows the indicator in the panel and watches the application's keys; owned by the panel.
  explicit TCapsLockPanel(QLabel* panel, std::string ledFolder = "/sys/class/leds");
  void Refresh();
  bool On() const { return on_; }
  QLabel* Indicator() const { return panel_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QLabel> panel_;
  std::string ledFolder_;
  bool on_ = false;
};

// Whether any Caps Lock light under the folder is lit.
bool CapsLockLit(const std::string& ledFolder);
