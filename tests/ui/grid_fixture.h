// The 100 000 product rows that the grid tests share: a store with the
// product list table, its column definitions and the local settings and view
// tables, built once per test program in memory, and a provider that draws
// pictograms, links and struck-through codes. Shared by the window tests and
// the grid benchmark.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "store/all_data.h"
#include "store/app_state.h"
#include "ui/grid/cell_text_provider.h"

class TBasicData;

// Grid columns of the fixture, in order.
enum TFixtureColumn { fcName, fcCode, fcStatements, fcPictograms, fcLink, fcAmount, fcColumnCount };

class TGridTestProvider : public ICellTextProvider {
 public:
  TCellDisplay CellDisplay(const TCellRef& cell) override;
  std::uint8_t RowMarks(const TSQLTolvaTableDB& table, int row) override;
  int calls = 0;
  bool failOnName = false;  // raises for the name column
};

class TGridFixture {
 public:
  static constexpr int kRows = 100000;
  // The program's one fixture (made on first use, freed at the end).
  static TGridFixture& Get();
  static void Free();

  TAllData& Tables() { return *tables_; }
  TBasicData* Products() const;
  TGridTestProvider& Provider() { return provider_; }
  // Column captions and title of the list in "CZ" or "EN".
  void SetCaptionLanguage(const std::string& language);
  // The name of row id as the fixture made it.
  static std::string NameOf(int id);

 private:
  TGridFixture();
  tState state_;
  std::unique_ptr<TAllData> tables_;
  TGridTestProvider provider_;
};
