// Opens the legislation register from the main window (its tile); law texts
// come from the data service's "legislativa" files into the local cache.
// Main thread.
#pragma once

class QWidget;

// False when the register could not be shown (the error was shown).
bool OpenLegislationRegister(QWidget* owner);
