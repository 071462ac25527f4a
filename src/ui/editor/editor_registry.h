// TEditorRegistry: who edits a record of a table kind, and the kind's own
// rules inside the generic editor. A screen registers, for the table kinds it
// owns, an editor of its own (a product editor for ldMSDS, say) or hooks that
// the generic record editor calls (a field's lookup, amounts that follow
// each other, a check before the save). A kind nobody registered opens in the
// generic record editor without hooks. The window services' EditRecord
// dispatches through the program's registry. Main thread.
#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/editor_queries.h"
#include "store/file_upload.h"
#include "store/load_data.h"
#include "ui/window_services.h"

class QWidget;
class TJSONData;
class TvtEditDetailForm;

// How the record is checked for a copy of another row before a save.
struct TUniqueRule {
  bool check = true;  // false: the kind allows copies
  std::vector<TUniqueCondition> conditions;
  std::string keyField = "id";
  std::vector<int> labels{0};  // the controls whose labels the refusal names
};

// A kind's file upload (editor flag efUpload).
struct TUploadRule {
  // The file dialog's filter; the editor's caption goes before it when captionInFilter.
  QString filter;
  bool captionInFilter = false;
  // The list "filetyp" decides: its first item uploads the file, the others only
  // link it; the list locks once a file was chosen.
  bool byFileType = false;
  // The field that shows the chosen path; empty: none.
  std::string pathField;
  // A new record is refused without its file.
  bool required = false;
  // The file's checksum is kept for the save (UploadHash()).
  bool keepHash = false;
  // Fills the queued upload before the save.
  std::function<void(TvtEditDetailForm& editor, TUPloadFileRecord& upload)> fillUpload;
};

// A table kind's rules inside the generic record editor; each may be empty.
struct TEditorHooks {
  // The fields are built and hold the record: set up lookups, widths, what follows what.
  std::function<void(TvtEditDetailForm& editor)> beforeShow;
  // The user changed the field of control (never while the editor builds).
  std::function<void(TvtEditDetailForm& editor, QWidget* control)> changed;
  // Before a save, after the editor's own check of the first field: false
  // refuses the save (the hook has shown why and put the focus there).
  std::function<bool(TvtEditDetailForm& editor)> validate;
  // The service took the record.
  std::function<void(TvtEditDetailForm& editor)> afterSave;
  // A value was picked in a field's lookup or list (or the lookup cleared), after
  // the editor moved on to the next field.
  std::function<void(TvtEditDetailForm& editor, QWidget* control)> picked;
  // Replaces the check that the first field is filled: the index of the empty
  // control to refuse the save for, -1 when nothing is missing.
  std::function<int(const TvtEditDetailForm& editor)> emptyField;
  // Replaces the check that the first field's value is not in another row.
  std::function<TUniqueRule(const TvtEditDetailForm& editor)> unique;
  // Fields derived just before the record is written (editor flag efSaveCallback).
  std::function<void(TvtEditDetailForm& editor, TJSONData& data)> beforeSave;
  // The kind's upload; none: the upload button chooses nothing.
  std::optional<TUploadRule> upload;
  // The multi-language texts may all stay empty.
  bool textsMayStayEmpty = false;
  // A field that joins the row of the control at an index (efPlaceBeside).
  std::vector<std::pair<std::string, std::size_t>> besidePartners;
  // The main box's space between rows; 0: the editor's own.
  int rowSpacing = 0;
};

class TEditorRegistry {
 public:
  // Edits one record and answers whether it was saved.
  using TEditor = std::function<bool(const TRecordEditorCall& call)>;

  // fallback edits the kinds without an editor of their own (the program's: the generic editor).
  explicit TEditorRegistry(TEditor fallback);

  // The editor of kind from now on (one registered before is replaced; empty: the fallback).
  void Register(LoadData kind, TEditor editor);
  // The hooks the generic editor calls for kind (those registered before are replaced).
  void SetHooks(LoadData kind, TEditorHooks hooks);
  // Drops both the editor and the hooks of kind.
  void Unregister(LoadData kind);
  void UnregisterEditor(LoadData kind) { editors_.erase(kind); }
  void UnregisterHooks(LoadData kind) { hooks_.erase(kind); }
  bool Registered(LoadData kind) const;
  // The hooks of kind; null when it has none.
  const TEditorHooks* HooksOf(LoadData kind) const;

  // Opens the editor of the call's table kind; false without a table.
  bool Edit(const TRecordEditorCall& call) const;

 private:
  TEditor fallback_;
  std::map<LoadData, TEditor> editors_;
  std::map<LoadData, TEditorHooks> hooks_;
};

// The program's registry; its fallback is the generic record editor.
TEditorRegistry& RecordEditors();

// While it lives, kind opens in editor or gets hooks in the generic editor;
// afterwards it is the fallback's again. A kind may hold one of each: each
// registration drops only what it registered.
class TEditorRegistration {
 public:
  TEditorRegistration(TEditorRegistry& registry, LoadData kind, TEditorRegistry::TEditor editor);
  TEditorRegistration(TEditorRegistry& registry, LoadData kind, TEditorHooks hooks);
  ~TEditorRegistration();
  TEditorRegistration(const TEditorRegistration&) = delete;
  TEditorRegistration& operator=(const TEditorRegistration&) = delete;

 private:
  TEditorRegistry& registry_;
  LoadData kind_;
  bool ownsHooks_;  // else the editor
};
