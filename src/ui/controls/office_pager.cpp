// The pager: a tab bar over a stack of pages.
#include "ui/controls/office_pager.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

TOfficePager::TOfficePager(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tabs_ = new QTabBar(this);
  tabs_->setObjectName(QStringLiteral("PagerTabs"));
  tabs_->setExpanding(false);
  tabs_->setDrawBase(false);
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("PagerPages"));
  layout->addWidget(tabs_);
  layout->addWidget(pages_, 1);
  SetTabRowHeight(tabRowHeight_);
  // The tab bar leads: a change of its current tab, by click or by code, switches the stack and is
  // then reported. Index -1, sent when no tab is left, is ignored.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (index < 0) return;
    pages_->setCurrentIndex(index);
    emit pageChanged(index);
  });
}

int TOfficePager::AddPage(QWidget* page, const QString& caption) {
  // The stack becomes the page's parent, so the page carries its pager as a property for
  // PagerOfPage to read.
  page->setProperty("officePager", QVariant::fromValue(static_cast<QObject*>(this)));
  // The page goes in before its tab: the first addTab makes tab 0 current and emits pageChanged(0)
  // at once, and listeners must find the page there.
  const int index = pages_->addWidget(page);
  tabs_->addTab(caption);
  SetPageCaption(index, caption);
  return index;
}

// The tab reads as its caption also while the tab row is hidden; the page reads as its tab.
void TOfficePager::SetPageCaption(int index, const QString& caption) {
  if (index < 0 || index >= PageCount()) return;
  tabs_->setTabText(index, caption);
  tabs_->setAccessibleTabName(index, caption);
  Page(index)->setAccessibleName(caption);
}

int TOfficePager::PageCount() const { return pages_->count(); }
QWidget* TOfficePager::Page(int index) const { return pages_->widget(index); }
QWidget* TOfficePager::ActivePage() const { return pages_->currentWidget(); }
int TOfficePager::ActivePageIndex() const { return pages_->currentIndex(); }

void TOfficePager::SetActivePage(int index) {
  if (index < 0 || index >= PageCount()) return;
  tabs_->setCurrentIndex(index);
  // A changed tab has already switched the page through currentChanged; this call covers a tab
  // that was current before, where no signal comes.
  pages_->setCurrentIndex(index);
}

void TOfficePager::SetTabRowHeight(int pixels) {
  // A negative height counts as 0 and hides the row.
  tabRowHeight_ = std::max(0, pixels);
  tabs_->setFixedHeight(tabRowHeight_);
  tabs_->setVisible(tabRowHeight_ > 0);
}

TOfficePager* TOfficePager::PagerOfPage(const QWidget* page) {
  if (!page) return nullptr;
  // A widget without the property yields a null object, and the cast passes that on as null.
  return qobject_cast<TOfficePager*>(page->property("officePager").value<QObject*>());
}
