// The rules of a workplace's product row (ldAouI) in the record editor: the
// amounts follow the pieces typed (stored, in use, in reserve), the pieces in
// use never exceed the stored ones, and the workplace field is wide.
#pragma once

#include "ui/editor/editor_registry.h"

TEditorHooks WorkplaceRowRules();
