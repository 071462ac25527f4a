// The file menu's entries for the active data file's export and import.
// Main thread.
#pragma once

class QMenu;
class QWidget;
class TFileGrid;

// Adds "Export" and "Import" of the active grid's file (nothing without one).
void AddFileExchangeItems(QMenu* menu, TFileGrid* active, QWidget* owner);
