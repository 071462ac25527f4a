// TOfficePager: pages with a row of tabs above them; the tab row's height
// can be set (0 hides it). Windows use it for pages that switch in place,
// and a TTolvaPanel placed on it can hide its tabs and fold it. Main thread.
#pragma once

#include <QWidget>

class QStackedWidget;
class QTabBar;

class TOfficePager : public QWidget {
  Q_OBJECT
 public:
  explicit TOfficePager(QWidget* parent = nullptr);

  // Adds a page (owned) with a tab; its index.
  int AddPage(QWidget* page, const QString& caption);
  // A page's caption: its tab's text and the accessible names of tab and page.
  void SetPageCaption(int index, const QString& caption);
  int PageCount() const;
  QWidget* Page(int index) const;
  QWidget* ActivePage() const;
  int ActivePageIndex() const;
  void SetActivePage(int index);

  // Height of the tab row in pixels; 0 hides it.
  int TabRowHeight() const { return tabRowHeight_; }
  void SetTabRowHeight(int pixels);
  QTabBar* TabBar() const { return tabs_; }

  // The pager a page belongs to; null for any other widget.
  static TOfficePager* PagerOfPage(const QWidget* page);

 signals:
  void pageChanged(int index);

 private:
  QTabBar* tabs_;
  QStackedWidget* pages_;
  int tabRowHeight_ = 24;
};
