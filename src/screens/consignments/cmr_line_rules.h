// The rules of a consignment-note line (ldCMR) in the record editor: the
// chosen product fills the line, the total and the pieces follow each
// other, an empty limit category is stored as none, and a product is on a
// note once.
#pragma once

#include <QString>
#include <cstdint>

#include "ui/editor/editor_registry.h"

TEditorHooks CMRLineRules();

// Consignment-note amounts: the other of "mnozstvi" (total) and "ammount"
// (pieces) from the packaging and unit; packaging 0 counts as 1 when the
// total changed.
struct TCMRAmounts {
  double packaging = 0;
  double total = 0;   // "mnozstvi"
  double pieces = 0;  // "ammount"
};
// Which of the two the user changed.
enum class TCMRChanged : std::uint8_t { Total, Pieces };
TCMRAmounts CMRAmounts(TCMRChanged changed, double packaging, const QString& unit, double total, double pieces);
