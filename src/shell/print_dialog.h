// Printing a built document: the user picks the printer (or a file) in the
// print dialog, titled in the program's language, before anything is printed.
#pragma once

#include <string>

class QWidget;
namespace workbook {
class Workbook;
}

// Shows the print dialog over owner and prints the document to the chosen
// printer; false when the user cancelled. Throws ETolvaException when the
// print job fails. Main thread.
bool PrintThroughDialog(const workbook::Workbook& book, const std::string& title, const std::string& language,
                        QWidget* owner);
