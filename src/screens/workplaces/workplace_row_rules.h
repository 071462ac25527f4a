// The rules of a workplace's product row (ldAouI) in the record editor: the
// amounts follow the pieces typed (stored, in use, in reserve), the pieces in
// use never exceed the stored ones, and the workplace field is wide.
#pragma once

#include "ui/editor/editor_registry.h"

TEditorHooks WorkplaceRowRules();

// Workplace row amounts after "skl_ks" changed: stored amount, and the
// working amount as 60 % of the stored pieces.
struct TAouAmounts {
  double skl = 0, prmnKs = 0, prmn = 0;
};
TAouAmounts AouFromStoredPieces(double storedPieces, double packageSize);
