// TSplashForm: the borderless window shown from the start until the main
// window exists. The caption slides in and brightens; the data module writes
// its status into InitLbl, and the update thread's progress of the first pull
// arrives as WM_SERVICE_PROGRESS. Not translated. Main thread.
#pragma once

#include <QWidget>
#include <memory>

#include "foundation/thread_progress.h"

class QLabel;
class QTimer;
class TLabelPanel;
class TMessageWindow;

class TSplashForm : public QWidget {
  Q_OBJECT
 public:
  explicit TSplashForm(QWidget* parent = nullptr);
  ~TSplashForm() override;

  // One tick of the caption's slide (also run by the timer every 10 ms).
  void Step();
  // Shows the progress record in the progress label.
  void ShowProgress(const TThreadProgressInfo& info);
  // The status line written by the data module.
  void SetStatusText(const QString& text);
  // Where threads send WM_SERVICE_PROGRESS progress while the splash shows.
  TWindowHandle Handle() const;

  QLabel* ProgressLabel() const { return pctlabel_; }
  QLabel* StatusLabel() const { return initLbl_; }
  TLabelPanel* CaptionPanel() const { return caption_; }
  int Count() const { return count_; }
  bool Sliding() const;

 private:
  void HandleMessage(TWindowMessage& message);

  TLabelPanel* caption_;
  QLabel* pctlabel_;
  QLabel* initLbl_;
  QTimer* timer_;
  TMessageWindow* messages_;
  int count_ = 0;
  bool textsLoaded_ = false;
  QString statusText_;
};

// The splash window while it exists; null before and after.
TSplashForm* SplashForm();
