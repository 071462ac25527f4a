// The exchange of a data file: opened from the file menu, exported as its
// JSON exchange file, its report workbook and its quantity workbook into the
// file's own export folder, and the JSON file imported back
// from that file through the data service, by the clicks and keys a user makes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <filesystem>
#include <memory>

#include "journey_program.h"
#include "journey_language.h"
#include "journey_screens.h"
#include "shell/file_grid.h"
#include "shell/import_form.h"
#include "shell/main_form.h"
#include "ui/controls/glow_button.h"
#include "ui/grid/grid_view.h"
#include "ui/dialogs/query_dialog.h"
#include "workbook/workbook.h"
#include "workbook/xlsx_reader.h"

namespace {

TImportForm* ExchangeDialog() { return qobject_cast<TImportForm*>(ModalWindow()); }
TTolvaQueryDialog* ExchangeMessage() { return qobject_cast<TTolvaQueryDialog*>(ModalWindow()); }

int ExchangeGridRows(TMainForm& form) {
  for (TFileGrid* grid : form.findChildren<TFileGrid*>())
    if (grid->isVisible() && grid->Tree()->model()) return grid->Tree()->model()->rowCount();
  return -1;
}

void ChooseFromFileMenu(TJourney& j, TMainForm& form, const QString& text) {
  j.Do("open the file menu", [&form] { Click(form.findChild<TTolvaGlowButton*>(QStringLiteral("btn_filemain"))); });
  j.Step("it offers " + text.toStdString(), [text] {
    QMenu* menu = OpenMenu();
    if (!menu) return false;
    for (QAction* item : menu->actions())
      if (item->text() == text) return true;
    return false;
  }, [text] { ClickMenuItem(OpenMenu(), text); });
}

// Picks the JSON exchange file in the dialog's form list by keys.
void ChooseJsonForm(TJourney& j) {
  j.Do("pick the JSON form by keys", [] {
    TImportForm* dialog = ExchangeDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->FormList()->setFocus();
    Press(Qt::Key_Down);
    EXPECT_EQ(dialog->FormList()->currentIndex(), ikJson);
  });
}

// Picks a workbook form two key presses from the list's end, types the
// file's name and clicks Ok.
void ChooseWorkbookAndName(TJourney& j, Qt::Key key, int kind, const QString& caption, const QString& name,
                           const char* shot) {
  j.Do("pick " + caption.toStdString() + " by keys, type its name and click Ok", [=] {
    TImportForm* dialog = ExchangeDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->FormList()->setFocus();
    Press(key);
    Press(key);
    EXPECT_EQ(dialog->FormList()->currentIndex(), kind);
    EXPECT_EQ(dialog->FormList()->currentText(), caption);
    Click(dialog->FileEdit());
    Type(name);
    SaveJourneyScreen(*dialog, shot);
    Click(dialog->OkButton());
  });
}

void AnswerMessage(TJourney& j, const std::string& what, const QString& mustRead) {
  j.Step(what, [] { return ExchangeMessage() != nullptr; }, [mustRead] {
    EXPECT_TRUE(DialogText(ExchangeMessage()).contains(mustRead)) << DialogText(ExchangeMessage()).toStdString();
    Click(ExchangeMessage()->Buttons().front());
  });
}

}  // namespace

TEST(Journeys, ExportADataFileAndImportItBack) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        const QString store = QStringLiteral("Sklad chemikálií");
        InJourneyLanguage(j, form);
        ChooseFromFileMenu(j, form, store);
        auto rows = std::make_shared<int>(0);
        j.Step("the file's grid shows its products", [&form] { return ExchangeGridRows(form) > 2; },
               [&form, rows] { *rows = ExchangeGridRows(form); });

        ChooseFromFileMenu(j, form, InLanguage("Export souboru ...", "Export the file ..."));
        auto file = std::make_shared<std::filesystem::path>();
        j.Step("the export dialog opens", [] { return ExchangeDialog() != nullptr; }, [store, file] {
          TImportForm* dialog = ExchangeDialog();
          EXPECT_TRUE(dialog->windowTitle().contains(store));
          *file = std::filesystem::path(dialog->OutputFolder()) / "journey.json";
          SaveJourneyScreen(*dialog, "datafile_export_dialog");
        });
        ChooseJsonForm(j);
        j.Do("type the file's name and click Ok", [] {
          TImportForm* dialog = ExchangeDialog();
          Click(dialog->FileEdit());
          Type(QStringLiteral("journey"));
          Click(dialog->OkButton());
        });
        AnswerMessage(j, "the export says where it saved", QStringLiteral("journey.json"));
        j.WaitUntil("the dialog closed and the file is there",
                    [file] { return !ModalWindow() && std::filesystem::exists(*file); });

        // The report workbook: every product's fields as the reader sees them.
        ChooseFromFileMenu(j, form, InLanguage("Export souboru ...", "Export the file ..."));
        auto report = std::make_shared<std::filesystem::path>();
        j.Step("the export dialog opens again", [] { return ExchangeDialog() != nullptr; }, [report] {
          *report = std::filesystem::path(ExchangeDialog()->OutputFolder()) / "prehled.xlsx";
        });
        ChooseWorkbookAndName(j, Qt::Key_Down, ikReport, InLanguage("Excel - přehled", "Excel - overview"),
                              QStringLiteral("prehled"), "datafile_export_report");
        AnswerMessage(j, "the report export says where it saved", QStringLiteral("prehled.xlsx"));
        j.WaitUntil("the dialog closed and the report workbook is there",
                    [report] { return !ModalWindow() && std::filesystem::exists(*report); });

        // The quantity workbook: a sheet per workplace, in a folder of its own
        // named by the time.
        ChooseFromFileMenu(j, form, InLanguage("Export souboru ...", "Export the file ..."));
        auto folder = std::make_shared<std::filesystem::path>();
        j.Step("the export dialog opens for the quantity workbook", [] { return ExchangeDialog() != nullptr; },
               [folder] { *folder = ExchangeDialog()->OutputFolder(); });
        ChooseWorkbookAndName(j, Qt::Key_Up, ikWorkbook, InLanguage("Excel - množství", "Excel - amounts"),
                              QStringLiteral("mnozstvi"), "datafile_export_quantities");
        AnswerMessage(j, "the quantity export says where it saved", QStringLiteral("mnozstvi.xlsx"));
        auto quantities = std::make_shared<std::filesystem::path>();
        j.WaitUntil("the dialog closed and the quantity workbook is there", [folder, quantities] {
          if (ModalWindow()) return false;
          std::error_code ec;
          for (const auto& entry : std::filesystem::recursive_directory_iterator(*folder, ec))
            if (entry.path().filename() == "mnozstvi.xlsx") *quantities = entry.path();
          return !quantities->empty();
        });
        j.Do("it holds the file's workplaces with their products", [quantities, rows] {
          const workbook::Workbook book = workbook::readXlsxFile(quantities->string());
          ASSERT_EQ(book.sheetCount(), 2);
          int products = 0;
          for (int s = 1; s <= book.sheetCount(); ++s) {
            EXPECT_EQ(book.sheet(s).text(4, 1), "prod_id");
            products += book.sheet(s).lastRow() - 4;
          }
          EXPECT_GE(products, 1);
          EXPECT_LE(products, 2 * *rows);
        });

        ChooseFromFileMenu(j, form, InLanguage("Import do souboru ...", "Import into the file ..."));
        j.WaitUntil("the import dialog opens", [] { return ExchangeDialog() != nullptr; });
        ChooseJsonForm(j);
        j.Do("click the choose button", [] { Click(ExchangeDialog()->ChooseButton()); });
        j.Step("the file dialog opens", [] { return qobject_cast<QFileDialog*>(ModalWindow()) != nullptr; },
               [file] {
                 auto* name = ModalWindow()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                 ASSERT_NE(name, nullptr);
                 name->setFocus();
                 // It opens in the file's export folder.
                 Type(QStringLiteral("journey.json"));
                 Press(Qt::Key_Return);
               });
        j.Step("the dialog names the chosen file", [] { return ExchangeDialog() && !ExchangeDialog()->FileEdit()->text().isEmpty(); },
               [] {
                 SaveJourneyScreen(*ExchangeDialog(), "datafile_import_dialog");
                 Click(ExchangeDialog()->OkButton());
               });
        AnswerMessage(j, "the import asks before it replaces the file's data", store);
        AnswerMessage(j, "the data service took the import", store);
        j.WaitUntil("the dialog closed and the grid shows every product again",
                    [&form, rows] { return !ModalWindow() && ExchangeGridRows(form) == *rows; });
      },
      kAdminUser, kAdminPassword);
}
