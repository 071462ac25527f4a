// What the window tests share: the one application object of the program,
// tables filled from the stand-in's seed rows in a language, and a way to
// act on a modal dialog once it shows.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "foundation/error_presenter.h"
#include "store/all_data.h"
#include "store/columns_info.h"
#include "store/app_state.h"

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
    return 1;
  }
  void ShowSystemBox(const TErrorBox& box) override { shown.push_back(box.message); }
  void SendErrorReport(const ETolvaException&) override {}
  std::vector<std::string> shown;
};

// A visible column definition (width 150).
TColumnInfo TestColumn(const char* field, const char* caption, std::uint8_t typeCode = 0, bool visible = true);
