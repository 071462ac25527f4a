// A safety data sheet classified from its editor: the sheets' list opened on
// the home page, a sheet of the customer's own with a component, the wizard
// walked with the guide and the service's classes taken into the sheet; the
// service then goes away in the middle of a second run, which says so and
// leaves the classes as they were; the sheet is saved and reopened with them.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <functional>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <boost/json.hpp>
#include <memory>

#include "journey_file_grid.h"
#include "journey_program.h"
#include "journey_screens.h"
#include "product_editor_steps.h"
#include "screens/classification/class_wizard_form.h"
#include "screens/classification/wizard_boxes.h"
#include "reports/preview_form.h"
#include "ui/grid/grid_view.h"
#include "shell/file_grid.h"
#include "reports/label_form.h"
#include "reporting/label_data.h"
#include "screens/products/item_form.h"
#include "shell/main_form.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/metro_tile.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/editor/editor_field.h"
#include "ui/window_services.h"

namespace {

const char* const kClassifiedSheet = "Journey Classified Sheet";

TItemForm* SheetEditor() { return qobject_cast<TItemForm*>(ModalWindow()); }

QWidget* SheetList() {
  QWidget* modal = ModalWindow();
  return modal && modal->findChild<QAbstractItemView*>(QStringLiteral("vt")) ? modal : nullptr;
}

int SheetListRows() {
  QWidget* list = SheetList();
  auto* grid = list ? list->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
  return grid && grid->model() ? grid->model()->rowCount() : -1;
}

// The wizard's window while it is the modal window.
TClassWizardFrm* WizardDialog() { return qobject_cast<TClassWizardFrm*>(ModalWindow()); }

// The wizard's window, also while a window shows over it.
TClassWizardFrm* Wizard() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* wizard = qobject_cast<TClassWizardFrm*>(w)) return wizard;
  return nullptr;
}

// A message over the wizard.
QWidget* MessageOverWizard() {
  auto* dialog = qobject_cast<TTolvaQueryDialog*>(ModalWindow());
  return dialog && Wizard() ? dialog : nullptr;
}

TTolvaListView* WizardBox(const char* name) {
  TClassWizardFrm* wizard = WizardDialog();
  return wizard && wizard->Boxes() ? wizard->Boxes()->FindByName(name) : nullptr;
}

// Class boxes show their "valid" check box.
bool WizardShowsClasses() {
  TClassWizardFrm* dialog = WizardDialog();
  if (!dialog) return false;
  for (QCheckBox* check : dialog->findChildren<QCheckBox*>())
    if (check->objectName().startsWith(QLatin1String("valid_")) && check->isVisible()) return true;
  return false;
}

// The text of the PDF the modal preview wrote (kept in TOLVA_JOURNEY_SHOTS as shot + language when set).
QString PreviewPdfText(const char* shot) {
  auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
  if (!preview) return {};
  const QString pdf = QString::fromStdString(preview->TargetPath());
  QProcess run;
  run.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  run.waitForFinished(60000);
  const QString shots = qEnvironmentVariable("TOLVA_JOURNEY_SHOTS");
  if (!shots.isEmpty())
    QFile::copy(pdf, shots + QLatin1Char('/') + QString::fromLatin1(shot) + JourneyLanguage() + QStringLiteral(".pdf"));
  return QString::fromUtf8(run.readAllStandardOutput());
}

std::string SheetField(const char* name) {
  TItemForm* editor = SheetEditor();
  const TEditorField* field = editor ? editor->FieldOf(name) : nullptr;
  return field ? boost::json::serialize(field->Read()) : std::string();
}

// The overview beside the classification fields, as its label shows it.
QString SheetOverview() {
  auto* html = SheetEditor() ? SheetEditor()->findChild<QLabel*>(QStringLiteral("html_info")) : nullptr;
  return html && html->isVisible() ? html->text() : QString();
}

std::string SheetClasses() {
  TItemForm* editor = SheetEditor();
  const TEditorField* field = editor ? editor->FieldOf("class") : nullptr;
  return field ? boost::json::serialize(field->Read()) : std::string();
}

void OpenSheetsList(TJourney& j, TMainForm& form) {
  if (JourneyLanguage() == QLatin1String("EN")) {
    j.Do("click the flag", [&form] { Click(form.findChild<QWidget*>(QStringLiteral("LanguageButton"))); });
    j.Step("the language menu opens", [] { return OpenMenu() != nullptr; },
           [] { ClickMenuItem(OpenMenu(), QStringLiteral("EN")); });
    j.WaitUntil("the captions are English", [&form] {
      auto* setup = form.findChild<QAbstractButton*>(QStringLiteral("btnsetup"));
      return setup && setup->text() == QLatin1String("Settings");
    });
  }
  j.Do("click the sheets' tile", [&form] { Click(form.findChild<TMetroTile*>(QStringLiteral("mtr_msdsmain"))); });
  j.WaitUntil("the sheets are listed", [] { return SheetListRows() > 0; });
}

// The register's sheets are not the customer's to change: a new one of its own, with its name, producer and file.
void AddOwnSheet(TJourney& j, const char* sheetName, const char* file) {
  j.Do("click add under the sheets", [] {
    auto* add = SheetList()->findChild<QAbstractButton*>(QStringLiteral("btn_add"));
    ASSERT_TRUE(add && add->isEnabled());
    Click(add);
  });
  j.WaitUntil("the new sheet's editor shows", [] { return SheetEditor() != nullptr; });
  j.Do("type the sheet's name", [sheetName] {
    auto* name = qobject_cast<TEditBtn*>(SheetEditor()->FieldControl("nazev_prod"));
    ASSERT_NE(name, nullptr);
    name->Edit()->setFocus();
    name->Edit()->selectAll();
    Type(QString::fromUtf8(sheetName));
  });
  PickFirstProducer(j);
  AddSheetFile(j, JourneySheetFile(file));
}

// Narrows the list to the sheet and double-clicks it.
void OpenSheet(TJourney& j, const char* sheetName) {
  j.Do("type the sheet's name into the search", [sheetName] {
    auto* search = SheetList()->findChild<QLineEdit*>(QStringLiteral("edt_search"));
    ASSERT_NE(search, nullptr);
    search->setFocus();
    search->selectAll();
    Type(QString::fromUtf8(sheetName));
  });
  j.Step("the sheet is listed first", [sheetName] {
    auto* grid = SheetList() ? SheetList()->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
    return grid && grid->model() && grid->model()->rowCount() > 0 &&
           grid->model()->index(0, 0).data().toString().startsWith(QString::fromUtf8(sheetName));
  }, [] {
    auto* grid = SheetList()->findChild<QAbstractItemView*>(QStringLiteral("vt"));
    const QPoint at = grid->visualRect(grid->model()->index(0, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
  });
  j.WaitUntil("the sheet's editor shows", [] { return SheetEditor() && SheetEditor()->DeferredDone(); });
}

void ClickTab(TJourney& j, int tab) {
  j.Do("click tab " + std::to_string(tab), [tab] {
    QTabBar* tabs = SheetEditor()->MainTabs();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
  });
}

// The modal list narrowed by the search text (none: as it is), its first row checked and taken with Ok.
void TakeTheListsFirstRow(TJourney& j, const QString& search) {
  if (!search.isEmpty()) {
    j.Do("type into the list's search", [search] {
      auto* field = SheetList()->findChild<QLineEdit*>(QStringLiteral("edt_search"));
      ASSERT_NE(field, nullptr);
      field->setFocus();
      field->selectAll();
      Type(search);
    });
    j.WaitUntil("the list holds that row alone", [] { return SheetListRows() == 1; });
  }
  j.Step("the list has rows", [] { return SheetListRows() > 0; }, [] {
    auto* grid = SheetList()->findChild<QAbstractItemView*>(QStringLiteral("vt"));
    const QRect at = grid->visualRect(grid->model()->index(0, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(at.left() + 10, at.center().y()));
  });
  j.Step("the row is checked", [] {
    auto* grid = SheetList() ? SheetList()->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
    return grid && grid->model()->index(0, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
  }, [] { Click(SheetList()->findChild<QAbstractButton*>(QStringLiteral("btn_ok"))); });
}

// A substance of the register's list as the sheet's component in that row: the list narrowed by the search
// text (none: the list's first substance), its first row checked, the concentration typed.
void AddComponent(TJourney& j, int row, const QString& search, const QString& concentration) {
  ClickTab(j, 1);
  j.Do("click the EC button of row " + std::to_string(row), [row] {
    TEditBtn* edit = SheetEditor()->ComponentEdit(0, row);
    ASSERT_NE(edit, nullptr);
    SaveJourneyScreen(*SheetEditor(), "sheet_composition");
    ASSERT_TRUE(edit->Button()->isVisible() && edit->Button()->isEnabled()) << "the sheet's composition can be edited";
    Click(edit->Button());
  });
  j.WaitUntil("the substance list shows", [] { return SheetList() && !SheetEditor(); });
  TakeTheListsFirstRow(j, search);
  j.WaitUntil("the sheet holds the component", [row] {
    return SheetEditor() && SheetEditor()->Components().size() == static_cast<std::size_t>(row);
  });
  j.Do("type its concentration", [row, concentration] {
    TEditBtn* edit = SheetEditor()->ComponentEdit(4, row);
    QTest::mouseClick(edit->Edit(), Qt::LeftButton);
    edit->Edit()->selectAll();
    Type(concentration);
  });
}

// Finds the classify button on the tab that shows it and clicks its caption.
void ClickClassify(TJourney& j) {
  j.Do("click Classify… on the sheet's tab", [] {
    TItemForm* editor = SheetEditor();
    QAbstractButton* classify = nullptr;
    for (int tab = 0; tab < kItemTabCount && !classify; ++tab) {
      QTabBar* tabs = editor->MainTabs();
      QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
      auto* button = editor->findChild<QAbstractButton*>(QStringLiteral("btn_classm"));
      if (button && button->isVisible()) classify = button;
    }
    ASSERT_NE(classify, nullptr) << "the sheet's editor offers the wizard";
    EXPECT_EQ(classify->text().remove(QLatin1Char('&')), InLanguage("Klasifikovat…", "Classify…"));
    Click(classify);
  });
  j.WaitUntil("the wizard shows its first page", [] { return WizardDialog() && WizardBox("guide"); });
}

// Page 1 is left only once the mixture's state is given: the radio of that index (0 solid … 2 liquid).
void ChooseTheState(TJourney& j, int index) {
  j.Do("next waits for the state; click the state", [index] {
    EXPECT_FALSE(WizardDialog()->Button(TWizardButton::Next)->isEnabled()) << "a sheet names no state";
    QList<QRadioButton*> choices = WizardBox("state")->findChildren<QRadioButton*>();
    ASSERT_EQ(choices.size(), 4);
    QTest::mouseClick(choices.at(index), Qt::LeftButton, {}, QPoint(8, choices.at(index)->height() / 2));
  });
  j.WaitUntil("next is offered",
              [] { return WizardDialog() && WizardDialog()->Button(TWizardButton::Next)->isEnabled(); });
}

void ChooseTheGuide(TJourney& j) {
  j.Do("choose the guide on page 1 and click next", [] {
    SaveJourneyScreen(*WizardDialog(), "wizard_page1");
    QList<QRadioButton*> choices = WizardBox("guide")->findChildren<QRadioButton*>();
    ASSERT_GE(choices.size(), 2);
    // On its button: the radio is as wide as the page, its caption shorter.
    QTest::mouseClick(choices.at(1), Qt::LeftButton, {}, QPoint(8, choices.at(1)->height() / 2));
    EXPECT_TRUE(choices.at(1)->isChecked());
    Click(WizardDialog()->Button(TWizardButton::Next));
  });
}

// The poison centres' list over the wizard.
QWidget* CentreList() {
  QWidget* modal = ModalWindow();
  return modal && !WizardDialog() && modal->findChild<QAbstractItemView*>(QStringLiteral("vt")) ? modal : nullptr;
}

// The list's row naming the city; -1 while there is none.
int CentreRow(const QString& city) {
  QWidget* list = CentreList();
  auto* grid = list ? list->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
  if (!grid || !grid->model()) return -1;
  for (int row = 0; row < grid->model()->rowCount(); ++row)
    for (int column = 0; column < grid->model()->columnCount(); ++column)
      if (grid->model()->index(row, column).data().toString() == city) return row;
  return -1;
}

// Page 8's pick field: its list opens on the first click, the centre of that city is checked and taken.
void PickThePoisonCentre(TJourney& j, const QString& city) {
  j.Do("click the poison centre's pick button", [] {
    auto* centre = WizardDialog()->findChild<TEditBtn*>(QStringLiteral("edt_msdstis"));
    ASSERT_TRUE(centre && centre->isVisible()) << "page 8 asks for the poison centre";
    Click(centre->Button());
  });
  j.Step("the centres are listed", [city] { return CentreRow(city) >= 0; }, [city] {
    auto* grid = CentreList()->findChild<QAbstractItemView*>(QStringLiteral("vt"));
    SaveJourneyScreen(*CentreList(), "wizard_poison_centres");
    const QRect cell = grid->visualRect(grid->model()->index(CentreRow(city), 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
    Click(CentreList()->findChild<QAbstractButton*>(QStringLiteral("btn_ok")));
  });
  j.Step("back in the wizard", [] { return WizardDialog() != nullptr; }, [] {
    auto* centre = WizardDialog()->findChild<TEditBtn*>(QStringLiteral("edt_msdstis"));
    EXPECT_TRUE(centre->text().contains(QStringLiteral("Národné toxikologické"))) << centre->text().toStdString();
    // The answer the wizard's documents read: the centre's identifier in the seed.
    EXPECT_EQ(WizardBox("msdstis")->Answer(), "[2]");
  });
}

}  // namespace

TEST(Journeys, ClassifyASheetWithTheWizard) {
  TJourneyProgram program;
  auto* service = &program;
  program.Run(
      [service](TJourney& j, TMainForm& form) {
        auto before = std::make_shared<std::string>();
        auto taken = std::make_shared<std::string>();
        OpenSheetsList(j, form);
        AddOwnSheet(j, kClassifiedSheet, "journey_classified.pdf");
        j.Do("keep the sheet's classes", [before] { *before = SheetClasses(); });
        AddComponent(j, 1, QString(), QStringLiteral("30"));
        ClickClassify(j);
        ChooseTheState(j, 2);
        ChooseTheGuide(j);
        j.WaitUntil("the service's classes show as boxes", [] { return WizardShowsClasses(); });
        j.Do("screenshot of the classes", [] { SaveJourneyScreen(*WizardDialog(), "wizard_page5"); });
        // Next through the pages to the last one, where the third button finishes.
        for (int page = 6; page <= 8; ++page) {
          j.Do("click next", [] { Click(WizardDialog()->Button(TWizardButton::Next)); });
          j.WaitUntil("page " + std::to_string(page), [page] {
            return WizardDialog() && WizardDialog()->StatusText().endsWith(QStringLiteral(" %1/8").arg(page));
          });
        }
        // The protocol from page 8: the preview, its PDF, and a line of it read back.
        j.Do("click the protocol's button", [] {
          auto* protocol = WizardDialog()->findChild<QToolButton*>(QStringLiteral("btnblock_1"));
          ASSERT_TRUE(protocol && protocol->isVisible() && protocol->isEnabled());
          Click(protocol);
        });
        j.Step("the protocol's preview shows", [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          return preview && preview->PageCount() > 0;
        }, [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          SaveJourneyScreen(*preview, "wizard_protocol");
          Click(preview->findChild<QPushButton*>(QStringLiteral("btn_pdf0")));
        });
        j.Step("the protocol's PDF is written", [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          return preview && !preview->ExportRunning() &&
                 preview->findChild<QWidget*>(QStringLiteral("btn_openfile"))->isVisible();
        }, [] {
          const QString text = PreviewPdfText("classprotocol_");
          EXPECT_TRUE(text.contains(InLanguage("Protokol o klasifikaci směsi", "Mixture classification protocol")))
              << text.toStdString();
          // The date line as the document's language writes dates.
          const QString today = QDate::currentDate().toString(InLanguage("d.M.yyyy", "yyyy-MM-dd"));
          EXPECT_TRUE(QRegularExpression(InLanguage("Datum:", "Date:") + QStringLiteral("\\s+") +
                                         QRegularExpression::escape(today))
                          .match(text)
                          .hasMatch())
              << text.toStdString();
          EXPECT_TRUE(text.contains(QStringLiteral("Eye Irrit. 2"))) << text.toStdString();
          // The producer picked in the sheet, by its name from the register.
          EXPECT_TRUE(QRegularExpression(InLanguage("Výrobce:", "Producer:") + QStringLiteral(" +\\S")).match(text).hasMatch())
              << text.toStdString();
          Press(Qt::Key_Escape);
        });
        j.WaitUntil("back in the wizard on page 8", [] {
          return WizardDialog() && WizardDialog()->StatusText().endsWith(QStringLiteral(" 8/8"));
        });
        PickThePoisonCentre(j, QStringLiteral("Bratislava"));
        j.Do("tick the setting and click finish", [] {
          SaveJourneyScreen(*WizardDialog(), "wizard_page8");
          auto* take = WizardDialog()->findChild<QCheckBox*>(QStringLiteral("msdssetting_0"));
          ASSERT_NE(take, nullptr);
          // On its box: the check box is as wide as the page, its caption short.
          QTest::mouseClick(take, Qt::LeftButton, {}, QPoint(8, take->height() / 2));
          EXPECT_TRUE(take->isChecked());
          QAbstractButton* finish = WizardDialog()->Button(TWizardButton::Finish);
          EXPECT_EQ(finish->text().remove(QLatin1Char('&')), InLanguage("Dokončit", "Finish"));
          Click(finish);
        });
        j.WaitUntil("back in the sheet, which shows the new classes and is changed", [before] {
          return SheetEditor() && SheetClasses() != *before && SheetEditor()->Modified();
        });
        j.Do("keep the taken classes", [taken] {
          *taken = SheetClasses();
          EXPECT_NE(*taken, "[]");
        });
        j.WaitUntil("the sheet's overview shows the taken classes with their pictogram", [] {
          auto* html = SheetEditor()->findChild<QLabel*>(QStringLiteral("html_info"));
          auto* picture = SheetEditor()->findChild<QLabel*>(QStringLiteral("Image0"));
          return html && picture && html->isVisible() && html->text().contains(QStringLiteral("Eye Irrit. 2")) &&
                 picture->isVisible();
        });
        j.Do("screenshot of the classified sheet", [] { SaveJourneyScreen(*SheetEditor(), "sheet_overview"); });
        // The service goes away while the wizard runs: a clear message, nothing taken.
        ClickClassify(j);
        j.Do("the service stops", [service] { service->StopService(); });
        ChooseTheState(j, 2);
        ChooseTheGuide(j);
        j.Step("a message says the classification failed", [] { return MessageOverWizard() != nullptr; }, [] {
          EXPECT_TRUE(DialogText(MessageOverWizard())
                          .contains(InLanguage("nepodařilo získat", "could not be obtained")))
              << DialogText(MessageOverWizard()).toStdString();
          SaveJourneyScreen(*MessageOverWizard(), "wizard_service_down");
          Press(Qt::Key_Return);
        });
        j.Do("the wizard shows no classes; cancel it", [] {
          ASSERT_NE(WizardDialog(), nullptr);
          EXPECT_FALSE(WizardShowsClasses());
          Click(WizardDialog()->Button(TWizardButton::Cancel));
        });
        j.WaitUntil("back in the sheet, unchanged", [taken] {
          return SheetEditor() && !WizardDialog() && SheetClasses() == *taken;
        });
        j.Do("the service is back; screenshot", [service] {
          service->StartService();
          SaveJourneyScreen(*SheetEditor(), "sheet_classified");
        });
        // The update pull ran on while the service was away; as a user would, save once the
        // program reaches the service again.
        j.WaitUntil("the program reaches the service again", [] { return WindowServices().CheckConnection(); });
        j.Do("press Ok", [] { Click(SheetEditor()->OkButton()); });
        j.WaitUntil("the sheet is saved and listed", [] { return SheetList() && !SheetEditor(); });
        OpenSheet(j, kClassifiedSheet);
        j.Do("the saved sheet has the wizard's classes", [taken] { EXPECT_EQ(SheetClasses(), *taken); });

        j.Do("Esc closes the sheet", [] { Press(Qt::Key_Escape); });
        j.WaitUntil("the editor is gone", [] { return SheetList() && !SheetEditor(); });
      },
      kAdminUser, kAdminPassword);
}

namespace {

// A demo product without a sheet of its own; the solvent sheet replaces its statements.
const char* const kSolventProduct = "Hydroxid sodný, perličky";

QWidget* TransferList() {
  QWidget* modal = ModalWindow();
  return modal && modal->objectName() == QLatin1String("SheetTransferForm") ? modal : nullptr;
}

// The sheets' list closed, the data file opened from the file menu, the product opened and the sheet picked in its
// sheet field; the sheet's values offered are all ticked and taken; the product saved.
void BindAProductToTheSheet(TJourney& j, TMainForm& form, const char* sheet, const char* product) {
  j.Do("Esc closes the sheets' list", [] { Press(Qt::Key_Escape); });
  j.WaitUntil("the list is gone", [] { return ModalWindow() == nullptr; });
  j.Do("open the file menu", [&form] { Click(form.findChild<QWidget*>(QStringLiteral("btn_filemain"))); });
  j.Step("it offers the store file", [] { return OpenMenu() != nullptr; },
         [] { ClickMenuItem(OpenMenu(), QStringLiteral("Sklad chemikálií")); });
  j.Step("the grid lists the product", [&form, product] { return ProductCell(form, product).isValid(); },
         [&form, product] { ClickProduct(form, product, TProductClick::Double); });
  j.WaitUntil("the product's editor shows", [] { return SheetEditor() && SheetEditor()->isVisible(); });
  j.Do("click the button of the sheet field", [] {
    auto* field = qobject_cast<TEditBtn*>(SheetEditor()->FieldControl("bl"));
    ASSERT_TRUE(field && field->isVisible() && field->Button()->isEnabled());
    Click(field->Button());
  });
  j.WaitUntil("the sheets are listed", [] { return SheetList() && !SheetEditor(); });
  TakeTheListsFirstRow(j, QString::fromUtf8(sheet));
  j.Step("the sheet's values are offered, none ticked", [] { return TransferList() != nullptr; }, [] {
    auto* list = TransferList()->findChild<QListWidget*>(QStringLiteral("lst_transfer"));
    ASSERT_TRUE(list && list->count() > 0);
    QStringList offered;
    for (int row = 0; row < list->count(); ++row) {
      offered << list->item(row)->text();
      EXPECT_EQ(list->item(row)->checkState(), Qt::Unchecked);
    }
    EXPECT_TRUE(offered.join(QLatin1Char('\n')).contains(QStringLiteral("H225"))) << offered.join('|').toStdString();
    EXPECT_EQ(TransferList()->windowTitle(),
              InLanguage("Převzít údaje z bezpečnostního listu", "Take over values from the safety data sheet"));
    SaveJourneyScreen(*TransferList(), "sheet_transfer");
    // Each row clicked and ticked with the space bar.
    for (int row = 0; row < list->count(); ++row) {
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
      QTest::keyClick(list, Qt::Key_Space);
      EXPECT_EQ(list->item(row)->checkState(), Qt::Checked) << row;
    }
    Click(TransferList()->findChild<QAbstractButton*>(QStringLiteral("btn_ok")));
  });
  j.WaitUntil("back in the product, which holds the sheet's H225", [] {
    return SheetEditor() && !TransferList() && SheetField("h").find("\"H225\"") != std::string::npos;
  });
  j.Do("the product's former statements are gone; press Ok", [] {
    EXPECT_EQ(SheetField("h").find("\"H314\""), std::string::npos) << SheetField("h");
    EXPECT_TRUE(SheetEditor()->Modified());
    SaveJourneyScreen(*SheetEditor(), "product_bound_to_sheet");
    Click(SheetEditor()->OkButton());
  });
  j.WaitUntil("the product is saved", [] { return ModalWindow() == nullptr; });
}

// The product chosen in the grid, its label printed to a PDF from the main window's label button; check reads the
// composer's label and the PDF's text.
void PrintTheLabel(TJourney& j, TMainForm& form, const char* product,
                   std::function<void(const TLabelForm&, const QString&)> check) {
  j.Step("the grid lists the product", [&form, product] { return ProductCell(form, product).isValid(); },
         [&form, product] { ClickProduct(form, product, TProductClick::Single); });
  j.Do("click Label", [&form] { Click(form.findChild<QWidget*>(QStringLiteral("btn_label"))); });
  j.Step("the composer opens", [] { return LabelComposer() && ModalWindow() == LabelComposer(); },
         [] { Click(LabelComposer()->findChild<QPushButton*>(QStringLiteral("btn_export"))); });
  j.Step("the preview shows the label", [] {
    auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
    return preview && preview->PageCount() > 0;
  }, [] {
    auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
    SaveJourneyScreen(*preview, "solvent_label");
    Click(preview->findChild<QPushButton*>(QStringLiteral("btn_pdf0")));
  });
  j.Step("the label's PDF is written", [] {
    auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
    return preview && !preview->ExportRunning() &&
           preview->findChild<QWidget*>(QStringLiteral("btn_openfile"))->isVisible();
  }, [check] {
    check(*LabelComposer(), PreviewPdfText("solvent_label_"));
    Press(Qt::Key_Escape);
  });
  j.WaitUntil("back in the composer", [] { return LabelComposer() && ModalWindow() == LabelComposer(); });
  j.Do("Esc closes the composer", [] { Press(Qt::Key_Escape); });
  j.WaitUntil("the composer is gone", [] { return ModalWindow() == nullptr; });
}

}  // namespace

// A solvent sheet classified as a new user does it: a new sheet of toluene and methanol, the wizard asking the
// mixture's state and then its flash and boiling points, which the user types; the safety data sheet with
// exposure scenarios printed from the wizard names H225 and the signal word; the result taken into the sheet,
// saved and reopened with it. A product of the data file then gets the sheet in its editor, takes over the sheet's
// values and is saved; its label, printed from the main window, carries the sheet's H225, signal word and
// pictograms after precedence.
TEST(Journeys, ClassifyASolventSheetByItsFlashPoint) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        const char* const sheet = "Journey Solvent Sheet";
        const QString danger = InLanguage("Nebezpečí", "Danger");
        OpenSheetsList(j, form);
        AddOwnSheet(j, sheet, "journey_solvent.pdf");
        AddComponent(j, 1, QStringLiteral("tolu"), QStringLiteral("60"));
        AddComponent(j, 2, QStringLiteral("methanol"), QStringLiteral("40"));
        ClickClassify(j);
        j.Do("page 1 asks no flash point before the state", [] {
          EXPECT_TRUE(WizardBox("flashpoint") == nullptr || !WizardBox("flashpoint")->isVisible());
        });
        ChooseTheState(j, 2);
        j.WaitUntil("a liquid is asked its flash point", [] {
          return WizardBox("flashpoint") && WizardBox("flashpoint")->isVisible() && WizardBox("boilingpoint");
        });
        for (const auto& [box, value] : {std::pair{"flashpoint", "5"}, std::pair{"boilingpoint", "65"}})
          j.Do(std::string("type the ") + box, [box = box, value = value] {
            auto* edit = WizardBox(box)->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            QTest::mouseClick(edit, Qt::LeftButton);
            Type(QString::fromLatin1(value));
          });
        j.Do("screenshot of page 1", [] { SaveJourneyScreen(*WizardDialog(), "wizard_page1_liquid"); });
        ChooseTheGuide(j);
        j.WaitUntil("the service's classes show as boxes", [] { return WizardShowsClasses(); });
        for (int page = 6; page <= 8; ++page) {
          j.Do("click next", [] { Click(WizardDialog()->Button(TWizardButton::Next)); });
          j.WaitUntil("page " + std::to_string(page), [page] {
            return WizardDialog() && WizardDialog()->StatusText().endsWith(QStringLiteral(" %1/8").arg(page));
          });
        }
        j.Do("click the sheet with scenarios", [] {
          auto* button = WizardDialog()->findChild<QToolButton*>(QStringLiteral("btnblock1_1"));
          ASSERT_TRUE(button && button->isVisible() && button->isEnabled());
          Click(button);
        });
        j.Step("the sheet's preview shows", [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          return preview && preview->PageCount() > 0;
        }, [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          SaveJourneyScreen(*preview, "wizard_msdses");
          Click(preview->findChild<QPushButton*>(QStringLiteral("btn_pdf0")));
        });
        j.Step("the sheet's PDF is written", [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          return preview && !preview->ExportRunning() &&
                 preview->findChild<QWidget*>(QStringLiteral("btn_openfile"))->isVisible();
        }, [danger] {
          const QString text = PreviewPdfText("msdses_");
          EXPECT_TRUE(text.contains(QStringLiteral("H225"))) << text.toStdString();
          EXPECT_TRUE(text.contains(danger.toUpper())) << text.toStdString();
          Press(Qt::Key_Escape);
        });
        j.WaitUntil("back in the wizard on page 8", [] {
          return WizardDialog() && WizardDialog()->StatusText().endsWith(QStringLiteral(" 8/8"));
        });
        j.Do("tick the setting and click finish", [] {
          auto* take = WizardDialog()->findChild<QCheckBox*>(QStringLiteral("msdssetting_0"));
          ASSERT_NE(take, nullptr);
          QTest::mouseClick(take, Qt::LeftButton, {}, QPoint(8, take->height() / 2));
          Click(WizardDialog()->Button(TWizardButton::Finish));
        });
        j.WaitUntil("back in the sheet, which holds H225 and says Danger", [danger] {
          return SheetEditor() && !WizardDialog() && SheetField("h").find("\"H225\"") != std::string::npos &&
                 SheetOverview().contains(danger, Qt::CaseInsensitive);
        });
        j.Do("screenshot; press Ok", [] {
          SaveJourneyScreen(*SheetEditor(), "sheet_solvent");
          Click(SheetEditor()->OkButton());
        });
        j.WaitUntil("the sheet is saved and listed", [] { return SheetList() && !SheetEditor(); });
        OpenSheet(j, sheet);
        j.Do("click the tab that shows the classification", [] {
          QTabBar* tabs = SheetEditor()->MainTabs();
          for (int tab = 0; tab < kItemTabCount && SheetOverview().isEmpty(); ++tab)
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        });
        j.WaitUntil("the saved sheet holds H225 and says Danger", [danger] {
          return SheetField("h").find("\"H225\"") != std::string::npos &&
                 SheetOverview().contains(danger, Qt::CaseInsensitive);
        });
        j.Do("toluene's reproductive statement is the variant it carries, alone; the classes show theirs", [] {
          const std::string h = SheetField("h");
          EXPECT_NE(h.find("\"H361d\""), std::string::npos) << h;
          for (const char* other : {"\"H361f\"", "\"H361fd\"", "\"H360"})
            EXPECT_EQ(h.find(other), std::string::npos) << other << " in " << h;
          SaveJourneyScreen(*SheetEditor(), "sheet_solvent_reopened");
          // Methanol's three routes of one short class name, each with its own statement.
          const QString classes = SheetEditor()->FieldOf("class")->Text();
          for (const char* shown : {"Acute Tox. 3 (H301)", "Acute Tox. 3 (H311)", "Acute Tox. 3 (H331)"})
            EXPECT_TRUE(classes.contains(QLatin1String(shown))) << shown << " in " << classes.toStdString();
        });
        j.Do("Esc closes the sheet", [] { Press(Qt::Key_Escape); });
        j.WaitUntil("the editor is gone", [] { return SheetList() && !SheetEditor(); });
        BindAProductToTheSheet(j, form, sheet, kSolventProduct);
        PrintTheLabel(j, form, kSolventProduct, [danger](const TLabelForm& label, const QString& text) {
          const std::vector<std::string>& pictograms = label.Variant(0).GHS;
          const auto shows = [&pictograms](const char* code) {
            return std::find(pictograms.begin(), pictograms.end(), code) != pictograms.end();
          };
          EXPECT_TRUE(shows("GHS02") && shows("GHS06")) << text.toStdString();
          EXPECT_FALSE(shows("GHS07")) << "the skull excludes the exclamation mark";
          EXPECT_TRUE(text.contains(QStringLiteral("H225"))) << text.toStdString();
          EXPECT_TRUE(text.contains(danger, Qt::CaseInsensitive)) << text.toStdString();
          EXPECT_FALSE(text.contains(QStringLiteral("H314"))) << "the product's former statements went with the sheet";
          // The unit the product editor saved as a one-item list prints as the unit.
          EXPECT_FALSE(text.contains(QStringLiteral("[\""))) << text.toStdString();
        });
      },
      kAdminUser, kAdminPassword);
}
