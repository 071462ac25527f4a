/*
 * Keeps two independent maps keyed by table kind, one of editors and one of hook sets, and sends
 * an edit call to the kind's own editor or else to the fallback. Edit consults only the editors;
 * hooks wait for a caller of HooksOf. RecordEditors holds one shared registry whose fallback
 * copies the call into a request for EditRecord, and a TEditorRegistration fills one entry and
 * drops it when destroyed.
 */
#include "ui/editor/editor_registry.h"

#include <utility>

#include "store/basic_data.h"
#include "ui/lists/edit_form_pool.h"

TEditorRegistry::TEditorRegistry(TEditor fallback) : fallback_(std::move(fallback)) {}

void TEditorRegistry::Register(LoadData kind, TEditor editor) {
  // Calling an empty std::function throws, so an empty editor removes the entry instead of being
  // stored.
  if (editor) editors_[kind] = std::move(editor);
  else editors_.erase(kind);
}

void TEditorRegistry::SetHooks(LoadData kind, TEditorHooks hooks) { hooks_[kind] = std::move(hooks); }

void TEditorRegistry::Unregister(LoadData kind) {
  editors_.erase(kind);
  hooks_.erase(kind);
}

bool TEditorRegistry::Registered(LoadData kind) const { return editors_.count(kind) != 0 || hooks_.count(kind) != 0; }

const TEditorHooks* TEditorRegistry::HooksOf(LoadData kind) const {
  const auto it = hooks_.find(kind);
  // Points into the map, so it is valid only until the kind's hooks are dropped.
  return it == hooks_.end() ? nullptr : &it->second;
}

bool TEditorRegistry::Edit(const TRecordEditorCall& call) const {
  if (!call.table) return false;
  const auto it = editors_.find(call.table->GetLoadData());
  if (it != editors_.end()) return it->second(call);
  return fallback_ && fallback_(call);
}

namespace {

bool EditInGenericEditor(const TRecordEditorCall& call) {
  TRecordEditRequest request;
  request.owner = call.owner;
  request.flags = call.flags;
  request.table = call.table;
  request.caption = call.caption;
  request.key = call.schema;
  request.id = call.id;
  return EditRecord(request).saved;
}

}  // namespace

TEditorRegistry& RecordEditors() {
  static TEditorRegistry registry(EditInGenericEditor);
  return registry;
}

TEditorRegistration::TEditorRegistration(TEditorRegistry& registry, LoadData kind, TEditorRegistry::TEditor editor)
    : registry_(registry), kind_(kind), ownsHooks_(false) {
  registry_.Register(kind_, std::move(editor));
}

TEditorRegistration::TEditorRegistration(TEditorRegistry& registry, LoadData kind, TEditorHooks hooks)
    : registry_(registry), kind_(kind), ownsHooks_(true) {
  registry_.SetHooks(kind_, std::move(hooks));
}

TEditorRegistration::~TEditorRegistration() {
  if (ownsHooks_) registry_.UnregisterHooks(kind_);
  else registry_.UnregisterEditor(kind_);
}
