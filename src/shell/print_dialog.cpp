#include "shell/print_dialog.h"

#include <QPrintDialog>
#include <QPrinter>

#include "foundation/text_conversion.h"
#include "ui/modal_window_runs.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"
#include "workbook/printer_export.h"

bool PrintThroughDialog(const workbook::Workbook& book, const std::string& title, const std::string& language,
                        QWidget* owner) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(UTF8ToStr(title));
  // The dialog can go with its owner while it runs.
  TFormPtr<QPrintDialog> dialog(new QPrintDialog(&printer, owner));
  const std::string caption = TranslatedText(UiTables(), "btn_printer");
  dialog->setWindowTitle(UTF8ToStr(caption.empty() ? std::string("Tisk") : caption));
  // Only what the print honours: the sheet sets its own pages and page size.
  dialog->setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies);
  if (!RunModal(dialog).Accepted()) return false;
  dialog.reset();
  workbook::PrintOptions print;
  print.documentName = title;
  // Numbers and dates print in the form of the document's language.
  print.render.locale = language == "CZ" || language == "SK" ? workbook::NumberLocale::Czech
                                                             : workbook::NumberLocale::English;
  workbook::printWorkbook(book, printer, print);
  return true;
}
