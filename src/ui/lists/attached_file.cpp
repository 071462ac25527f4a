/*
 * Opens the file behind a list cell, or shows a modal list when there are several to choose from.
 * ShowVtFile checks the rights, picks a TFileOpener method by table and column kind, and then
 * handles the returned TFound in one place. A result that is not wanted ends silently, either
 * because nothing was attached or because a list has already been shown; a wanted one must name an
 * existing file, otherwise an error is logged and displayed.
 */
#include "ui/lists/attached_file.h"

#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "foundation/files_folders.h"
#include "foundation/json_arrays.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/tolva_exception.h"
#include "records/row_fields.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/msds_files.h"
#include "store/result_table.h"
#include "store/user_rights.h"
#include "ui/lists/edit_list_window.h"
#include "ui/grid/grid_binder.h"
#include "ui/controls/label_panel.h"
#include "ui/dialogs/modal_run.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/ui_context.h"
#include "ui/window_services.h"

namespace {

constexpr std::uint8_t kAddonColumn = 73;
// A list of files: show file, no edit strip, one row checked at a time.
constexpr std::uint16_t kFileListOptions = eoShowFile | eoNoEditStrip | eoSingleCheck;

// The text of one field of a row; empty when the row or field is missing.
std::string RowField(TBasicData* table, std::int64_t id, const char* field) {
  return table ? RowTextField(*table, id, field).value_or(std::string()) : std::string();
}

bool RowExists(TBasicData* table, std::int64_t id) { return table && ::RowExists(*table, id); }

// What one call found: a local path to open, or a list to show.
struct TFound {
  bool wanted = false;  // a file was looked for (an empty path then is an error)
  std::string path;
  std::string fileName;
};

class TFileOpener {
 public:
  TFileOpener(QWidget* owner, TAllData& tables, std::string ownerCode)
      : owner_(owner), tables_(tables), ownerCode_(std::move(ownerCode)) {}

  // Marks the file as wanted before asking for the cached copy, so an empty path from the service
  // ends in the error message of ShowVtFile.
  TFound Cached(TServiceFileKind kind, const TServiceFileRef& ref, const std::string& file) {
    TFound f{true, {}, file};
    f.path = WindowServices().CachedFile(kind, ref, file, KindFolder(tables_.State(), kind));
    return f;
  }

  // A sheet: its one file, else the list of its files.
  TFound Sheet(std::int64_t id) {
    TMSDSFiles files;
    LoadMSDSFilesOfRow(tables_, files, TFilesTable::Fill, id);
    TBasicData* sheets = tables_.GetObject(ldMSDS);
    // Only a single file opens directly; none or several lead to the list below, provided the
    // sheet row exists.
    if (files.size() == 1) {
      const TMSDSFileRecord& f = files.front();
      // A filetyp other than 0 means the field already holds the path to open, so the cache is
      // bypassed. SheetFile and Addon follow the same rule.
      if (f.filetyp != 0) return {true, f.file, f.file};
      return Cached(TServiceFileKind::Msds, {f.file, sheets ? sheets->GetSchemaOfID(id) : ownerCode_, id}, f.file);
    }
    TBasicData* list = tables_.GetObject(ldMSDSI);
    if (list && RowExists(sheets, id)) {
      // All row IDs are passed, so ShowList hides nothing and preselects nothing (-1); the sheet's
      // ID goes along as the owner ID.
      ShowList(list, AllRowIds(*list), -1, id, RowField(sheets, id, "nazev_prod"));
    }
    return {};
  }

  TFound SheetFile(std::int64_t id, std::int64_t sheetId) {
    TBasicData* list = tables_.GetObject(ldMSDSI);
    const std::string file = RowField(list, id, "file");
    // Stays 0 when the text is no number, so a missing or unreadable filetyp is treated as a
    // cached service file.
    std::int64_t type = 0;
    TryTextToInt64(TrimUTF8(RowField(list, id, "filetyp")), type);
    if (type != 0) return {true, file, file};
    return Cached(TServiceFileKind::Msds, {file, ownerCode_, sheetId}, file);
  }

  TFound Addon(std::int64_t id) {
    TBasicData* addons = tables_.GetObject(ldAddon);
    const std::string file = RowField(addons, id, "fname");
    // No file name means nothing to open and no message, unlike DocTemplate, which reports a
    // missing file as an error.
    if (file.empty()) return {};
    std::int64_t type = 0;
    TryTextToInt64(TrimUTF8(RowField(addons, id, "filetyp")), type);
    if (type != 0) return {true, file, file};
    return Cached(TServiceFileKind::Addon, {file, ownerCode_, id}, file);
  }

  TFound DocTemplate(std::int64_t id) {
    TBasicData* templates = tables_.GetObject(ldDocTemplate);
    const std::string file = RowField(templates, id, "file");
    if (!templates || file.empty()) return {true, {}, file};
    return Cached(TServiceFileKind::DocTemplate, {file, templates->GetSchemaOfID(id), std::nullopt}, file);
  }

  // The list of the table restricted to ids, shown modally.
  void ShowList(TBasicData* table, const std::vector<std::int64_t>& ids, std::int64_t preselect,
                std::int64_t ownerId, const std::string& title) {
    TFormPtr<TvtEditForm> list = MakeForm<TvtEditForm>(owner_, table, nullptr, 0, kFileListOptions);
    list->setWindowFlag(Qt::Window);
    list->SetOwnerID(static_cast<std::int32_t>(ownerId));
    // The window is built over the whole table, so the restriction works by hiding the complement:
    // with rows 1 to 5 and ids 2 and 4, rows 1, 3 and 5 are hidden.
    std::vector<std::int64_t> others = AllRowIds(*table);
    others.erase(std::remove_if(others.begin(), others.end(),
                                [&ids](std::int64_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }),
                 others.end());
    if (!others.empty()) list->SetRowsHidden(others, true);
    // The row may be absent from the grid; it is selected only when NodeOfID gives a node above 0.
    if (preselect >= 0 && list->Binder()->NodeOfID(preselect) > 0)
      list->Binder()->SelectNode(list->Binder()->NodeOfID(preselect));
    if (!title.empty())
      if (auto* top = list->findChild<TLabelPanel*>(QStringLiteral("PanelTop"))) top->setText(UTF8ToStr(title));
    RunModal(*list, owner_, mrCancel);
  }

 private:
  QWidget* owner_;
  TAllData& tables_;
  std::string ownerCode_;
};

}  // namespace

// Reads the add-on IDs of a cell, written either as a JSON array or as numbers separated by commas
// or semicolons. Pieces that are not numbers are dropped, while order and duplicates are kept:
// "12; 15,x" gives 12 and 15.
std::vector<std::int64_t> AddonIDs(const std::string& cell) {
  const std::string text = TrimUTF8(cell);
  std::vector<std::int64_t> ids;
  if (!text.empty() && text.front() == '[') {
    for (const std::string& item : JSONToTextArray(text)) {
      std::int64_t id = 0;
      if (TryTextToInt64(TrimUTF8(item), id)) ids.push_back(id);
    }
    return ids;
  }
  std::string part;
  // The appended comma closes the last piece, which would otherwise never reach the conversion
  // below.
  for (char c : text + ",") {
    if (c != ',' && c != ';') {
      part += c;
      continue;
    }
    std::int64_t id = 0;
    if (TryTextToInt64(TrimUTF8(part), id)) ids.push_back(id);
    part.clear();
  }
  return ids;
}

// The meaning of firstId depends on the table: for a file of a sheet (ldMSDSI) it is the sheet's
// ID, for an add-on column with several IDs it is both the row to preselect and the owner ID. For
// the other tables it is not used. Document templates are opened without the rights check below.
void ShowVtFile(QWidget* owner, LoadData table, const std::string& fieldName, const std::string& ownerCode,
                std::uint8_t columnKind, std::int64_t firstId, std::int64_t rowId) {
  TAllData* tables = UiTables();
  if (!tables) return;
  const tState& state = tables->State();
  if (table != ldDocTemplate) {
    // Both rights are needed for private add-ons (one check asks for any of its rights).
    if (!state.HasRight({TUserRight::urReport}, TReport::Show, owner)) return;
    if (table == ldAddon && fieldName != "addonpublic" && !state.HasRight({TUserRight::urAddons}, TReport::Show, owner))
      return;
  }
  // An empty ownerCode falls back to the customer's own code, which the opener then uses in
  // references to cached files.
  TFileOpener opener(owner, *tables, ownerCode.empty() ? state.CustomerCode : ownerCode);
  TFound found;
  if (table == ldMSDS) {
    found = opener.Sheet(rowId);
  } else if (table == ldDocTemplate) {
    found = opener.DocTemplate(rowId);
  } else if (table == ldMSDSI) {
    found = opener.SheetFile(rowId, firstId);
  } else if (table == ldAddon) {
    found = opener.Addon(rowId);
  } else if (table >= ldtable0 && table <= ldtable49) {
    TBasicData* file = tables->GetObject(table);
    // In a data file the column kind decides: the add-on column reads its IDs from the clicked
    // field, while any other column leads to the sheet whose ID is in "bl", whatever field was
    // clicked.
    if (columnKind == kAddonColumn) {
      const std::vector<std::int64_t> ids = AddonIDs(RowField(file, rowId, fieldName.c_str()));
      // One ID opens at once and several are offered as a list; in the list case found stays
      // unwanted, so the function ends after the window closes.
      if (ids.size() == 1) found = opener.Addon(ids.front());
      else if (ids.size() > 1 && tables->GetObject(ldAddon))
        opener.ShowList(tables->GetObject(ldAddon), ids, firstId, firstId, {});
    } else {
      std::int64_t sheet = 0;
      // An empty, non-numeric or non-positive "bl" means the row has no sheet, and nothing
      // happens.
      if (TryTextToInt64(TrimUTF8(RowField(file, rowId, "bl")), sheet) && sheet > 0) found = opener.Sheet(sheet);
    }
  }
  if (!found.wanted) return;
  std::error_code ec;
  // The error_code overload keeps a file system failure from throwing; such a path counts as
  // missing, and so does a folder.
  if (found.path.empty() || !std::filesystem::is_regular_file(found.path, ec)) {
    ETolvaException e(TError::Err_file_exists, {found.fileName, "TStaticActions.ShowVtFile"});
    e.LogError();
    e.ShowError();
    return;
  }
  WindowServices().OpenFile(found.path);
}
