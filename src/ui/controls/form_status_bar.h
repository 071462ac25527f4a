// TFormStatusBar: a window's status bar made of panels of fixed widths; the
// last panel takes the rest. The base form shows hints in one of them; a
// panel can also show the progress of background work as a bar under its text.
#pragma once

#include <QLabel>
#include <QList>
#include <QStatusBar>

// One panel: a text (rich text allowed) or, in progress style, a bar filled
// to the position in the theme's progress colour with the text over it.
class TStatusPanel : public QLabel {
  Q_OBJECT
 public:
  enum class Style { Html, Progress };
  explicit TStatusPanel(QWidget* parent = nullptr);

  Style PanelStyle() const { return style_; }
  void SetPanelStyle(Style style);
  // Percent of the bar, 0 to 100 (clamped).
  int Position() const { return position_; }
  void SetPosition(int percent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Style style_ = Style::Html;
  int position_ = 0;
};

class TFormStatusBar : public QStatusBar {
  Q_OBJECT
 public:
  explicit TFormStatusBar(QWidget* parent = nullptr);

  // A new panel of that width (0: stretches); its index.
  int AddPanel(int width);
  int PanelCount() const { return panels_.size(); }
  TStatusPanel* Panel(int index) const;
  // Left edge of the panel at index (the sum of the widths before it).
  int PanelLeft(int index) const;
  void ClearPanels();

 private:
  QList<TStatusPanel*> panels_;
};
