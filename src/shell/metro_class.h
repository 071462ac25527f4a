// TMetroClass: the main window's four pages (0 home, 1 settings, 2 data,
// 3 server) and the home page: news, the new-version label and the recent
// file tiles; it owns the register-file tabs (TFileClass) and the server
// page's tray icon (the window hides while the local web server runs; without
// a tray it stays and shows the server's page).
// Main thread.
#pragma once

#include <QPointer>
#include <QString>
#include <memory>

class TFileClass;
class TMainForm;
class TOfficePager;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTextBrowser;
class QWidget;

inline constexpr int kPageHome = 0;
inline constexpr int kPageSetup = 1;
inline constexpr int kPageData = 2;
inline constexpr int kPageServer = 3;

class TMetroClass {
 public:
  // Finds the pages and shows the home page (the first switch runs in full).
  explicit TMetroClass(TMainForm& window);
  ~TMetroClass();

  void ShowPage(int page);
  void ShowPreviousPage() { ShowPage(previousPage_); }
  int PageIndex() const { return pageIndex_; }
  int PreviousPage() const { return previousPage_; }

  void RefreshRecentFiles();
  // The new-version label, once the offered version text is known.
  void ShowVersionInfo(const QString& offeredVersion);
  void ShowNews();
  // Colours of the home page's panels, labels and tiles.
  void ApplyColours();

  // The server page's tray: menu, hint and balloon with the server's address.
  void BuildTrayMenu();
  // By the item's tag: 0 open the address, 1 stop the server, 2 close the window.
  void TrayMenuClick(int tag);
  void OpenServerPage();
  // Without a tray: the server page inside the window (address, open, stop, close).
  void ShowServerPanel();
  QSystemTrayIcon* TrayIcon() const { return tray_; }
  QMenu* TrayMenu() const { return trayMenu_; }
  const QString& TrayBalloon() const { return trayBalloon_; }
  // The web tile: (re)starts the local web server and shows the server page.
  void WebTileClick();
  // The web tile is usable only with a server installed; else its hint says why.
  void ApplyWebTile();

  TFileClass& Files() const { return *files_; }
  TMainForm& Window() const { return window_; }
  QWidget* FindHomePanel(const QString& name) const;

 private:
  bool LeavePage(int page);
  void EnterPage(int page);
  void HideInTray();
  TMainForm& window_;
  TOfficePager* pager_;
  std::unique_ptr<TFileClass> files_;
  QSystemTrayIcon* tray_ = nullptr;
  QMenu* trayMenu_ = nullptr;
  QString trayBalloon_;
  QWidget* serverPanel_ = nullptr;  // owned by the pager once added
  int serverPage_ = -1;
  int pageIndex_ = kPageData;
  int previousPage_ = kPageHome;
};
