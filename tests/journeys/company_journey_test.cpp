// Journey through the company editor: an administrator opens the company on
// the settings page, fills the address from the company register, tries a
// logo without transparency (refused), uploads one with transparency and
// saves the company with it; then fills the company's data for the chemicals
// register through the list's register button.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "journey_language.h"
#include "journey_program.h"
#include "journey_screens.h"
#include "shell/main_form.h"
#include "shell/setup/setup_form.h"
#include "ui/controls/edit_btn.h"
#include "ui/lists/edit_list_window.h"

namespace {

// The editor is recognised by its logo button, not by its type or title. The result is null as
// soon as another modal window, such as the file dialog or a message, is the one ModalWindow()
// returns, so the same call serves as a step's condition and as access to the dialog.
QWidget* CompanyEditorDialog() {
  QWidget* modal = ModalWindow();
  return modal && modal->findChild<QWidget*>(QStringLiteral("btn_uploadlogo")) ? modal : nullptr;
}

// Null unless the editor is the current modal window and has a TEditBtn of that object name. Wait
// conditions test for null; step actions dereference the result directly and rely on their
// condition having held.
TEditBtn* CompanyEdit(const char* name) {
  QWidget* dialog = CompanyEditorDialog();
  return dialog ? dialog->findChild<TEditBtn*>(QLatin1String(name)) : nullptr;
}

// Looks the grid up afresh on each call and gives null while the hub, its list or the grid does
// not exist yet, so it can be polled.
QAbstractItemView* CompanyHubGrid(TMainForm& form) {
  TvtEditForm* list = form.SetupHub() ? form.SetupHub()->ListEditor() : nullptr;
  return list ? list->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
}

// Row of the first cell whose text equals the given one exactly, or -1 when there is no grid,
// model or match. Only the leading columns are searched: a model with two columns gives min(3, 2)
// = 2, one with ten gives 3.
int CompanyHubRow(TMainForm& form, const QString& text) {
  QAbstractItemView* grid = CompanyHubGrid(form);
  if (!grid || !grid->model()) return -1;
  for (int row = 0; row < grid->model()->rowCount(); ++row)
    for (int column = 0; column < std::min(3, grid->model()->columnCount()); ++column)
      if (grid->model()->index(row, column).data().toString() == text) return row;
  return -1;
}

// The transparent picture has an alpha channel and is filled with alpha 120 of 255; the other
// format has no alpha at all. The file lies in dir and disappears with it.
QString CompanyPicture(QTemporaryDir& dir, const char* name, bool transparent) {
  QImage image(40, 20, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  image.fill(transparent ? QColor(200, 0, 0, 120) : QColor(200, 0, 0));
  const QString path = dir.filePath(QLatin1String(name));
  image.save(path, "PNG");
  return path;
}

// Opens the file dialog of the logo button and chooses path in it.
void ChooseLogo(TJourney& j, const QString& path) {
  j.Do("click Logo ...", [] { Click(CompanyEditorDialog()->findChild<QAbstractButton*>(QStringLiteral("btn_uploadlogo"))); });
  // The path is captured by value, so the action does not depend on the caller's string. The field
  // is found by the object name it has in Qt's own file dialog; a native dialog would have no such
  // child.
  j.Step("the file dialog opens", [] { return qobject_cast<QFileDialog*>(ModalWindow()) != nullptr; }, [path] {
    auto* name = ModalWindow()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    Click(name);
    // The whole path at once: typed letter by letter the completer's list would take the Return.
    name->setText(path);
    Press(Qt::Key_Return);
  });
}

}  // namespace

TEST(Journeys, FillACompanyFromTheRegisterAndUploadItsLogo) {
  // Declared outside the journey because its destructor deletes the pictures, which both uploads
  // still have to read.
  QTemporaryDir pictures;
  const QString flat = CompanyPicture(pictures, "flat.png", false);
  const QString logo = CompanyPicture(pictures, "logo.png", true);
  TJourneyProgram program;
  program.Run(
      [&](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        j.Do("click Settings", [&form] { Click(form.findChild<QAbstractButton*>(QStringLiteral("btnsetup"))); });
        j.Step("the hub offers the companies' tile", [&form] { return form.SetupHub() && form.SetupHub()->isVisible(); },
               [&form] { Click(form.SetupHub()->Tile(sgFiles)); });
        j.Step("the companies are listed", [&form] { return CompanyHubRow(form, QStringLiteral("Demo Chemie s.r.o.")) >= 0; },
               [&form] {
                 QAbstractItemView* grid = CompanyHubGrid(form);
                 // visualRect() answers in viewport coordinates, which is why the clicks below go
                 // to the viewport and not to the grid itself.
                 const QPoint at =
                     grid->visualRect(grid->model()->index(CompanyHubRow(form, QStringLiteral("Demo Chemie s.r.o.")), 0)).center();
                 QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
                 QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
               });
        j.Step("the company editor shows the company", [] { return CompanyEditorDialog() != nullptr; }, [] {
          // The city shows that the stored company was loaded. The street is then emptied, so that
          // the wait after this step can only be met by a newly filled value, not by the one
          // already stored.
          EXPECT_EQ(CompanyEdit("edt_city")->text(), QStringLiteral("Pardubice"));
          TEditBtn* street = CompanyEdit("edt_street");
          Click(street->Edit());
          street->Edit()->selectAll();
          Press(Qt::Key_Delete);
          EXPECT_TRUE(street->text().isEmpty());
          Click(CompanyEdit("edt_ic")->Button());
        });
        j.WaitUntil("the register filled the street",
                    [] { return CompanyEdit("edt_street") && CompanyEdit("edt_street")->text() == QStringLiteral("Průmyslová 12"); });
        ChooseLogo(j, flat);
        // Neither the editor nor the file dialog may be the modal window: without the last test
        // the file dialog itself would pass for the refusal message.
        j.Step("a picture without transparency is refused",
               [] { return ModalWindow() && !CompanyEditorDialog() && !qobject_cast<QFileDialog*>(ModalWindow()); },
               [] {
                 EXPECT_TRUE(DialogText(ModalWindow()).contains(QStringLiteral("PNG"))) << DialogText(ModalWindow()).toStdString();
                 SaveJourneyScreen(*ModalWindow(), "company_logo_refused");
                 Press(Qt::Key_Return);
               });
        // The second upload starts only after the message is gone and the panel counts no running
        // upload.
        j.WaitUntil("back in the editor, nothing uploading", [] {
          return CompanyEditorDialog() && CompanyEditorDialog()->findChild<QWidget*>(QStringLiteral("cPanel"))
                                                  ->property("uploadsRunning").toInt() == 0;
        });
        ChooseLogo(j, logo);
        // Exactly one ready upload after two attempts: the refused picture must not be counted.
        // Waiting here also keeps Ok from being clicked before the logo is there.
        j.Step("the logo is uploaded", [] {
          QWidget* dialog = CompanyEditorDialog();
          QWidget* panel = dialog ? dialog->findChild<QWidget*>(QStringLiteral("cPanel")) : nullptr;
          return panel && panel->property("uploadsReady").toInt() == 1;
        }, [] {
          SaveJourneyScreen(*CompanyEditorDialog(), "company_editor");
          // The ampersand marks a keyboard mnemonic, so "&Ok" compares as "Ok". text() returns a
          // copy; the button's caption stays unchanged.
          for (auto* button : CompanyEditorDialog()->findChildren<QAbstractButton*>())
            if (button->text().remove(QLatin1Char('&')) == QLatin1String("Ok")) Click(button);
        });
        // Any modal window left open, a message included, keeps this wait from ending.
        j.WaitUntil("the company is saved with its logo and the editor closed", [] { return ModalWindow() == nullptr; });
        j.Step("the company list offers the register button", [&form] {
          QWidget* ches = form.SetupHub()->ListEditor()->findChild<QWidget*>(QStringLiteral("btn_function"));
          return ches && ches->isVisible() && ches->isEnabled() && !ModalWindow();
        }, [&form] { Click(form.SetupHub()->ListEditor()->findChild<QWidget*>(QStringLiteral("btn_function"))); });
        // The field must be visible, not merely present in the dialog.
        j.Step("the editor opens for the chemicals register", [] {
          return CompanyEdit("edt_chcname") && CompanyEdit("edt_chcname")->isVisible();
        }, [] {
          EXPECT_EQ(CompanyEdit("edt_n")->text(), QStringLiteral("Demo Chemie s.r.o.")) << "the company's name proposed";
          // Pairs of a field's object name and the text for it. Each name must exist in the
          // editor, since the loop uses the found field without a null test.
          const std::pair<const char*, const char*> typed[] = {
              {"edt_chst", "CZ"}, {"edt_chfax", "+420466000001"}, {"edt_chtel", "+420466000002"},
              {"edt_chmail", "registr@demo.example"}, {"edt_chcname", "Jana"}, {"edt_chcsur", "Novakova"},
              {"edt_chctel", "+420466000003"}, {"edt_chcmail", "jana@demo.example"}, {"edt_chcu", "demo-registr"},
              {"edt_chcp", "heslo-registru"}};
          for (const auto& [name, text] : typed) {
            TEditBtn* edit = CompanyEdit(name);
            // Type() is given no target, so the click must first put the focus into the field.
            Click(edit->Edit());
            Type(QLatin1String(text));
          }
          SaveJourneyScreen(*CompanyEditorDialog(), "company_editor_register");
          for (auto* button : CompanyEditorDialog()->findChildren<QAbstractButton*>())
            if (button->text().remove(QLatin1Char('&')) == QLatin1String("Ok")) Click(button);
        });
        j.WaitUntil("the register data are saved and the editor closed", [] { return ModalWindow() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}
