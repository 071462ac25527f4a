// The record editor's service hooks.
#include "ui/editor/record_editor_services.h"

namespace {
// Holds the program's single set of service hooks, created empty on first use and replaced whole
// by the setter.
TRecordEditorServices& Slot() {
  static TRecordEditorServices services;
  return services;
}
}  // namespace

void SetRecordEditorServices(TRecordEditorServices services) { Slot() = std::move(services); }
const TRecordEditorServices& RecordEditorServices() { return Slot(); }
