// The window placements and list layouts the program keeps in its local
// rows. Main thread (changes the store).
#pragma once

class TAllData;

// Deletes the saved window placements and list layouts (local rows whose
// "n" begins with "scre" or "view"); the number deleted.
int ResetSavedLayouts(TAllData& tables);
