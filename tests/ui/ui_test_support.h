// What the window tests share: the one application object of the program,
// tables filled from the stand-in's seed rows in a language, and a way to
// act on a modal dialog once it shows.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/error_presenter.h"
#include "store/all_data.h"
#include "store/columns_info.h"
#include "store/app_state.h"
#include "ui/window_placement.h"

// The store with the translation and info tables holding the seed rows of
// one language ("CZ", "EN"); extra rows (a JSON array of {"id","data"}) go
// into the translation table as well. Installed as the windows' tables
// while it lives.
class TSeedTables {
 public:
  explicit TSeedTables(const std::string& language, const std::string& extraTranslatorRows = {});
  ~TSeedTables();
  TAllData& Tables() { return *tables_; }
  TBasicData* Translator() const;
  // Adds rows to the translation table.
  void PutTranslator(const std::string& rows);
  // Adds rows to the info table.
  void PutInfo(const std::string& rows);
  // Adds the table when missing and puts the seed file's rows into it.
  void PutSeedFile(LoadData table, const std::string& file);

 private:
  tState state_;
  std::unique_ptr<TAllData> tables_;
};

// The translation seed rows of a language (a JSON array of {"id","data"}).
std::string SeedTranslatorRows(const std::string& language);

// Window placements kept as the program keeps them, in a store of the test's
// own (none from earlier tests); the default store again when it goes.
class TKeptPlacements : public IWindowPlacementStore {
 public:
  TKeptPlacements() { SetWindowPlacementStore(this); }
  ~TKeptPlacements() override { SetWindowPlacementStore(nullptr); }
  TKeptPlacements(const TKeptPlacements&) = delete;
  TKeptPlacements& operator=(const TKeptPlacements&) = delete;
  std::optional<QByteArray> LoadPlacement(const QString& name) override {
    const auto it = kept_.find(name);
    if (it == kept_.end()) return std::nullopt;
    return it->second;
  }
  void SavePlacement(const QString& name, const QByteArray& geometry) override { kept_[name] = geometry; }

 private:
  std::map<QString, QByteArray> kept_;
};

// Runs action on the modal dialog as soon as one is shown (checked every few ms).
void WhenModalShows(std::function<void(QWidget* dialog)> action);
// Presses a key on the widget that has the focus in the dialog.
void PressKey(QWidget* dialog, int key);
// The folder of the build where screenshots go.
std::string ScreenshotFolder();

// An error presenter that only keeps the messages shown.
class TRecordingPresenter : public IErrorPresenter {
 public:
  int ShowTextMessage(const TErrorBox& box) override {
    shown.push_back(box.message);
    details.push_back(box.detail);
    return 1;
  }
  void ShowSystemBox(const TErrorBox& box) override {
    shown.push_back(box.message);
    details.push_back(box.detail);
  }
  void SendErrorReport(const ETolvaException&) override {}
  std::vector<std::string> shown;
  std::vector<std::string> details;  // the box's second text, beside each message
};

// A visible column definition (width 150).
TColumnInfo TestColumn(const char* field, const char* caption, std::uint8_t typeCode = 0, bool visible = true);

// --- checks over a built window

// Shown texts that do not fit: visible labels, buttons and check boxes of
// window whose text is wider than their room by the font's metrics, and
// visible inputs that overlap one another. One line per fault; none when
// the window is sound. The window must be shown and laid out.
std::vector<std::string> LayoutFaults(QWidget* window);

// Named controls of window (and the named actions of its menus) whose
// caption or accessible name is empty where a user reads one, or holds a
// text of the other language: in "EN" a Czech text (one with Czech letters
// or a Czech row's own text), in "CZ" an English row's own text. One line
// per fault.
std::vector<std::string> LanguageFaults(QWidget* window, const std::string& language);

// The widgets that take the focus one after another when Tab is pressed
// steps times, starting with the focus on start.
std::vector<QWidget*> TabChain(QWidget* start, int steps);
// Whether b comes after a when reading the window row by row, left to right.
bool ReadsAfter(QWidget* a, QWidget* b);
// Saves the picture of a shown window as fileName in the screenshot folder
// and fails the test for each of the window's layout faults.
void ShootAndCheck(QWidget* window, const QString& fileName);
