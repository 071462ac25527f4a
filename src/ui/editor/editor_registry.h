// TEditorRegistry: who edits a record of a table kind. A screen registers the
// editor of the table kinds it owns (a product editor for ldMSDS, say); a
// kind nobody registered opens in the generic record editor. The window
// services' EditRecord dispatches through the program's registry. Main thread.
#pragma once

#include <functional>
#include <map>

#include "store/load_data.h"
#include "ui/window_services.h"

class TEditorRegistry {
 public:
  // Edits one record and answers whether it was saved.
  using TEditor = std::function<bool(const TRecordEditorCall& call)>;

  // fallback edits the kinds nobody registered (the program's: the generic editor).
  explicit TEditorRegistry(TEditor fallback);

  // The editor of kind from now on (one registered before is replaced).
  void Register(LoadData kind, TEditor editor);
  void Unregister(LoadData kind);
  bool Registered(LoadData kind) const { return editors_.count(kind) != 0; }

  // Opens the editor of the call's table kind; false without a table.
  bool Edit(const TRecordEditorCall& call) const;

 private:
  TEditor fallback_;
  std::map<LoadData, TEditor> editors_;
};

// The program's registry; its fallback is the generic record editor.
TEditorRegistry& RecordEditors();

// While it lives, kind opens in editor; afterwards it opens in the fallback again.
class TEditorRegistration {
 public:
  TEditorRegistration(TEditorRegistry& registry, LoadData kind, TEditorRegistry::TEditor editor);
  ~TEditorRegistration();
  TEditorRegistration(const TEditorRegistration&) = delete;
  TEditorRegistration& operator=(const TEditorRegistration&) = delete;

 private:
  TEditorRegistry& registry_;
  LoadData kind_;
};
