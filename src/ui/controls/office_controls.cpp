// Moc output of the office control classes lives with this unit.
#include "ui/controls/office_controls.h"
