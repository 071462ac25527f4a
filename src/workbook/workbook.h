// The workbook of the spreadsheet engine: its sheets in order, the active sheet,
// the shared style table, workbook names and document properties. Movable, not
// copyable; copy sheets with copySheet. One thread at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/sheet.h"
#include "workbook/style.h"

namespace workbook {

struct DocumentProperties {
  std::string title;
  std::string subject;
  std::string author;
  std::string lastModifiedBy;
  std::string company;
  std::string created;   // ISO 8601 ("2026-12-14T08:00:00Z"); empty: the time of saving
  std::string modified;  // ISO 8601; empty: the time of saving
};

class Workbook {
 public:
  // An empty workbook without sheets; add at least one before saving.
  Workbook();
  ~Workbook();
  Workbook(Workbook&&) noexcept;
  Workbook& operator=(Workbook&&) noexcept;
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  // --- Sheets, counted from 1. Bad indexes throw ETolvaException(Err_Invalid_range).
  int sheetCount() const { return static_cast<int>(sheets_.size()); }
  Sheet& sheet(int index);
  const Sheet& sheet(int index) const;
  // Looks a sheet up by name without regard to case; nullptr when there is none.
  Sheet* findSheet(std::string_view name);
  const Sheet* findSheet(std::string_view name) const;
  // Index of the named sheet (case ignored), 0 when there is none.
  int sheetIndex(std::string_view name) const;
  // Index of a sheet of this workbook, 0 when it belongs to another.
  int indexOf(const Sheet& sheet) const;
  // Inserts a new sheet at position (1 = first; 0 or beyond the end = last).
  // Throws Err_invalid_name for an invalid name, Err_Unique_Value for a taken one.
  Sheet& addSheet(std::string_view name, int position = 0);
  // Same errors as addSheet; renaming a sheet to its own name in other case is allowed.
  void renameSheet(int index, std::string_view name);
  // Throws Err_PreserveLastItem for the only sheet.
  void deleteSheet(int index);
  void moveSheet(int from, int to);
  // Copies a sheet of this or another workbook to position (0 = last) with its cells,
  // styles, sizes, merges, pictures, page setup, header, footer and their pictures.
  // The copy takes name, or the source's name; a taken name gets " (2)", " (3)" ...
  // A copy from another workbook takes its tables too, each under a name free here
  // ("Items_2" when "Items" is taken; the copy's formulas follow the new name).
  Sheet& copySheet(const Sheet& source, int position = 0, std::string_view name = {});

  int activeSheetIndex() const { return active_; }
  void setActiveSheet(int index);
  Sheet& activeSheet() { return sheet(active_); }
  const Sheet& activeSheet() const { return sheet(active_); }

  // Why a name cannot name a new sheet here, or empty when it can (ignoreIndex: the
  // sheet being renamed). The rules: 1 to 31 characters, none of \ / * [ ] : ?, no
  // apostrophe at either end, unique without regard to case.
  std::string sheetNameProblem(std::string_view name, int ignoreIndex = 0) const;
  static bool isValidSheetName(std::string_view name);

  // --- Styles shared by all sheets. Id 0 is the default format.
  StyleId addStyle(const Style& style);
  const Style& style(StyleId id) const;
  std::size_t styleCount() const;
  // Replaces the default format (id 0), such as the default font.
  void setDefaultStyle(const Style& style);

  // --- Names of the whole workbook (sheet names live in Sheet::definedNames).
  std::vector<DefinedName>& definedNames() { return names_; }
  const std::vector<DefinedName>& definedNames() const { return names_; }

  DocumentProperties& properties() { return properties_; }
  const DocumentProperties& properties() const { return properties_; }

  // What the file this workbook was read from held that a write leaves out (part
  // names; a drawing's shape as "part (name)"): the warning of a save.
  const std::vector<std::string>& leftOutOnWrite() const;

  // Internal pools shared with the sheets and the file readers and writers.
  detail::WorkbookData& data() { return *data_; }
  const detail::WorkbookData& data() const { return *data_; }

 private:
  void copyTablesFrom(const Sheet& source, Sheet& copy);

  std::unique_ptr<detail::WorkbookData> data_;
  std::vector<std::unique_ptr<Sheet>> sheets_;
  std::vector<DefinedName> names_;
  DocumentProperties properties_;
  int active_ = 0;
};

}  // namespace workbook
