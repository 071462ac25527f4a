// The product list a consignment-note line picks its product from: it shows
// the open data file's products in the arrangement stored for the note
// ("cmrd"), not in that of the data file's own list. Main thread.
#pragma once

class QObject;

// Run with the list window before it shows; anything but a list window is left alone.
void PrepareProductPicker(QObject* list);
