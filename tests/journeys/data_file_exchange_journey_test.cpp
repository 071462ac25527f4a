// The exchange of a data file: opened from the file menu, exported as its
// JSON exchange file, its report workbook and its quantity workbook into the
// file's own export folder, and the JSON file imported back
// from that file through the data service, by the clicks and keys a user makes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <boost/json.hpp>
#include <charconv>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/data_module.h"
#include "journey_file_grid.h"
#include "journey_program.h"
#include "journey_language.h"
#include "journey_screens.h"
#include "records/file_export.h"
#include "reporting/quantity_workbook.h"
#include "screens/products/item_form.h"
#include "shell/file_grid.h"
#include "shell/import_form.h"
#include "shell/main_form.h"
#include "store/all_data.h"
#include "ui/controls/glow_button.h"
#include "ui/grid/grid_view.h"
#include "ui/dialogs/query_dialog.h"
#include "workbook/workbook.h"
#include "workbook/xlsx_reader.h"
#include "workbook/xlsx_writer.h"

namespace {

TImportForm* ExchangeDialog() { return qobject_cast<TImportForm*>(ModalWindow()); }
TTolvaQueryDialog* ExchangeMessage() { return qobject_cast<TTolvaQueryDialog*>(ModalWindow()); }

int ExchangeGridRows(TMainForm& form) {
  for (TFileGrid* grid : form.findChildren<TFileGrid*>())
    if (grid->isVisible() && grid->Tree()->model()) return grid->Tree()->model()->rowCount();
  return -1;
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

// Exports the file's quantity workbook from the file menu; the path is known
// once the export's message is answered.
std::shared_ptr<std::filesystem::path> ExportQuantityWorkbook(TJourney& j, TMainForm& form) {
  ChooseFromButtonMenu(j, form, "btn_filemain", InLanguage("Export souboru ...", "Export the file ..."));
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
  return quantities;
}

}  // namespace

TEST(Journeys, ExportADataFileAndImportItBack) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        const QString store = QStringLiteral("Sklad chemikálií");
        InJourneyLanguage(j, form);
        ChooseFromButtonMenu(j, form, "btn_filemain", store);
        auto rows = std::make_shared<int>(0);
        j.Step("the file's grid shows its products", [&form] { return ExchangeGridRows(form) > 2; },
               [&form, rows] { *rows = ExchangeGridRows(form); });

        ChooseFromButtonMenu(j, form, "btn_filemain", InLanguage("Export souboru ...", "Export the file ..."));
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
        ChooseFromButtonMenu(j, form, "btn_filemain", InLanguage("Export souboru ...", "Export the file ..."));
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
        const auto quantities = ExportQuantityWorkbook(j, form);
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

        ChooseFromButtonMenu(j, form, "btn_filemain", InLanguage("Import do souboru ...", "Import into the file ..."));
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

namespace {

// The yearly use the user types into every product row of the workbook.
constexpr double kNewYearlyUse = 777;
// The notes sheets the user keeps in the same workbook: long enough that its
// read outlasts the half second the progress window waits before it shows.
constexpr int kNoteSheets = 6;
constexpr int kNoteRows = 20000;
constexpr int kNoteColumns = 10;
constexpr const char* kEditedWorkbook = "mnozstvi_upravene.xlsx";

// The user's copy of the exported workbook, saved into the export folder (where
// the import's file dialog opens first): new yearly use on every product row
// and sheets of notes beside the workplaces' sheets.
void SaveEditedQuantityWorkbook(const std::filesystem::path& exported) {
  workbook::Workbook book = workbook::readXlsxFile(exported.string());
  for (int s = 1; s <= book.sheetCount(); ++s) {
    workbook::Sheet& sheet = book.sheet(s);
    int yearlyUse = 0;
    for (int c = 1; c <= reporting::kQuantityKeyColumn && !yearlyUse; ++c)
      if (sheet.text(reporting::kQuantityHeaderRow, c) == "rsp") yearlyUse = c;
    EXPECT_GT(yearlyUse, 0) << sheet.name();
    for (int r = reporting::kQuantityHeaderRow + 1; yearlyUse && r <= sheet.lastRow(); ++r)
      sheet.setNumber(r, yearlyUse, kNewYearlyUse);
  }
  for (int n = 1; n <= kNoteSheets; ++n) {
    workbook::Sheet& notes = book.addSheet("Poznámky " + std::to_string(n));
    for (int r = 1; r <= kNoteRows; ++r)
      for (int c = 1; c <= kNoteColumns; ++c) notes.setNumber(r, c, r * 100 + c);
  }
  workbook::writeXlsxFile(book, (exported.parent_path().parent_path() / kEditedWorkbook).string());
}

// The file dialog's list on show and its row of name (invalid until listed).
QAbstractItemView* FileDialogList() {
  auto* chooser = qobject_cast<QFileDialog*>(ModalWindow());
  if (!chooser) return nullptr;
  for (auto* view : chooser->findChildren<QAbstractItemView*>())
    if (view->isVisible() && (view->objectName() == QLatin1String("listView") || view->objectName() == QLatin1String("treeView")))
      return view;
  return nullptr;
}
QModelIndex FileDialogRow(const QString& name) {
  QAbstractItemView* view = FileDialogList();
  const QAbstractItemModel* model = view ? view->model() : nullptr;
  for (int row = 0; model && row < model->rowCount(view->rootIndex()); ++row)
    if (model->index(row, 0, view->rootIndex()).data().toString() == name) return model->index(row, 0, view->rootIndex());
  return {};
}

// Clicks name in the file dialog's list and then its Open button, as a user
// with the mouse does (a typed name is taken by the completer's list).
void ChooseInFileDialog(TJourney& j, const QString& name) {
  j.Step("the file dialog lists " + name.toStdString(), [name] { return FileDialogRow(name).isValid(); }, [name] {
    QAbstractItemView* view = FileDialogList();
    const QModelIndex row = FileDialogRow(name);
    view->scrollTo(row);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
  });
  j.Step("the file dialog names it",
         [name] {
           QWidget* chooser = qobject_cast<QFileDialog*>(ModalWindow());
           auto* edit = chooser ? chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
           return edit && edit->text() == name;
         },
         [] {
           auto* buttons = ModalWindow()->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
           ASSERT_NE(buttons, nullptr);
           Click(buttons->button(QDialogButtonBox::Open));
         });
}

QProgressDialog* ImportProgress() {
  auto* progress = qobject_cast<QProgressDialog*>(ModalWindow());
  return progress && progress->isVisible() ? progress : nullptr;
}

TItemForm* ProductEditor() { return qobject_cast<TItemForm*>(ModalWindow()); }

// Opens the product's editor from the grid, reads its workplaces' rows on the
// workplaces' tab and closes it with Esc.
void ReadWorkplaceRows(TJourney& j, TMainForm& form, const char* product, std::function<void(const QStringList&)> check) {
  j.Do(std::string("double-click ") + product, [&form, product] { ClickProduct(form, product, TProductClick::Double); });
  j.Step("the product editor shows", [] { return ProductEditor() != nullptr; }, [] {
    QTabBar* tabs = ProductEditor()->MainTabs();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
  });
  j.Step("the workplaces' tab lists the product's workplaces",
         [] { return ProductEditor() && ProductEditor()->SubList() && ProductEditor()->SubList()->isVisible(); },
         [check] {
           QTreeWidget* list = ProductEditor()->SubList();
           QStringList rows;
           for (int i = 0; i < list->topLevelItemCount(); ++i) {
             QStringList cells;
             for (int c = 0; c < list->columnCount(); ++c) cells << list->topLevelItem(i)->text(c);
             rows << cells.join(QLatin1Char('|'));
           }
           check(rows);
           Press(Qt::Key_Escape);
         });
  j.WaitUntil("the editor is gone", [] { return ProductEditor() == nullptr; });
}

// The yearly use of the product's workplaces as the program's store holds
// them: the file's rows come in with the store's next update pull.
std::vector<double> StoredYearlyUse(TMainForm& form, std::string_view prodId) {
  TFileGrid* grid = ShownFileGrid(form);
  if (!grid || !DataModul()) return {};
  const TFileExport file = BuildFileExport(DataModul()->Registry(), grid->Slots().items, TExportLanguages::Current);
  std::vector<double> amounts;
  for (const TExportRecord& row : file.Rows) {
    if (row.IndexChar != prodId) continue;
    const boost::json::value record = boost::json::parse(row.Data);
    for (const auto& place : record.at("aou").as_array()) {
      const boost::json::value& amount = place.as_array().at(1);
      const std::string_view text = amount.is_string() ? std::string_view(amount.as_string()) : std::string_view();
      double value = amount.is_number() ? amount.to_number<double>() : -1;
      if (amount.is_string()) std::from_chars(text.data(), text.data() + text.size(), value);
      amounts.push_back(value);
    }
  }
  return amounts;
}

// Opens the import from the file menu, picks the yearly use by keys, chooses
// the workbook in the file dialog and clicks Ok; the read starts.
void StartWorkbookImport(TJourney& j, TMainForm& form, const QString& name) {
  ChooseFromButtonMenu(j, form, "btn_filemain", InLanguage("Import do souboru ...", "Import into the file ..."));
  j.Step("the import dialog opens on the quantity workbook", [] { return ExchangeDialog() != nullptr; }, [] {
    EXPECT_EQ(ExchangeDialog()->FormList()->currentIndex(), ikWorkbook);
    ExchangeDialog()->KindList()->setFocus();
  });
  j.Step("the amount list has the focus", [] { return ExchangeDialog() && Focused() == ExchangeDialog()->KindList(); },
         [] {
           Press(Qt::Key_Down);
           EXPECT_EQ(ExchangeDialog()->KindList()->currentText().toStdString(),
                     InLanguage("Roční spotřeba", "Yearly use").toStdString());
         });
  j.Do("click the choose button", [] { Click(ExchangeDialog()->ChooseButton()); });
  ChooseInFileDialog(j, name);
  j.Step("the dialog names the workbook; click Ok",
         [name] { return ExchangeDialog() && ExchangeDialog()->FileEdit()->text().endsWith(name); },
         [] { Click(ExchangeDialog()->OkButton()); });
}

}  // namespace

// A quantity workbook the user edited, read back through the import dialog:
// the read runs behind its progress window; Cancel there leaves the file as it
// was, and the read run again brings the new amounts into the file.
TEST(Journeys, ReadAnEditedQuantityWorkbookBehindItsProgressWindow) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        const QString store = QStringLiteral("Sklad chemikálií");
        const QString edited = QString::fromUtf8(kEditedWorkbook);
        const char* product = "Aceton technický";
        InJourneyLanguage(j, form);
        ChooseFromButtonMenu(j, form, "btn_filemain", store);
        j.WaitUntil("the file's grid shows its products", [&form] { return ExchangeGridRows(form) > 2; });
        const auto exported = ExportQuantityWorkbook(j, form);
        j.Do("the user types new yearly use into the workbook and saves it beside the export",
             [exported] { SaveEditedQuantityWorkbook(*exported); });

        StartWorkbookImport(j, form, edited);
        j.Step("the progress window shows while the workbook is read; click its Cancel",
               [] { return ImportProgress() != nullptr; }, [edited] {
                 EXPECT_EQ(ImportProgress()->labelText().toStdString(), edited.toStdString());
                 Click(ImportProgress()->findChild<QPushButton*>());
               });
        j.Step("the import says it was cancelled", [] { return ExchangeMessage() != nullptr; }, [] {
          const QString said = DialogText(ExchangeMessage());
          EXPECT_TRUE(said.contains(InLanguage("Import byl přerušen, nic nebylo importováno.",
                                               "The import was cancelled; nothing was imported.")))
              << said.toStdString();
          Click(ExchangeMessage()->Buttons().front());
        });
        j.Step("the import dialog is back with nothing sent; close it", [] { return ExchangeDialog() != nullptr; }, [] {
          // A sent import holds Ok until the data service answers.
          EXPECT_TRUE(ExchangeDialog()->OkButton()->isEnabled());
          Click(ExchangeDialog()->findChild<QPushButton*>(QStringLiteral("btn_cancel")));
        });
        j.WaitUntil("the import dialog closed", [] { return !ModalWindow(); });

        StartWorkbookImport(j, form, edited);
        j.Step("the progress window shows again", [] { return ImportProgress() != nullptr; }, [edited] {
          EXPECT_EQ(ImportProgress()->labelText().toStdString(), edited.toStdString());
          SaveJourneyScreen(*ImportProgress(), "quantity_import_progress");
        });
        AnswerMessage(j, "the data service took the workbook's amounts", store);
        j.WaitUntil("the dialog closed and the file's next update brings the product's new yearly use", [&form] {
          // The demo file's yearly use of the product at its two workplaces.
          const std::vector<double> stored = StoredYearlyUse(form, "1");
          return !ModalWindow() && stored.size() == 2 && stored != std::vector<double>{1200, 300};
        });
        ReadWorkplaceRows(j, form, product, [](const QStringList& rows) {
          EXPECT_EQ(rows.join(QLatin1Char('\n')).toStdString(),
                    "Sklad A – hořlaviny|777|40|0\nSklad B – kyseliny a louhy|777|10|0");
        });
      },
      kAdminUser, kAdminPassword);
}
