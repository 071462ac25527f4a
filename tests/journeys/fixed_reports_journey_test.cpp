// Journeys to the fixed report dialogs that are reached from the other
// reports' menu of the side bar, each run to its document and read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QStyle>
#include <QTest>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <functional>
#include <memory>

#include "journey_program.h"
#include "journey_language.h"
#include "journey_screens.h"
#include "reports/preview_form.h"
#include "shell/file_grid.h"
#include "shell/main_form.h"
#include "ui/grid/grid_view.h"
#include "ui/controls/glow_button.h"

namespace {

// Clicks a side-bar button (by default the other reports') and the menu entry reading text.
void FixedReportsFromMenu(TJourney& j, TMainForm& form, const QString& text, const char* buttonName = "btn_reportother") {
  j.Do(std::string("open the menu of ") + buttonName, [&form, buttonName] {
    auto* button = form.findChild<TTolvaGlowButton*>(QLatin1String(buttonName));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    Click(button);
  });
  j.Step("its menu offers " + text.toStdString(), [text] {
    QMenu* menu = OpenMenu();
    if (!menu) return false;
    for (QAction* item : menu->actions())
      if (item->text() == text) return true;
    return false;
  }, [text] {
    for (QAction* item : OpenMenu()->actions()) {
      if (item->text() == text) {
        EXPECT_TRUE(item->isEnabled()) << item->toolTip().toStdString();
      }
    }
    ClickMenuItem(OpenMenu(), text);
  });
}

bool FixedReportDialogIs(const char* name) { return ModalWindow() && ModalWindow()->objectName() == QLatin1String(name); }

// The fast export to Pdf from the dialog; the path of the saved file goes to file.
void FixedReportToPdf(TJourney& j, const char* dialog, std::shared_ptr<QString> file) {
  j.Do("click the fast export", [] { Click(ModalWindow()->findChild<QWidget*>(QStringLiteral("btn_exportfast"))); });
  j.Step("its menu offers Pdf", [] { return OpenMenu() != nullptr; },
         [] { ClickMenuItem(OpenMenu(), QStringLiteral("Pdf")); });
  j.Step("a message names the saved file", [dialog] { return MessageShowing() && !FixedReportDialogIs(dialog); },
         [file] {
           const QString text = DialogText(ModalWindow());
           const auto match = QRegularExpression(QStringLiteral("(/.+\\.pdf)")).match(text);
           EXPECT_TRUE(match.hasMatch()) << text.toStdString();
           *file = match.captured(1);
           Press(Qt::Key_Return);
         });
  j.WaitUntil("back in the dialog", [dialog] { return FixedReportDialogIs(dialog); });
}

// A dialog without the fast export (the user report's designer) shows its
// document in the preview, which saves it as PDF.
void FixedReportToPdfByPreview(TJourney& j, const char* dialog, std::shared_ptr<QString> file) {
  j.Do("click the export", [] { Click(ModalWindow()->findChild<QWidget*>(QStringLiteral("btn_export"))); });
  j.Step("the preview or a menu of languages opens", [dialog] {
    return qobject_cast<TPreviewForm*>(ModalWindow()) || (FixedReportDialogIs(dialog) && OpenMenu());
  }, [] {
    if (!qobject_cast<TPreviewForm*>(ModalWindow())) ClickMenuItem(OpenMenu(), OpenMenu()->actions().front()->text());
  });
  j.Step("the preview shows the document", [] {
    auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
    return preview && preview->PageCount() > 0;
  }, [] { Click(ModalWindow()->findChild<QPushButton*>(QStringLiteral("btn_pdf0"))); });
  j.Step("the PDF is written", [] {
    auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
    return preview && !preview->ExportRunning() && preview->findChild<QWidget*>(QStringLiteral("btn_openfile"))->isVisible();
  }, [file] {
    *file = QString::fromStdString(qobject_cast<TPreviewForm*>(ModalWindow())->TargetPath());
    Press(Qt::Key_Escape);
  });
  j.WaitUntil("back in the dialog", [dialog] { return FixedReportDialogIs(dialog); });
}

QString FixedReportPdfText(const QString& pdf, const char* shotName) {
  QProcess run;
  run.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  run.waitForFinished(60000);
  const QString shots = qEnvironmentVariable("TOLVA_JOURNEY_SHOTS");
  if (!shots.isEmpty()) {
    const QString copy = shots + QLatin1Char('/') + QLatin1String(shotName) + QLatin1Char('_') + JourneyLanguage() +
                         QStringLiteral(".pdf");
    QFile::remove(copy);
    QFile::copy(pdf, copy);
  }
  return QString::fromUtf8(run.readAllStandardOutput());
}

}  // namespace

// The search over all data files: a hazard statement picked from the list
// finds the products of the second file, which is not open.
TEST(Journeys, SearchAllDataFilesForAHazardStatement) {
  TJourneyProgram program;
  auto pdf = std::make_shared<QString>();
  program.Run(
      [pdf](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        FixedReportsFromMenu(j, form, InLanguage("Všechny soubory", "All data files"));
        j.WaitUntil("its dialog opens", [] { return FixedReportDialogIs("ReportAllFilesForm"); });
        // The first criterion is chosen from the start.
        j.Step("the H statements are the criterion", [] {
          auto* criteria = ModalWindow()->findChild<QComboBox*>(QStringLiteral("edt_list"));
          auto* values = ModalWindow()->findChild<QListWidget*>(QStringLiteral("edt_submenu"));
          return criteria->currentText() == InLanguage("H věty", "H statements") && values->count() > 10;
        }, [] { Click(ModalWindow()->findChild<QWidget*>(QStringLiteral("btn_exportfast"))); });
        j.Step("its menu offers Pdf", [] { return OpenMenu() != nullptr; },
               [] { ClickMenuItem(OpenMenu(), QStringLiteral("Pdf")); });
        j.Step("a message asks for the value", [] {
          return ModalWindow() && !FixedReportDialogIs("ReportAllFilesForm");
        }, [] {
          EXPECT_TRUE(DialogText(ModalWindow()).contains(InLanguage("Hodnota", "Value")))
              << DialogText(ModalWindow()).toStdString();
          Press(Qt::Key_Return);
        });
        j.Step("back in the dialog", [] { return FixedReportDialogIs("ReportAllFilesForm"); }, [] {
          auto* values = ModalWindow()->findChild<QListWidget*>(QStringLiteral("edt_submenu"));
          values->setFocus();
          Type(QStringLiteral("H341"));
          Press(Qt::Key_Space);
        });
        j.Step("H341 is ticked", [] {
          auto* values = ModalWindow()->findChild<QListWidget*>(QStringLiteral("edt_submenu"));
          return values->currentItem() && values->currentItem()->text().startsWith(QLatin1String("H341")) &&
                 values->currentItem()->checkState() == Qt::Checked;
        }, [] { SaveJourneyScreen(*ModalWindow(), "report_allfiles"); });
        FixedReportToPdf(j, "ReportAllFilesForm", pdf);
        j.Do("the document lists the products of both files that hold H341", [pdf] {
          const QString text = FixedReportPdfText(*pdf, "report_allfiles");
          EXPECT_TRUE(text.contains(InLanguage("Všechny soubory", "All data files"))) << text.toStdString();
          EXPECT_TRUE(text.contains(QStringLiteral("H341"))) << text.toStdString();
          EXPECT_TRUE(text.contains(QStringLiteral("Demo Chemie s.r.o."))) << text.toStdString();
          EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Laboratoř\\s+1\\s+Formaldehyd"))))
              << text.toStdString();
          EXPECT_TRUE(text.contains(QStringLiteral("Fenol krystalický"))) << text.toStdString();
          EXPECT_FALSE(text.contains(QStringLiteral("Aceton"))) << text.toStdString();
          Press(Qt::Key_Escape);
        });
        j.WaitUntil("the dialog is gone", [] { return ModalWindow() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}

// The LZV totals of a data file that is not open: read for the run from the
// service, totalled per workplace and category; no file is opened by it.
TEST(Journeys, LZVTotalsOfADataFileThatIsNotOpen) {
  TJourneyProgram program;
  auto pdf = std::make_shared<QString>();
  program.Run(
      [pdf](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        FixedReportsFromMenu(j, form, InLanguage("Souhrn LZV", "LZV summary"));
        j.Step("its dialog opens", [] { return FixedReportDialogIs("ReportLZVForm"); }, [] {
          auto* totals = ModalWindow()->findChild<QComboBox*>(QStringLiteral("cmb_total"));
          ASSERT_NE(totals, nullptr);
          EXPECT_EQ(totals->count(), 3);
          EXPECT_EQ(totals->currentIndex(), 0);
        });
        j.Do("export without a file", [] {
          Click(ModalWindow()->findChild<QWidget*>(QStringLiteral("btn_exportfast")));
        });
        j.Step("its menu offers Pdf", [] { return OpenMenu() != nullptr; },
               [] { ClickMenuItem(OpenMenu(), QStringLiteral("Pdf")); });
        j.Step("a message asks for the file", [] { return ModalWindow() && !FixedReportDialogIs("ReportLZVForm"); },
               [] {
                 EXPECT_TRUE(DialogText(ModalWindow()).contains(InLanguage("Soubor", "File")))
                     << DialogText(ModalWindow()).toStdString();
                 Press(Qt::Key_Return);
               });
        j.Step("back in the dialog", [] { return FixedReportDialogIs("ReportLZVForm"); }, [] {
          auto* file = ModalWindow()->findChild<QComboBox*>(QStringLiteral("edt_newfile"));
          file->setFocus();
          Type(QStringLiteral("Sklad"));
        });
        j.Step("the store file is chosen", [] {
          auto* file = ModalWindow()->findChild<QComboBox*>(QStringLiteral("edt_newfile"));
          return file->currentText() == QStringLiteral("Sklad chemikálií");
        }, [] { SaveJourneyScreen(*ModalWindow(), "report_lzv"); });
        FixedReportToPdf(j, "ReportLZVForm", pdf);
        j.Do("the document totals the file's workplaces by category", [pdf, &form] {
          const QString text = FixedReportPdfText(*pdf, "report_lzv");
          EXPECT_TRUE(text.contains(InLanguage("Množství v jednotkách produktů", "Amounts in the products' own units")))
              << text.toStdString();
          // Workplace A: 50 kg of propane-butane in category 1 and 40 l of acetone in 9.
          EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Sklad A – hořlaviny\\s+50[,.]00\\s"))))
              << text.toStdString();
          EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("40[,.]00")))) << text.toStdString();
          // Workplace B: toluene 20 l and hypochlorite 25 l in category 17.
          EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("45[,.]00")))) << text.toStdString();
          EXPECT_FALSE(text.contains(QStringLiteral("keylist"))) << text.toStdString();
          // The file was read for the report only: no file grid was opened.
          EXPECT_TRUE(form.findChildren<TFileGrid*>().isEmpty());
          Press(Qt::Key_Escape);
        });
        j.WaitUntil("the dialog is gone", [] { return ModalWindow() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}

// The inspection of a data file that is not open: its findings listed, the
// file read for the run only; the own safety data sheets need no file.
TEST(Journeys, InspectTheDataOfAFileThatIsNotOpen) {
  TJourneyProgram program;
  auto pdf = std::make_shared<QString>();
  program.Run(
      [pdf](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        FixedReportsFromMenu(j, form, InLanguage("Kontrola dat", "Data inspection"));
        j.Step("its dialog opens", [] { return FixedReportDialogIs("ReportInspectForm"); }, [] {
          auto* sources = ModalWindow()->findChild<QComboBox*>(QStringLiteral("cmb_datatyp"));
          ASSERT_NE(sources, nullptr);
          // The service's own sheets are not offered.
          EXPECT_EQ(sources->count(), 2);
          auto* file = ModalWindow()->findChild<QComboBox*>(QStringLiteral("edt_newfile"));
          file->setFocus();
          Type(QStringLiteral("Lab"));
        });
        j.Step("the laboratory file is chosen", [] {
          auto* file = ModalWindow()->findChild<QComboBox*>(QStringLiteral("edt_newfile"));
          return file->currentText() == QStringLiteral("Laboratoř");
        }, [] { SaveJourneyScreen(*ModalWindow(), "report_inspection"); });
        FixedReportToPdf(j, "ReportInspectForm", pdf);
        j.Do("the document lists the file's findings", [pdf, &form] {
          const QString text = FixedReportPdfText(*pdf, "report_inspection");
          EXPECT_TRUE(text.contains(InLanguage("Kontrola dat", "Data inspection"))) << text.toStdString();
          EXPECT_TRUE(text.contains(QStringLiteral("Laboratoř"))) << text.toStdString();
          EXPECT_TRUE(text.contains(InLanguage("Nález", "Finding"))) << text.toStdString();
          // The type of a finding is named, never the stored field.
          EXPECT_FALSE(text.contains(QStringLiteral("exp_limit"))) << text.toStdString();
          EXPECT_TRUE(form.findChildren<TFileGrid*>().isEmpty());
          auto* sources = ModalWindow()->findChild<QComboBox*>(QStringLiteral("cmb_datatyp"));
          sources->setFocus();
          Press(Qt::Key_Down);
        });
        j.Step("the own sheets need no file", [] {
          auto* file = ModalWindow()->findChild<QComboBox*>(QStringLiteral("edt_newfile"));
          return file && !file->isVisible();
        }, [] { Press(Qt::Key_Escape); });
        j.WaitUntil("the dialog is gone", [] { return ModalWindow() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}

namespace {

QCheckBox* FixedReportBox(const char* name) {
  return ModalWindow() ? ModalWindow()->findChild<QCheckBox*>(QLatin1String(name)) : nullptr;
}

// Opens "Sklad chemikálií" from the file menu and waits for its products.
void OpenTheStoreFile(TJourney& j, TMainForm& form) {
  j.Do("open the file menu", [&form] { Click(form.findChild<TTolvaGlowButton*>(QStringLiteral("btn_filemain"))); });
  j.Step("the menu offers the store", [] { return OpenMenu() != nullptr; },
         [] { ClickMenuItem(OpenMenu(), QStringLiteral("Sklad chemikálií")); });
  j.WaitUntil("the file's grid shows its products", [&form] {
    for (TFileGrid* grid : form.findChildren<TFileGrid*>())
      if (grid->isVisible() && grid->Tree()->model() && grid->Tree()->model()->rowCount() > 2) return true;
    return false;
  });
}

}  // namespace

// With the store's file open: the regulated list per product (its components
// on the list), then the list of safety data sheets of all producers, each
// to a PDF that is read back.
TEST(Journeys, RegulatedListPerProductAndTheSafetySheetsList) {
  TJourneyProgram program;
  auto pdf = std::make_shared<QString>();
  program.Run(
      [pdf](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        OpenTheStoreFile(j, form);
        j.Do("click the regulated substances", [&form] {
          Click(form.findChild<TTolvaGlowButton*>(QStringLiteral("btn_svhc")));
        });
        j.Step("the regulated list may be listed per product", [] {
          return FixedReportDialogIs("ReportListForm") && FixedReportBox("chck_report") &&
                 FixedReportBox("chck_report")->isEnabled();
        }, [] {
          QCheckBox* box = FixedReportBox("chck_report");
          const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box);
          QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(indicator + 8, box->height() / 2));
          EXPECT_TRUE(box->isChecked());
        });
        FixedReportToPdf(j, "ReportListForm", pdf);
        j.Do("the document lists the products with their listed components", [pdf] {
          const QString text = FixedReportPdfText(*pdf, "report_regulated_products");
          EXPECT_TRUE(text.contains(QStringLiteral("Toluen"))) << text.toStdString();
          EXPECT_FALSE(text.contains(QStringLiteral("Aceton technický"))) << text.toStdString();
          Press(Qt::Key_Escape);
        });
        j.WaitUntil("the dialog is gone", [] { return ModalWindow() == nullptr; });
        FixedReportsFromMenu(j, form, InLanguage("Seznamy", "Lists"));
        j.Step("the list report opens", [] { return FixedReportDialogIs("ReportListForm"); }, [] {
          auto* list = ModalWindow()->findChild<QComboBox*>(QStringLiteral("edt_list"));
          ASSERT_NE(list, nullptr);
          list->setFocus();
          // The safety data sheets are the eighth kind; the first is chosen at the start.
          for (int i = 1; i < 8; ++i) Press(Qt::Key_Down);
        });
        j.Step("the safety data sheets are chosen, all producers", [] {
          auto* list = ModalWindow()->findChild<QComboBox*>(QStringLiteral("edt_list"));
          auto* producer = ModalWindow()->findChild<QComboBox*>(QStringLiteral("edt_submenu"));
          return list && list->currentData().toInt() == 8 && producer && producer->isVisible();
        }, [] { SaveJourneyScreen(*ModalWindow(), "report_list_sheets"); });
        FixedReportToPdf(j, "ReportListForm", pdf);
        j.Do("the document lists the sheets", [pdf] {
          const QString text = FixedReportPdfText(*pdf, "report_list_sheets");
          EXPECT_TRUE(text.contains(QStringLiteral("Aceton technický"))) << text.toStdString();
          // Each sheet says whether it is the shared register's or the customer's own.
          EXPECT_TRUE(text.contains(InLanguage("Vlastní", "Own"))) << text.toStdString();
          EXPECT_TRUE(text.contains(InLanguage("Sdílený", "Shared"))) << text.toStdString();
          Press(Qt::Key_Escape);
        });
        j.WaitUntil("the list dialog is gone", [] { return ModalWindow() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}

namespace {

// One entry of the side bar's report menus, run with its defaults. Where the
// dialog leaves its data file for the user to choose, the journey types the
// start of a file's name, as a user picks one.
struct TReportEntry {
  const char* button;             // the side-bar button
  const char* menuCz;             // its menu entry; null: the button opens the dialog
  const char* menuEn;
  const char* dialog;             // the dialog's object name
  const char* typedFile;          // typed into the file field; null: the default stays
  const char* chosenFile;         // the file that choice gives
  const char* tickedValue;        // a search value typed and ticked in the value list; null: none
  const char* figureCz;           // a name or figure of the demo data the document shows
  const char* figureEn;
  bool viaPreview;                // no fast export: the preview saves the PDF
};

constexpr TReportEntry kReportEntries[] = {
    {"btn_reportother", "Množství látek", "Substance amounts", "ReportAmountForm", nullptr, nullptr, nullptr, "1185", "1185", false},
    {"btn_reportother", "Seznamy", "Lists", "ReportListForm", nullptr, nullptr, nullptr, "H225", "H225", false},
    {"btn_reportother", "Porovnání souborů", "File comparison", "ReportCompareForm", nullptr, nullptr, nullptr,
     "Aceton technický", "Aceton technický", false},
    // A search asks for its value, as a user gives one.
    {"btn_reportother", "Všechny soubory", "All data files", "ReportAllFilesForm", nullptr, nullptr, "H225",
     "Aceton technický", "Aceton technický", false},
    // The laboratory is not open: it is read for the report.
    {"btn_reportother", "Kontrola dat", "Data inspection", "ReportInspectForm", "Lab", "Laboratoř", nullptr, "Laboratoř",
     "Laboratoř", false},
    {"btn_reportother", "Souhrn LZV", "LZV summary", "ReportLZVForm", "Sklad", "Sklad chemikálií", nullptr, "50,00", "50.00", false},
    {"btn_reportother", "Ohlášení pro životní prostředí", "Environmental report", "ReportEcoForm", "Sklad",
     "Sklad chemikálií", nullptr, "Demo Chemie", "Demo Chemie", false},
    {"btn_repacc", nullptr, nullptr, "ReportAccidentForm", nullptr, nullptr, nullptr, "Aceton technický", "Aceton technický", false},
    {"btn_svhc", nullptr, nullptr, "ReportListForm", nullptr, nullptr, nullptr, "toluen", "toluene", false},
    {"btn_repuser", "Hořlaviny ve skladu", "Hořlaviny ve skladu", "ReportUserForm", nullptr, nullptr, nullptr, "Methanol",
     "Methanol", false},
    // A new report of the user's own: the view the file is shown in, every product.
    {"btn_repuser", "Nový vlastní report…", "New custom report…", "ReportUserForm", nullptr, nullptr, nullptr,
     "Aceton technický", "Aceton technický", true},
};

}  // namespace

// Every entry of the report menus, with its defaults, on the demo register
// with the store's file open: each gives a document with data, saved as PDF
// and read back.
TEST(Journeys, EveryReportEntryWithItsDefaults) {
  TJourneyProgram program;
  auto pdf = std::make_shared<QString>();
  program.Run(
      [pdf](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        OpenTheStoreFile(j, form);
        for (const TReportEntry& entry : kReportEntries) {
          const std::string what = std::string(entry.dialog) + " of " + entry.button +
                                   (entry.menuCz ? std::string(" / ") + entry.menuEn : std::string());
          if (entry.menuCz) {
            FixedReportsFromMenu(j, form, InLanguage(entry.menuCz, entry.menuEn), entry.button);
          } else {
            j.Do("click " + what, [&form, entry] {
              auto* button = form.findChild<QWidget*>(QLatin1String(entry.button));
              ASSERT_TRUE(button && button->isEnabled()) << entry.button;
              Click(button);
            });
          }
          j.WaitUntil(what + " opens", [entry] { return FixedReportDialogIs(entry.dialog); });
          if (entry.typedFile) {
            j.Do("type the start of a file's name", [entry] {
              auto* file = ModalWindow()->findChild<QComboBox*>(QStringLiteral("edt_newfile"));
              ASSERT_NE(file, nullptr);
              file->setFocus();
              Type(QString::fromUtf8(entry.typedFile));
            });
            j.WaitUntil("the file is chosen", [entry] {
              auto* file = ModalWindow()->findChild<QComboBox*>(QStringLiteral("edt_newfile"));
              return file && file->currentText() == QString::fromUtf8(entry.chosenFile);
            });
          }
          if (entry.tickedValue) {
            j.Do("type the search value and tick it", [entry] {
              auto* values = ModalWindow()->findChild<QListWidget*>(QStringLiteral("edt_submenu"));
              ASSERT_NE(values, nullptr);
              values->setFocus();
              Type(QString::fromUtf8(entry.tickedValue));
              Press(Qt::Key_Space);
            });
            j.WaitUntil("the value is ticked", [entry] {
              auto* values = ModalWindow()->findChild<QListWidget*>(QStringLiteral("edt_submenu"));
              return values && values->currentItem() &&
                     values->currentItem()->text().startsWith(QString::fromUtf8(entry.tickedValue)) &&
                     values->currentItem()->checkState() == Qt::Checked;
            });
          }
          if (entry.viaPreview)
            FixedReportToPdfByPreview(j, entry.dialog, pdf);
          else
            FixedReportToPdf(j, entry.dialog, pdf);
          j.Do("the document of " + what + " shows the demo data", [pdf, entry] {
            const QString text = FixedReportPdfText(*pdf, entry.dialog);
            EXPECT_TRUE(text.contains(InLanguage(entry.figureCz, entry.figureEn))) << text.toStdString();
            Press(Qt::Key_Escape);
          });
          j.WaitUntil(what + " is gone", [] { return ModalWindow() == nullptr; });
        }
      },
      kAdminUser, kAdminPassword);
}
