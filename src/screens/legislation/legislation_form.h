// TvtLegislativaForm: the legislation register: the list of laws and
// regulations, filtered by type and area, and a second tab on which chosen
// laws open in pages of their own, with back, forward, history, content
// menu and saving as PDF. Main thread.
#pragma once

#include <cstdint>
#include <memory>

#include <QPointer>
#include <string>
#include <vector>

#include "screens/legislation/legit_webbrowser.h"
#include "ui/lists/edit_list_window.h"

class QKeyEvent;
class QGridLayout;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolButton;
class TAllData;
class QCloseEvent;
class QPrinter;
class TEditBtn;

class TvtLegislativaForm : public TvtEditForm {
  Q_OBJECT
 public:
  // reportFolder: where documents are saved ("legislativa" is added).
  TvtLegislativaForm(QWidget* owner, TAllData& registry, TBasicData* table, TLegitWebbrowser::TLawFileReader reader,
                     std::string reportFolder, TLegitWebbrowser::TWebPageFetcher fetcher = {});
  ~TvtLegislativaForm() override;

  // Main tab 0 the list, 1 the documents.
  void MainTabChange(int tab);
  // Opens the law of the row (or switches to its page).
  void OpenDocument(std::int64_t rowId);
  void PageTabClose(int tab);
  void NavButtonClick(const char* name);
  void ApplyFilters();
  // The window's keys, also those typed in a document; true when consumed.
  // Where a key was pressed: the list side of the window or a document's browser.
  enum class TKeySource : std::uint8_t { Window, Browser };
  bool LegislationKeyDown(QKeyEvent* event, TKeySource source);
  // Command of the page menu by its tag (1000 + position, or a page position).
  void PagePopupClick(int tag);
  void ExportDocument();
  // The printer the page menu's print entries share (its page setup is kept).
  QPrinter& Printer();
  // The page of the active page tab, or null.
  TLegitWebbrowser* ShownPage() const;
  int PageCount() const { return static_cast<int>(pages_.size()); }
  QTabBar* PageTabs() const { return pageTabs_; }
  QTabBar* MainTabs() const;
  QMenu* NavMenu() const { return navMenu_; }
  QMenu* PagePopup() const { return pagePopup_; }
  void HistoryDropDown();
  void ContentDropDown();
  // The export's destination dialog is run through this (tests answer it); unset: modal.
  std::function<bool(QWidget& dialog)> RunExportDialog;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildStrip();
  void BuildMenus();
  TEditBtn* AddLawFilter(QGridLayout* grid, const char* name, const char* field, LoadData lookup, const char* preset,
                         int row);
  void BuildNavPanel(QWidget* strip);
  void BuildDocumentsPanel();
  void SwitchToPage(int tab);
  void UpdateNavButtons();
  void OpenLawLink(const std::string& idText, bool& handled);
  void PagePopupPopup(const QPoint& at);
  int PageOfRow(std::int64_t rowId) const;
  std::string LegText(const char* key, const char* column) const;

  TAllData& registry_;
  TBasicData* table_;
  TLegitWebbrowser::TLawFileReader reader_;
  TLegitWebbrowser::TWebPageFetcher fetcher_;
  std::string reportFolder_;
  QWidget* filterPanel_ = nullptr;
  QWidget* navPanel_ = nullptr;
  QWidget* docs_ = nullptr;
  TEditBtn* edt_typ_ = nullptr;
  TEditBtn* edt_part_ = nullptr;
  QTabBar* pageTabs_ = nullptr;
  QStackedWidget* host_ = nullptr;
  QMenu* navMenu_ = nullptr;
  QMenu* pagePopup_ = nullptr;
  std::unique_ptr<QPrinter> printer_;
  bool printing_ = false;  // the engine paints on the printer: the window stays
  std::vector<QPointer<TLegitWebbrowser>> pages_;
};
