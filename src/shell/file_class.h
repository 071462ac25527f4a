// TFileClass: the tabs of the open register files on the data page and the
// recently used files (local rows "recentfile", six per customer, shown on
// the home page's tiles). Each tab reads the file's name and shows the file's
// grid (TFileGrid); the active grid is served by the main window's search
// box, view and workplace selectors and fills its status panels. Main thread.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/load_data.h"
#include "foundation/update_record.h"
#include "shell/copy_item_form.h"
#include "store/register_files.h"

class QStackedWidget;
class QWidget;
class TMetroClass;
class TMetroTile;
class TOfficeTabSet;
class TFileGrid;

struct TFileTab {
  LoadData LD = ldNone;
  std::string TableName;  // the file's name in the files table ("lfile" of a recent row)
  std::int64_t CompanyID = 0;
  std::int64_t FileID = 0;
  TFileSlots Slots;
  QPointer<TFileGrid> Grid;  // what the tab shows
};

class TFileClass {
 public:
  TFileClass(TMetroClass& metro, TOfficeTabSet* tabSet, QStackedWidget* host, QList<TMetroTile*> recentTiles);

  // Opens the file with that identifier in a new tab (or shows its tab); false when it cannot.
  bool OpenDataFile(std::int64_t fileId);
  // Index -1 closes the active tab; false when there is none.
  bool CloseTab(int index);
  // The caption of the active tab (the file's name); empty without one.
  QString ActiveTabCaption() const;
  void CloseAllFiles();
  int TabOfFile(std::int64_t fileId) const;
  int OpenCount() const { return static_cast<int>(tabs_.size()); }
  const std::vector<TFileTab>& Tabs() const { return tabs_; }
  // The active grid's product dropped on the tab of index: copied or moved
  // into that tab's file; false when nothing was copied.
  bool DropOnTab(int index, TItemTransfer transfer, std::int64_t itemId);
  // The grid of the active tab; null without one.
  TFileGrid* ActiveGrid() const;
  // A row of the company, file, view or workplace tables changed or went on
  // the service: each grid follows; a grid whose company or file went closes.
  void RemoteUpdate(LoadData ld, const TUpdateRecord& record);
  // The main window's captions, selectors and search box for the active grid.
  void ShowCaptions();

  // Records the file as recent: six rows per customer at most (the oldest goes).
  void AddRecentFile(const TFileTab& tab);
  // Shows the current customer's recent files that the user may see on the tiles.
  void FillRecentFiles();
  const QList<TMetroTile*>& RecentTiles() const { return recentTiles_; }

 private:
  // Shows the error of a failed open (the limit, a registration or load failure).
  void ReportOpenFailure(std::uint8_t result, std::int64_t fileId, const TFileSlots& slots);
  // Records the file as recent, closes it in the store and frees its page.
  void CloseFileOfTab(const TFileTab& tab);
  void ShowTab(int index);

  TMetroClass& metro_;
  QPointer<TOfficeTabSet> tabSet_;
  QPointer<QStackedWidget> host_;
  QList<TMetroTile*> recentTiles_;
  std::vector<TFileTab> tabs_;
  int shownTab_ = -1;
};

// The tile caption of a recent file: its name sized by length and the company.
QString RecentFileCaption(const QString& fileName, const QString& company);
// Font size of a recent file's name: 11 below 22 characters, 9 up to 27, else 8.
int RecentFileFontSize(const QString& fileName);
// The company caption cut to fit width pixels in the tile font (" ..." appended when cut).
QString FitCompanyCaption(const QString& caption, int width);
