// TFormStatusBar: a window's status bar made of panels of fixed widths; the
// last panel takes the rest. The base form shows hints in one of them.
#pragma once

#include <QLabel>
#include <QList>
#include <QStatusBar>

class TFormStatusBar : public QStatusBar {
  Q_OBJECT
 public:
  explicit TFormStatusBar(QWidget* parent = nullptr);

  // A new panel of that width (0: stretches); its index.
  int AddPanel(int width);
  int PanelCount() const { return panels_.size(); }
  QLabel* Panel(int index) const;
  // Left edge of the panel at index (the sum of the widths before it).
  int PanelLeft(int index) const;
  void ClearPanels();

 private:
  QList<QLabel*> panels_;
};
