// The open data file's grid in the main window as journeys use it: its
// product rows found by name and clicked, the label composer that its Label
// button opens, and the main window's drop-down menus (files, reports).
#pragma once

#include <QModelIndex>
#include <QString>

class TFileGrid;
class TJourney;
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
// Opens the menu of a drop-down button of the main window (the file menu,
// the reports) and clicks its item text once it is offered and enabled.
void ChooseFromButtonMenu(TJourney& j, TMainForm& form, const char* button, const QString& text);
// Clicks the item text of the open menu once it is offered and enabled.
void ChooseFromOpenMenu(TJourney& j, const QString& text);
