// THelpForm: the program's help in a window of its own: the help page of the
// help folder in one web view, its chapter menu in another, a search box that
// highlights hits and moves on to the next one, and the help as PDF. The help
// page runs no script of its own; the menu runs only the program's script,
// which talks to the window over a web channel. Outside links open in the
// desktop's browser, and only http(s) ones. One window per run, kept hidden
// when closed. Main thread.
#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/help/help_menu.h"
#include "ui/base_form.h"

class QLineEdit;
class QPushButton;
class QUrl;
class QWebChannel;
class QWebEngineView;
class TAllData;
class TServiceClient;

// What the menu page's script reaches over the channel.
class THelpMenuBridge : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
 public slots:
  // The menu marked this link (its identifier) as the active one.
  void activated(const QString& id) { emit linkActivated(id); }
  // The menu's script is connected.
  void ready() { emit channelReady(); }
 signals:
  void channelReady();
  // Asks the menu to mark and show the link of this identifier.
  void gotoTarget(const QString& id);
  void linkActivated(const QString& id);
};

class THelpForm : public TAdvToolBarFormPatched {
  Q_OBJECT
 public:
  // client may be null (no service): the help folder is used as it is.
  THelpForm(QWidget* owner, TServiceClient* client, TAllData& registry, std::string helpFolder,
            std::string language);
  ~THelpForm() override;

  // Shows the window at the chapter of a help context; 0 only shows it.
  void ShowContext(int context);
  // Highlights the text in the help page; the same text again moves to the next hit.
  void FindAndHighlight(const QString& text);
  void ExportPdf();

  bool HelpReady() const { return helpReady_; }
  const std::string& MainFile() const { return mainFile_; }
  const std::string& HelpFolder() const { return helpFolder_; }
  const THelpPageRecords& Records() const { return records_; }
  QWebEngineView* MenuBrowser() const { return menuBrowser_; }
  QWebEngineView* ContentBrowser() const { return contentBrowser_; }
  const QString& LastSearch() const { return lastSearch_; }
  int MatchIndex() const { return matchIndex_; }
  // Hits of the last search (-1 before its answer).
  int MatchCount() const { return matchCount_; }
  // The menu link the menu marked last.
  const QString& ActiveMenuLink() const { return activeLink_; }
  // The fragment the content page was last sent to.
  const QString& ContentTarget() const { return contentTarget_; }
  // Opens a downloaded PDF or an outside address; tests replace it.
  std::function<void(const std::string& target, bool link)> OpenOutside;

  bool ContentNavigation(const QUrl& url, bool linkClicked);
  bool MenuNavigation(const QUrl& url, bool linkClicked);

 signals:
  void helpLoaded();
  void searched();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildTop();
  void SetUpMenuPage();
  void SetUpContentPage();
  void BuildBottom();
  void LoadPages();
  void ContentLoaded();
  void GoToTarget(const std::string& target);
  void RunSearch();
  bool SearchKey(QKeyEvent* event);
  QUrl MainFileUrl(const QString& fragment) const;

  TServiceClient* client_;
  TAllData& registry_;
  std::string helpFolder_, language_, mainFile_;
  THelpPageRecords records_;
  QWebEngineView* menuBrowser_ = nullptr;
  QWebEngineView* contentBrowser_ = nullptr;
  QWebChannel* channel_ = nullptr;
  THelpMenuBridge* bridge_ = nullptr;
  QLineEdit* search_ = nullptr;
  QPushButton* export_ = nullptr;
  bool helpReady_ = false;
  bool menuReady_ = false;
  QString lastSearch_ = QStringLiteral("@#$%^&**(");
  int matchIndex_ = 1;
  int matchCount_ = -1;
  int searchSerial_ = 0;
  QString activeLink_, contentTarget_;
  // A page being destroyed answers its pending scripts; by then the window is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

