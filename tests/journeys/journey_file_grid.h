// The open data file's grid in the main window as journeys use it: its
// product rows found by name and clicked, and the label composer that its
// Label button opens.
#pragma once

#include <QModelIndex>

class TFileGrid;
class TLabelForm;
class TMainForm;

enum class TProductClick { Single, Double };

// The data file's grid on show; none while no file is open.
TFileGrid* ShownFileGrid(TMainForm& form);
// The grid's cell that reads the product's name; invalid while there is none.
QModelIndex ProductCell(TMainForm& form, const char* product);
// Scrolls to the product's row and clicks (or double-clicks) its name.
void ClickProduct(TMainForm& form, const char* product, TProductClick click);
// The label composer on show; none while it is closed.
TLabelForm* LabelComposer();
