// TStatusMarquee: a status text too long for its place, scrolled from right
// to left in a loop.
#pragma once

#include <QTimer>
#include <QWidget>

class TStatusMarquee : public QWidget {
  Q_OBJECT
 public:
  explicit TStatusMarquee(QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  // Starts scrolling with the text's left edge offset pixels in from the right.
  void Start(int startOffset);
  void Stop();
  bool IsRunning() const { return timer_.isActive(); }
  int Offset() const { return offset_; }

 signals:
  // One scroll step was taken; offset is the text's new left edge.
  void stepped(int offset);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Step();

  QString text_;
  QTimer timer_;
  int offset_ = 0;
};
