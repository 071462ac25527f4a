// Journeys of the user reports and the label composer: a report designed
// from the side bar's drop-down, a taken name refused, saved, run from the
// drop-down to a PDF and reopened for editing; a product's label composed in
// two languages, saved as a template, restored and printed to a PDF that is
// read back.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "journey_file_grid.h"
#include "journey_driver.h"
#include "journey_program.h"
#include "journey_language.h"
#include "journey_screens.h"
#include "reports/label_form.h"
#include "reports/preview_form.h"
#include "reports/user_report_form.h"
#include "shell/file_grid.h"
#include "shell/main_form.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/glow_button.h"
#include "ui/grid/grid_view.h"
#include "ui/ui_context.h"
#include "store/all_data.h"
#include "store/app_state.h"

namespace {

// Waits up to 60000 ms, that is one minute, and returns the standard output alone. A tool that
// can't be started gives an empty text, so a check that something is absent from the output needs
// a companion check that something else is present.
QString UserJourneyToolOutput(const char* tool, const QStringList& arguments) {
  QProcess run;
  run.start(QLatin1String(tool), arguments);
  run.waitForFinished(60000);
  return QString::fromUtf8(run.readAllStandardOutput());
}

// Each open file can have its own grid, so the first visible one is taken as the current file's.
// The result is null while none is shown.
TFileGrid* UserJourneyGrid(TMainForm& form) {
  for (TFileGrid* grid : form.findChildren<TFileGrid*>())
    if (grid->isVisible()) return grid;
  return nullptr;
}


// The last wait asks for more than two rows, so that later steps find a filled grid and not one
// that has just been created. The menu entry is the file's own name and is the same in both
// languages.
void UserJourneyOpenStore(TJourney& j, TMainForm& form) {
  j.Do("open the file menu", [&form] { Click(form.findChild<TTolvaGlowButton*>(QStringLiteral("btn_filemain"))); });
  ChooseFromOpenMenu(j, QStringLiteral("Sklad chemikálií"));
  j.WaitUntil("the file's grid shows its products", [&form] {
    TFileGrid* grid = UserJourneyGrid(form);
    return grid && grid->Tree()->model() && grid->Tree()->model()->rowCount() > 2;
  });
}

// The button is asserted to be enabled, because a click on a disabled one would open nothing and
// the failure would show up later, at the missing menu.
void UserJourneyRepUserMenu(TJourney& j, TMainForm& form) {
  j.Do("open the user reports' drop-down", [&form] {
    auto* button = form.findChild<TTolvaGlowButton*>(QStringLiteral("btn_repuser"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    Click(button);
  });
}

// A click on a check box's caption (its middle may lie beyond the text in a wide column).
void UserJourneyClickCaption(QCheckBox* box) {
  ASSERT_NE(box, nullptr);
  // The click falls 8 pixels right of the check mark's box, whose width comes from the style: with
  // an indicator of 16 pixels that is x = 24.
  const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box);
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(indicator + 8, box->height() / 2));
}

// Null whenever another window is topmost, such as a message or a pick list over the designer. The
// steps rely on this to tell "a message is showing" from "back in the dialog".
TReportUserForm* UserReportDialog() { return qobject_cast<TReportUserForm*>(ModalWindow()); }

// Finds a child of the topmost report dialog by name and type. It gives null when the dialog is
// not on top, when the name is unknown and when the widget is of another type, so conditions test
// the result before using it.
template <typename T>
T* InUserReport(const char* name) {
  return UserReportDialog() ? UserReportDialog()->findChild<T*>(QLatin1String(name)) : nullptr;
}

// One constant serves for typing the name, for finding the menu entry and for the check of the
// PDF. It has no diacritics, as the keys cannot type them.
const QString kJourneyReportName = QStringLiteral("Jedy ve skladu");

// The pick list window over the designer (a modal with the list grid "vt").
QAbstractItemView* UserJourneyPickGrid() {
  QWidget* modal = ModalWindow();
  // The designer itself may be topmost before the pick list opens or after it closes; it is not
  // the pick list, so the result is null then.
  if (!modal || UserReportDialog()) return nullptr;
  return modal->findChild<QAbstractItemView*>(QStringLiteral("vt"));
}

// The row of the pick list that shows text in one of its cells; -1 while there is none.
int UserJourneyPickRow(const QString& text) {
  // The comparison is exact, with case and punctuation, so callers must give the text just as the
  // cell shows it.
  QAbstractItemView* grid = UserJourneyPickGrid();
  const QAbstractItemModel* model = grid ? grid->model() : nullptr;
  for (int r = 0; model && r < model->rowCount(); ++r)
    for (int c = 0; c < model->columnCount(); ++c)
      if (model->index(r, c).data().toString() == text) return r;
  return -1;
}

// Opens a pick field's list with its button, checks the rows showing the
// texts (or the first row when none is given) and confirms with Ok.
void UserJourneyPick(TJourney& j, const char* field, const QStringList& texts) {
  // The lambdas keep the pointer field and not a copy of its text, so pass a string literal or
  // something else that outlives the steps.
  j.Do(std::string("open the list of ") + field, [field] {
    auto* edit = InUserReport<TEditBtn>(field);
    ASSERT_NE(edit, nullptr) << field;
    ASSERT_TRUE(edit->Button()->isEnabled()) << field;
    Click(edit->Button());
  });
  // Every wanted text must be listed before the first click. With no texts given, one row is
  // enough, as the first row will be taken.
  j.Step(std::string("the list of ") + field + " shows its rows", [texts] {
    if (!UserJourneyPickGrid() || UserJourneyPickGrid()->model()->rowCount() == 0) return false;
    for (const QString& t : texts)
      if (UserJourneyPickRow(t) < 0) return false;
    return true;
  }, [texts] {
    QAbstractItemView* grid = UserJourneyPickGrid();
    // The condition has just found each text, so no -1 gets in here. An empty list of texts
    // becomes row 0.
    std::vector<int> rows;
    for (const QString& t : texts) rows.push_back(UserJourneyPickRow(t));
    if (rows.empty()) rows.push_back(0);
    for (int row : rows) {
      // Clicking 10 pixels inside the left edge of the first column hits the row's check box.
      const QRect cell = grid->visualRect(grid->model()->index(row, 0));
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
    }
  });
  // Ok is clicked after the model reports each wanted row as checked; otherwise the window could
  // close with a part of the choice. The rows are looked up again here and not carried over from
  // the step before.
  j.Step(std::string("the rows of ") + field + " are checked", [texts] {
    QAbstractItemView* grid = UserJourneyPickGrid();
    if (!grid) return false;
    std::vector<int> rows;
    for (const QString& t : texts) rows.push_back(UserJourneyPickRow(t));
    if (rows.empty()) rows.push_back(0);
    for (int row : rows)
      if (grid->model()->index(row, 0).data(Qt::CheckStateRole).toInt() != Qt::Checked) return false;
    return true;
  }, [] { Click(ModalWindow()->findChild<QAbstractButton*>(QStringLiteral("btn_ok"))); });
  // InUserReport gives null while the pick list is on top, so this also waits for that list to
  // close. Any text counts; which one is not checked.
  j.WaitUntil(std::string("the pick shows in ") + field, [field] {
    auto* edit = InUserReport<TEditBtn>(field);
    return edit && !edit->text().isEmpty();
  });
}

}  // namespace

// The parts build on one another: the report must be saved under its final name before it can be
// run, reopened for editing, run per workplace and run over two files. Each part ends by waiting
// until no modal window is left, because the next one starts from the main form's button.
TEST(Journeys, UserReportDesignedSavedAndRunFromTheSideBar) {
  TJourneyProgram program;
  // Carries the path of the written file from the step that reads the message to the step that
  // opens the PDF. Each export overwrites it.
  auto pdf = std::make_shared<QString>();
  program.Run(
      [pdf](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        UserJourneyOpenStore(j, form);
        UserJourneyRepUserMenu(j, form);
        ChooseFromOpenMenu(j, InLanguage("Nový vlastní report…", "New custom report…"));
        j.Step("the designer opens in edit mode", [] { return UserReportDialog() != nullptr; }, [] {
          EXPECT_TRUE(UserReportDialog()->EditMode());
          // Toxic products: the pictogram with the skull, all its statements.
          UserJourneyClickCaption(InUserReport<QCheckBox>("chck_GHS06"));
        });
        j.WaitUntil("its statements are all checked", [] {
          auto* list = InUserReport<QAbstractItemView>("list_GHS06");
          return list && InUserReport<QCheckBox>("chck_GHS06")->isChecked();
        });
        // A new report starts with the view the file is shown in (the first by name).
        j.Step("the file's view is chosen", [] { return UserReportDialog() != nullptr; }, [] {
          EXPECT_EQ(InUserReport<TEditBtn>("edt_view")->text(), QStringLiteral("Piktogramy"));
        });
        // No texts are given, so the first row of the list is picked, whatever it is.
        UserJourneyPick(j, "edt_sort", {});
        j.Do("name it", [] {
          // A name another definition has.
          auto* name = InUserReport<QLineEdit>("edt_n");
          name->setFocus();
          // Keys cannot type its letters with diacritics: pasted as a user would.
          name->insert(QStringLiteral("Hořlaviny ve skladu"));
          SaveJourneyScreen(*UserReportDialog(), "user_report_designer");
          Click(InUserReport<QPushButton>("btn_ok"));
        });
        // A modal window that is not the report dialog is taken for the refusal. Return closes it.
        j.Step("the taken name is refused", [] { return ModalWindow() && !UserReportDialog(); }, [] {
          EXPECT_FALSE(DialogText(ModalWindow()).isEmpty());
          Press(Qt::Key_Return);
        });
        // The refusal must not cost the user's work: the pictogram chosen before is still checked
        // when the designer is on top again.
        j.Step("the designer stays with its choices", [] { return UserReportDialog() != nullptr; }, [] {
          EXPECT_TRUE(InUserReport<QCheckBox>("chck_GHS06")->isChecked());
          auto* name = InUserReport<QLineEdit>("edt_n");
          name->setFocus();
          // The refused name is still in the field and has to be replaced, not added to.
          name->selectAll();
          Type(kJourneyReportName);
          Click(InUserReport<QPushButton>("btn_ok"));
        });
        j.WaitUntil("saved and closed", [] { return ModalWindow() == nullptr; });
        // Run it from the drop-down.
        UserJourneyRepUserMenu(j, form);
        ChooseFromOpenMenu(j, kJourneyReportName);
        // When run, the dialog is not in edit mode and hides the group of pictograms, which
        // belongs to the design of the report.
        j.Step("it opens to run", [] { return UserReportDialog() != nullptr; }, [] {
          EXPECT_FALSE(UserReportDialog()->EditMode());
          EXPECT_FALSE(InUserReport<QWidget>("gb_ghs")->isVisible());
          SaveJourneyScreen(*UserReportDialog(), "user_report_run");
          Click(InUserReport<QWidget>("btn_exportfast"));
        });
        ChooseFromOpenMenu(j, QStringLiteral("Pdf"));
        j.Step("a message names the saved file", [] { return MessageShowing() && !UserReportDialog(); }, [pdf] {
          const QString text = DialogText(ModalWindow());
          // Takes the path from the first slash to the last ".pdf" in a line: "Saved to
          // /tmp/a.pdf." gives "/tmp/a.pdf". It needs a path that starts with a slash; without a
          // match the captured text is empty.
          const auto match = QRegularExpression(QStringLiteral("(/.+\\.pdf)")).match(text);
          EXPECT_TRUE(match.hasMatch()) << text.toStdString();
          *pdf = match.captured(1);
          Press(Qt::Key_Return);
        });
        j.Step("back in the dialog", [] { return UserReportDialog() != nullptr; }, [pdf] {
          // The last argument "-" sends the text to standard output, where the helper reads it,
          // and -layout keeps the columns as they stand on the page.
          const QString text = UserJourneyToolOutput("pdftotext", {QStringLiteral("-layout"), *pdf, QStringLiteral("-")});
          EXPECT_TRUE(text.contains(QStringLiteral("Methanol"))) << text.toStdString();
          // Acetone is in the same file but lacks the skull, so its absence shows that the filter
          // worked; methanol's presence shows that the text was read at all.
          EXPECT_FALSE(text.contains(QStringLiteral("Aceton technický"))) << text.toStdString();
          EXPECT_TRUE(text.contains(kJourneyReportName)) << text.toStdString();
          // A copy of the PDF is kept when the variable names a folder. Without it the journey
          // runs the same and copies nothing.
          const QString shots = qEnvironmentVariable("TOLVA_JOURNEY_SHOTS");
          if (!shots.isEmpty())
            QFile::copy(*pdf, shots + QStringLiteral("/user_report_") + JourneyLanguage() + QStringLiteral(".pdf"));
          Press(Qt::Key_Escape);
        });
        j.WaitUntil("the dialog is gone", [] { return ModalWindow() == nullptr; });
        // Reopened for editing: the choices came back.
        UserJourneyRepUserMenu(j, form);
        j.Step("the edit submenu is there", [] { return OpenMenu() != nullptr; }, [] {
          QMenu* menu = OpenMenu();
          QAction* edit = nullptr;
          // The submenu is found by its object name, so the search does not depend on the language
          // of its caption.
          for (QAction* item : menu->actions())
            if (item->menu() && item->menu()->objectName() == QLatin1String("menu_edtreport")) edit = item;
          ASSERT_NE(edit, nullptr);
          menu->setActiveAction(edit);
          // actionGeometry is in the menu's own coordinates and popup wants those of the screen,
          // hence mapToGlobal. The submenu opens at the entry's top right corner, where it would
          // open for a user.
          edit->menu()->popup(menu->mapToGlobal(menu->actionGeometry(edit).topRight()));
        });
        // OpenMenu may still give the parent menu, so the object name decides when the submenu is
        // the one open.
        j.Step("it lists the saved report", [] {
          QMenu* menu = OpenMenu();
          return menu && menu->objectName() == QLatin1String("menu_edtreport");
        }, [] { ClickMenuItem(OpenMenu(), kJourneyReportName); });
        j.Step("the designer shows the saved choices", [] { return UserReportDialog() != nullptr; }, [] {
          // The dialog was closed in between, so these values come from the saved definition: the
          // name, the pictogram, the view and the sort order.
          EXPECT_TRUE(UserReportDialog()->EditMode());
          EXPECT_EQ(InUserReport<QLineEdit>("edt_n")->text(), kJourneyReportName);
          EXPECT_TRUE(InUserReport<QCheckBox>("chck_GHS06")->isChecked());
          EXPECT_EQ(InUserReport<TEditBtn>("edt_view")->text(), QStringLiteral("Piktogramy"));
          EXPECT_FALSE(InUserReport<TEditBtn>("edt_sort")->text().isEmpty());
          Press(Qt::Key_Escape);
        });
        j.WaitUntil("the dialog is gone", [] { return ModalWindow() == nullptr; });
        // One sheet per workplace: both workplaces picked from the shared list window.
        UserJourneyRepUserMenu(j, form);
        ChooseFromOpenMenu(j, kJourneyReportName);
        j.WaitUntil("it opens to run per workplace", [] { return UserReportDialog() != nullptr; });
        // Two workplaces are picked, so that a separate sheet for each makes sense. The texts must
        // match the cells exactly, dash included.
        UserJourneyPick(j, "edt_aou", {QStringLiteral("Sklad A – hořlaviny"), QStringLiteral("Sklad B – kyseliny a louhy")});
        j.Step("a sheet per workplace may be chosen", [] {
          auto* solo = InUserReport<QCheckBox>("chck_aousolo");
          return solo && solo->isEnabled();
        }, [] {
          UserJourneyClickCaption(InUserReport<QCheckBox>("chck_aousolo"));
          EXPECT_TRUE(InUserReport<QCheckBox>("chck_aousolo")->isChecked());
          // A sheet per workplace excludes this combination, so checking the one must disable the
          // other.
          EXPECT_FALSE(InUserReport<QCheckBox>("chck_combination4")->isEnabled());
          SaveJourneyScreen(*UserReportDialog(), "user_report_per_workplace");
          Click(InUserReport<QWidget>("btn_exportfast"));
        });
        ChooseFromOpenMenu(j, QStringLiteral("Pdf"));
        j.Step("a message names the file per workplace", [] { return MessageShowing() && !UserReportDialog(); }, [pdf] {
          const QString text = DialogText(ModalWindow());
          const auto match = QRegularExpression(QStringLiteral("(/.+\\.pdf)")).match(text);
          EXPECT_TRUE(match.hasMatch()) << text.toStdString();
          *pdf = match.captured(1);
          Press(Qt::Key_Return);
        });
        j.Step("back in the run dialog per workplace", [] { return UserReportDialog() != nullptr; }, [pdf] {
          const QString text = UserJourneyToolOutput("pdftotext", {QStringLiteral("-layout"), *pdf, QStringLiteral("-")});
          EXPECT_TRUE(text.contains(QStringLiteral("Methanol"))) << text.toStdString();
          EXPECT_FALSE(text.contains(QStringLiteral("Aceton"))) << text.toStdString();
          // The page says which workplace it covers.
          EXPECT_TRUE(text.contains(QStringLiteral("Sklad A – hořlaviny"))) << text.toStdString();
          const QString shots = qEnvironmentVariable("TOLVA_JOURNEY_SHOTS");
          if (!shots.isEmpty()) {
            const QString copy = shots + QStringLiteral("/user_report_aousolo_") + JourneyLanguage() + QStringLiteral(".pdf");
            // QFile::copy does not overwrite a file that exists, so an older copy is removed
            // first.
            QFile::remove(copy);
            QFile::copy(*pdf, copy);
          }
          Press(Qt::Key_Escape);
        });
        j.WaitUntil("the per-workplace dialog is gone", [] { return ModalWindow() == nullptr; });
        // With the laboratory's file open too, the report runs over both files.
        j.Do("open the file menu", [&form] { Click(form.findChild<TTolvaGlowButton*>(QStringLiteral("btn_filemain"))); });
        ChooseFromOpenMenu(j, QStringLiteral("Laboratoř"));
        j.WaitUntil("both files' grids show their products", [&form] {
          // Grids of both files are counted whether visible or not, unlike in UserJourneyGrid,
          // which would find just the one in front. Two filled grids mean that both files are
          // loaded.
          int filled = 0;
          for (TFileGrid* grid : form.findChildren<TFileGrid*>())
            if (grid->Tree()->model() && grid->Tree()->model()->rowCount() > 2) ++filled;
          return filled >= 2;
        });
        UserJourneyRepUserMenu(j, form);
        ChooseFromOpenMenu(j, kJourneyReportName);
        // The choice must be enabled before it is clicked; it is expected to be so now that a
        // second file is open.
        j.Step("it opens to run over all open files", [] {
          auto* all = InUserReport<QCheckBox>("chck_allfiles");
          return all && all->isEnabled();
        }, [] {
          UserJourneyClickCaption(InUserReport<QCheckBox>("chck_allfiles"));
          EXPECT_TRUE(InUserReport<QCheckBox>("chck_allfiles")->isChecked());
          // With all files chosen, the workplace field is expected to be off.
          EXPECT_FALSE(InUserReport<QWidget>("edt_aou")->isEnabled());
          Click(InUserReport<QWidget>("btn_exportfast"));
        });
        ChooseFromOpenMenu(j, QStringLiteral("Pdf"));
        j.Step("a message names the file of all files", [] { return MessageShowing() && !UserReportDialog(); }, [pdf] {
          const QString text = DialogText(ModalWindow());
          const auto match = QRegularExpression(QStringLiteral("(/.+\\.pdf)")).match(text);
          EXPECT_TRUE(match.hasMatch()) << text.toStdString();
          *pdf = match.captured(1);
          Press(Qt::Key_Return);
        });
        j.Step("back in the run dialog", [] { return UserReportDialog() != nullptr; }, [pdf] {
          const QString text = UserJourneyToolOutput("pdftotext", {QStringLiteral("-layout"), *pdf, QStringLiteral("-")});
          // A toxic product of each file, and the file column naming both.
          EXPECT_TRUE(text.contains(QStringLiteral("Methanol"))) << text.toStdString();
          // Formaldehyde comes from the laboratory's file and methanol from the store's, so both
          // names together prove that both files went into the report.
          EXPECT_TRUE(text.contains(QStringLiteral("Formaldehyd"))) << text.toStdString();
          EXPECT_TRUE(text.contains(QStringLiteral("Laboratoř"))) << text.toStdString();
          EXPECT_TRUE(text.contains(kJourneyReportName)) << text.toStdString();
          EXPECT_FALSE(text.contains(QStringLiteral("Aceton"))) << text.toStdString();
          const QString shots = qEnvironmentVariable("TOLVA_JOURNEY_SHOTS");
          if (!shots.isEmpty())
            QFile::copy(*pdf, shots + QStringLiteral("/user_report_allfiles_") + JourneyLanguage() + QStringLiteral(".pdf"));
          Press(Qt::Key_Escape);
        });
        j.WaitUntil("the run dialog is gone", [] { return ModalWindow() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}

namespace {

// The name cell of the grid's first product (the acetone, code 1), invalid while there is none.
QModelIndex UserJourneyProductRow(TMainForm& form) {
  TFileGrid* grid = UserJourneyGrid(form);
  const QAbstractItemModel* model = grid ? grid->Tree()->model() : nullptr;
  // Column 1 exists just when there are at least two columns, so both counts are tested before the
  // index is made. Callers ask for the index anew each time, because a QModelIndex must not be
  // kept while the model may change.
  return model && model->rowCount() > 0 && model->columnCount() > 1 ? model->index(0, 1) : QModelIndex();
}

// Finds a child of the label composer by name and type, or null without a composer. It does not
// tell whether the composer is topmost; steps that need that also compare it with ModalWindow().
template <typename T>
T* InLabel(const char* name) {
  return LabelComposer() ? LabelComposer()->findChild<T*>(QLatin1String(name)) : nullptr;
}

}  // namespace

// The label's state is built up, saved as a template, deliberately changed and then restored, so
// the template has something to bring back. The PDF at the end is printed from the restored state
// and not from the one first typed in.
TEST(Journeys, LabelInTwoLanguagesSavedRestoredAndPrinted) {
  TJourneyProgram program;
  auto templateName = std::make_shared<QString>();
  program.Run(
      [templateName](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        // Labels with batch numbers. The settings hub has no label group yet: the
        // program's setting is set as that check box would store it.
        j.Do("turn on batch numbers on labels", [] {
          ASSERT_NE(UiTables(), nullptr);
          // The setting is changed before the composer is opened, so that the composer finds it on
          // and shows the batch field.
          UiTables()->State().AppSetting.LabelSetting.Sarze = 1;
        });
        UserJourneyOpenStore(j, form);
        j.Step("the grid lists the product", [&form] { return UserJourneyProductRow(form).isValid(); }, [&form] {
          TGridView* tree = UserJourneyGrid(form)->Tree();
          // The click selects the product in the grid, and the Label button then works with that
          // choice.
          QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(UserJourneyProductRow(form)).center());
        });
        j.Do("click Label", [&form] { Click(form.findChild<QWidget*>(QStringLiteral("btn_label"))); });
        j.Step("the composer opens", [] { return LabelComposer() != nullptr && ModalWindow() == LabelComposer(); }, [] {
          EXPECT_TRUE(LabelComposer()->findChild<QLabel*>(QStringLiteral("PanelTop"))->text().contains(
              QStringLiteral("Aceton technický")));
          // 10 l of acetone: the size up to 50.
          EXPECT_EQ(InLabel<QComboBox>("cmb_size")->currentIndex(), 1);
          auto* size = InLabel<QComboBox>("cmb_size");
          size->setFocus();
          // Index 4 differs from the size offered at first, index 1, so the later restoring of the
          // template can be seen by the size.
          size->setCurrentIndex(4);
          Click(InLabel<TEditBtn>("edt_lang")->Button());
        });
        j.Step("the languages are offered", [] { return OpenMenu() != nullptr; },
               [] { ClickMenuItem(OpenMenu(), JourneyLanguage() == QLatin1String("EN") ? QStringLiteral("CZ") : QStringLiteral("EN")); });
        j.Step("two languages are chosen", [] { return LabelComposer() && LabelComposer()->Languages().size() == 2; },
               [] {
                 // The batch field shows with the setting on; the batch is typed.
                 auto* batch = InLabel<QLineEdit>("edt_sarze");
                 ASSERT_TRUE(batch && batch->isVisible());
                 batch->setFocus();
                 batch->selectAll();
                 // The number ends in digits that can be counted up: after A-001 the program is
                 // expected to offer A-002.
                 Type(QStringLiteral("A-001"));
                 SaveJourneyScreen(*LabelComposer(), "label_composer");
                 Click(InLabel<QPushButton>("btn_add"));
               });
        // Return accepts the name offered, which the journey reads from the list of templates
        // later.
        j.Step("the template's name is asked for", [] { return ModalWindow() && ModalWindow() != LabelComposer(); },
               [] { Press(Qt::Key_Return); });
        j.Step("the next batch number is offered", [] {
          // The question for the template's name is also a modal over the composer, so the
          // condition looks for A-002 in the text to be sure that the next dialog has come.
          return ModalWindow() && ModalWindow() != LabelComposer() && DialogText(ModalWindow()).contains(QStringLiteral("A-002"));
        }, [] {
          EXPECT_TRUE(DialogText(ModalWindow()).contains(QStringLiteral("A-001")));
          const QString yes = InLanguage("Ano", "Yes");
          QAbstractButton* accept = nullptr;
          // A caption may carry an ampersand that marks its shortcut, so it is removed before the
          // comparison: "&Yes" becomes "Yes". text() returns a copy, so the button keeps its
          // caption.
          for (auto* button : ModalWindow()->findChildren<QAbstractButton*>())
            if (button->text().remove(QLatin1Char('&')) == yes) accept = button;
          ASSERT_NE(accept, nullptr);
          Click(accept);
        });
        j.Step("the save is confirmed", [] { return ModalWindow() && ModalWindow() != LabelComposer(); }, [templateName] {
          EXPECT_FALSE(DialogText(ModalWindow()).isEmpty());
          Press(Qt::Key_Return);
        });
        // More than one entry is needed, because the template is chosen below at index 1.
        j.Step("the template is listed", [] {
          return ModalWindow() == LabelComposer() && InLabel<QComboBox>("edt_labtemplate")->count() > 1;
        }, [templateName] {
          // The answer Yes has put the next number into the field, so the label printed at the end
          // carries A-002 and not A-001.
          EXPECT_EQ(InLabel<QLineEdit>("edt_sarze")->text(), QStringLiteral("A-002"));
          auto* templates = InLabel<QComboBox>("edt_labtemplate");
          *templateName = templates->currentText();
          // The template's name lists the languages with the journey's own first or second, so
          // both orders are accepted.
          EXPECT_TRUE(templateName->contains(QStringLiteral("CZ,EN")) || templateName->contains(QStringLiteral("EN,CZ")))
              << templateName->toStdString();
          // Back to one language, then the template restores both.
          auto* size = InLabel<QComboBox>("cmb_size");
          size->setCurrentIndex(1);
          // The smaller size leaves a single language. From here the template has to change two
          // things: the size from index 1 to 4 and the languages from one to two.
          EXPECT_EQ(LabelComposer()->Languages().size(), 1u);
          templates->setFocus();
          templates->setCurrentIndex(1);
          // QComboBox sends activated for a user's choice and not for setCurrentIndex, so the
          // signal is sent by hand to make the composer apply the template.
          emit templates->activated(1);
        });
        // Restoring reads the other language's texts from the service: done once the size is back.
        j.Step("the template is restored", [] {
          return LabelComposer() && ModalWindow() == LabelComposer() && LabelComposer()->Languages().size() == 2 &&
                 InLabel<QComboBox>("cmb_size")->currentIndex() == 4;
        }, [] { Click(InLabel<QPushButton>("btn_export")); });
        // The preview may open before its pages are ready, so at least one page is awaited.
        j.Step("the preview shows the label", [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          return preview && preview->PageCount() > 0;
        }, [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          SaveJourneyScreen(*preview, "label_preview");
          Click(preview->findChild<QPushButton*>(QStringLiteral("btn_pdf0")));
        });
        // An export that has not begun is not running either, so the visible button for opening
        // the file is needed as well to show that the PDF is finished.
        j.Step("the PDF is written", [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          return preview && !preview->ExportRunning() &&
                 preview->findChild<QWidget*>(QStringLiteral("btn_openfile"))->isVisible();
        }, [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          const QString pdf = QString::fromStdString(preview->TargetPath());
          const QString text = UserJourneyToolOutput("pdftotext", {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
          // The two signal words stand for the two languages: both must be on the one label,
          // whichever language the journey runs in.
          EXPECT_TRUE(text.contains(QStringLiteral("NEBEZPEČÍ"))) << text.toStdString();
          EXPECT_TRUE(text.contains(QStringLiteral("DANGER"))) << text.toStdString();
          EXPECT_TRUE(text.contains(QStringLiteral("H225"))) << text.toStdString();
          // The batch number is printed with the setting on.
          EXPECT_TRUE(text.contains(QStringLiteral("A-002"))) << text.toStdString();
          const QString shots = qEnvironmentVariable("TOLVA_JOURNEY_SHOTS");
          if (!shots.isEmpty())
            QFile::copy(pdf, shots + QStringLiteral("/label_") + JourneyLanguage() + QStringLiteral(".pdf"));
          Press(Qt::Key_Escape);
        });
        // Two null pointers would be equal, so the composer is also tested by itself; otherwise
        // the step could pass with no window open at all.
        j.Step("back in the composer", [] { return ModalWindow() == LabelComposer() && LabelComposer(); },
               [] { Press(Qt::Key_Escape); });
        j.WaitUntil("the composer is gone", [] { return LabelComposer() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}
