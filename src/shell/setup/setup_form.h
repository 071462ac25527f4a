// TSetupForm: the settings hub on the main window's settings page: a column
// of tiles on the left (one per group the user's rights allow) and, for a
// list group, a tab per list above the embedded editable list of the chosen
// tab. Records are added, edited and deleted there with their kinds' editors.
// Main thread.
#pragma once

#include <QPointer>
#include <QWidget>
#include <map>
#include <vector>

#include "shell/setup/setup_lists.h"
#include "ui/form_ptr.h"

class QMenu;
class QTabBar;
class QToolButton;
class QVBoxLayout;
class TGenericSetupForm;
class TvtEditForm;

class TSetupForm : public QWidget {
  Q_OBJECT
 public:
  explicit TSetupForm(QWidget* parent = nullptr);
  ~TSetupForm() override;

  // Refreshes the tiles by the user's rights and shows the active group.
  void ShowSetup();
  // Leaves the page: the embedded list is released.
  void LeaveSetup();
  // The program settings page's request to close the open data files, cleared.
  bool TakeReloadRequest();
  // Nothing is asked any more (the main window closes).
  void DiscardSettingsChanges();
  // Translates the tiles again after a change of the language.
  void RetranslateSetup();

  int ActiveGroup() const { return activeGroup_; }
  // Shows the group of that tag (its tile must be visible); false otherwise.
  bool ChooseGroup(int group);
  QToolButton* Tile(int group) const;
  QTabBar* Tabs() const { return tabs_; }
  // The kinds of the tabs shown, in order.
  std::vector<LoadData> TabKinds() const;
  TvtEditForm* ListEditor() const;
  // The program settings page; null until the program group was first shown.
  TGenericSetupForm* SettingsPage() const { return settingsPage_; }

  // An entry of the history menu: a list, or a data file (fileId > 0).
  struct THistoryEntry {
    LoadData kind = ldNone;
    std::int64_t fileId = 0;
    QString caption;
  };
  // The history menu, rebuilt as it opens; FillHistoryMenu does it at once.
  QMenu* HistoryMenu() const { return historyPopup_; }
  QToolButton* FunctionButton() const { return function_; }
  void FillHistoryMenu();
  // Loads the change log of the entry's whole table into the history list.
  void ShowHistoryOf(const THistoryEntry& entry);

 private:
  void BuildTiles();
  void UpdateMenuByRights();
  void ShowMenuGroup();
  void ShowListEditor(int tab);
  void ReleaseListEditor();
  void AddHistoryEntry(QMenu* menu, const THistoryEntry& entry);
  void FillHistoryGroup(QMenu* menu, int group);

  int activeGroup_ = -1;
  bool switching_ = false;
  QWidget* menu_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QToolButton* function_ = nullptr;
  QMenu* historyPopup_ = nullptr;
  QWidget* panel1_ = nullptr;
  QWidget* emptyPage_ = nullptr;
  std::map<int, QToolButton*> tiles_;
  std::vector<TSetupListEntry> shownLists_;
  TFormPtr<TvtEditForm> list_;
  TGenericSetupForm* settingsPage_ = nullptr;
};
