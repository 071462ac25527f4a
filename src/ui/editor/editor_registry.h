// TEditorRegistry: who edits a record of a table kind, and the kind's own
// rules inside the generic editor. A screen registers, for the table kinds it
// owns, an editor of its own (a product editor for ldMSDS, say) or hooks that
// the generic record editor calls (a field's lookup, amounts that follow
// each other, a check before the save). A kind nobody registered opens in the
// generic record editor without hooks. The window services' EditRecord
// dispatches through the program's registry. Main thread.
#pragma once

#include <functional>
#include <map>

#include "store/load_data.h"
#include "ui/window_services.h"

class QWidget;
class TvtEditDetailForm;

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
// afterwards it is the fallback's again.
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
};
