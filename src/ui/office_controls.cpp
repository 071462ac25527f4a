// Moc output of the office control classes lives with this unit.
#include "ui/office_controls.h"
