// TFooterTree: a tree list with one extra row under its rows, the footer:
// one text per column, aligned with the header's cells and moving with them
// when columns are resized or the list scrolls sideways. It sits in the
// margin below the rows, so the rows and their scrolling are unaffected; it
// shows only while the header does. Main thread.
#pragma once

#include <QString>
#include <QTreeWidget>
#include <vector>

class TFooterTree : public QTreeWidget {
  Q_OBJECT
 public:
  explicit TFooterTree(QWidget* parent = nullptr);

  bool ShowFooter() const { return showFooter_; }
  void SetShowFooter(bool on);
  QString FooterText(int column) const;
  void SetFooterText(int column, const QString& text);
  // Where the footer row is drawn, in the tree's coordinates; empty while it is not shown.
  QRect FooterRect() const;

 protected:
  void updateGeometries() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class TFooterRow;
  void PlaceFooter();

  TFooterRow* row_ = nullptr;
  std::vector<QString> texts_;
  bool showFooter_ = false;
};
