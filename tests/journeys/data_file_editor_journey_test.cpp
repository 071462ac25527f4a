// New, copied and merged data files: the file menu's edit entry opens the
// list of data files; a new file copied from the store is added there, then
// the store and the lab are merged into another new file; the copy opens from
// the file menu with the store's products. The workplace and view selectors
// of an open file open their lists. Against the stand-in service.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <memory>

#include "journey_file_grid.h"
#include "journey_program.h"
#include "journey_language.h"
#include "journey_screens.h"
#include "screens/files/file_form.h"
#include "shell/file_grid.h"
#include "shell/main_form.h"
#include "ui/controls/glow_button.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/grid/grid_view.h"

namespace {

// Null unless the list is the current modal window, so a dialog opened on top of it hides it from
// the steps. Workplaces and views use a window of the same object name; the steps tell the lists
// apart by their content.
QWidget* FilesListWindow() {
  QWidget* modal = ModalWindow();
  return modal && modal->objectName() == QLatin1String("vtEditForm") ? modal : nullptr;
}
// Flattens the cells row by row into one list, so contains() finds a whole cell text in whichever
// column it stands. Without the window, its grid or a model the result is empty, which a waiting
// step takes as "not yet".
QStringList FilesListNames() {
  QWidget* list = FilesListWindow();
  auto* grid = list ? list->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
  QStringList names;
  if (!grid || !grid->model()) return names;
  for (int r = 0; r < grid->model()->rowCount(); ++r)
    for (int c = 0; c < grid->model()->columnCount(); ++c) names << grid->model()->index(r, c).data().toString();
  return names;
}
TFileForm* DataFileEditor() { return qobject_cast<TFileForm*>(ModalWindow()); }
// Known by its list of files to merge, because the dialog is a general query dialog without a
// class of its own.
QWidget* MergeDialog() {
  QWidget* modal = ModalWindow();
  return modal && modal->findChild<QListWidget*>(QStringLiteral("edt_merge")) ? modal : nullptr;
}

// Types text into the field key by key, letters with diacritics too.
void TypeInto(QWidget* field, const QString& text) {
  ASSERT_NE(field, nullptr);
  for (const QChar c : text) {
    // The character travels as the event's text with an unknown key code, so a letter such as "ý"
    // needs no key of its own. sendEvent hands it straight to the field, which therefore needs no
    // keyboard focus.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(field, &release);
  }
}

// A null window gives a null button, so a caller can pass a lookup's result without testing it
// first.
QAbstractButton* ButtonCalled(QWidget* window, const char* name) {
  return window ? window->findChild<QAbstractButton*>(QLatin1String(name)) : nullptr;
}

}  // namespace

TEST(Journeys, NewCopiedAndMergedDataFiles) {
  TJourneyProgram program;
  // The steps copy the names they use and look up windows and grids again each time, since dialogs
  // come and go between them.
  program.Run(
      [](TJourney& j, TMainForm& form) {
        const QString copy = InLanguage("Nový sklad", "New store");
        const QString merged = InLanguage("Spojený sklad", "Merged store");
        InJourneyLanguage(j, form);
        ChooseFromButtonMenu(j, form, "btn_filemain", InLanguage("Upravit seznam ...", "Edit the list ..."));
        j.Step("the list of data files shows the store", [] {
          return FilesListWindow() && FilesListNames().contains(QStringLiteral("Sklad chemikálií"));
        }, [] {
          // The picture comes before the click, which brings the editor up over the list.
          SaveJourneyScreen(*FilesListWindow(), "datafile_files_list");
          Click(ButtonCalled(FilesListWindow(), "btn_add"));
        });

        j.Step("the data-file editor opens for a new file", [] { return DataFileEditor() != nullptr; }, [copy] {
          TFileForm* editor = DataFileEditor();
          auto* name = editor->findChild<QLineEdit*>(QStringLiteral("edt_name"));
          TypeInto(name, copy);
          auto* copyChoice = editor->findChild<QRadioButton*>(QStringLiteral("cfile_rb"));
          // A radio button reacts on its mark and label, not across its full width, so the click
          // lands 8 pixels from the left at half height; the middle of a wide button could miss.
          QTest::mouseClick(copyChoice, Qt::LeftButton, {}, QPoint(8, copyChoice->height() / 2));
          auto* files = editor->findChild<QComboBox*>(QStringLiteral("cmb_file"));
          // The list of files to copy from has to be enabled once the copy choice is made.
          ASSERT_TRUE(files->isEnabled());
          // Offscreen the dialog gets no keyboard focus: the choice is made on the list itself.
          files->setCurrentIndex(files->findText(QStringLiteral("Sklad chemikálií")));
          SaveJourneyScreen(*editor, "datafile_editor_new");
          Click(ButtonCalled(editor, "btn_ok"));
        });
        j.WaitUntil("the list shows the new file", [copy] {
          // While the editor is on top FilesListNames is empty, so finding the copy also means
          // that the list is the modal window again and can take the next click.
          return FilesListWindow() && !DataFileEditor() && FilesListNames().contains(copy);
        });

        j.Do("merge files", [] { Click(ButtonCalled(FilesListWindow(), "btn_merge")); });
        j.Step("the merge dialog asks for a name and the files", [] { return MergeDialog() != nullptr; }, [merged] {
          QWidget* dialog = MergeDialog();
          TypeInto(dialog->findChild<QLineEdit*>(QStringLiteral("edt_newfile")), merged);
          auto* files = dialog->findChild<QListWidget*>(QStringLiteral("edt_merge"));
          for (const QString& name : {QStringLiteral("Sklad chemikálií"), QStringLiteral("Laboratoř")}) {
            const QList<QListWidgetItem*> found = files->findItems(name, Qt::MatchExactly);
            // Exactly one entry may carry the name: none would leave nothing to tick, and two
            // would make the choice ambiguous.
            ASSERT_EQ(found.size(), 1);
            found.front()->setCheckState(Qt::Checked);
          }
          SaveJourneyScreen(*dialog, "datafile_merge");
          auto* query = qobject_cast<TTolvaQueryDialog*>(dialog);
          ASSERT_NE(query, nullptr);
          // The first button confirms the merge; the next wait depends on it to close the dialog
          // and add the file.
          Click(query->Buttons().front());
        });
        j.WaitUntil("the list shows the merged file", [merged] {
          return FilesListWindow() && !MergeDialog() && FilesListNames().contains(merged);
        });
        j.Do("close the list", [] { Press(Qt::Key_Escape); });
        // A modal window blocks the main form, so the file menu can't be clicked until the list is
        // gone.
        j.WaitUntil("the list closed", [] { return ModalWindow() == nullptr; });

        ChooseFromButtonMenu(j, form, "btn_filemain", copy);
        j.WaitUntil("the copy opens with the store's products", [&form, copy] {
          // Grids of other files may be open too, so the copy's grid is picked by file name. A row
          // count above 0 shows that products were copied, not just an empty file made.
          for (TFileGrid* grid : form.findChildren<TFileGrid*>())
            if (grid->FileName() == copy && grid->Tree()->model() && grid->Tree()->model()->rowCount() > 0) return true;
          return false;
        });
        // The grid's safety filter (Ctrl+B) narrows the copy; cancelling it (Ctrl+Z) brings every row back.
        auto all = std::make_shared<int>(0);
        // Stores the full row count before the filter starts; the later steps share it through the
        // pointer to judge narrowing and restoring.
        j.Do("filter the copy by the safety preset", [&form, copy, all] {
          for (TFileGrid* grid : form.findChildren<TFileGrid*>())
            if (grid->FileName() == copy) {
              *all = grid->Tree()->model()->rowCount();
              // Triggers the grid's action directly, so the step does not depend on focus for the
              // shortcut.
              grid->findChild<QAction*>(QStringLiteral("popup_fbozp"))->trigger();
            }
        });
        j.WaitUntil("the strip names the filter and fewer rows show", [&form, copy, all] {
          // Both signs are needed, the strip's text and strictly fewer rows: with 12 products at
          // most 11 may remain, so a filter that matched everything would not pass.
          for (TFileGrid* grid : form.findChildren<TFileGrid*>())
            if (grid->FileName() == copy)
              return !grid->FilterStripText().isEmpty() && grid->Tree()->model()->rowCount() < *all;
          return false;
        });
        j.Do("cancel the filter", [&form, copy] {
          // Taken while the filter is still on, before the cancel below.
          SaveJourneyScreen(form, "datafile_filtered");
          for (TFileGrid* grid : form.findChildren<TFileGrid*>())
            if (grid->FileName() == copy) grid->findChild<QAction*>(QStringLiteral("popup_filtercancel"))->trigger();
        });
        j.WaitUntil("every row shows again", [&form, copy, all] {
          // The strip must be empty and the count equal to the stored one, so a partly restored
          // grid keeps the step waiting.
          for (TFileGrid* grid : form.findChildren<TFileGrid*>())
            if (grid->FileName() == copy) return grid->FilterStripText().isEmpty() && grid->Tree()->model()->rowCount() == *all;
          return false;
        });
      },
      kAdminUser, kAdminPassword);
}

namespace {

// Opens the side-bar button's menu by a click and clicks its item of that text.
void DataPageMenuItem(TJourney& j, TMainForm& form, const char* button, const QString& text) {
  // Finds the button when the step runs and checks it, so a missing one is reported by name; the
  // menu it opens is then used by ChooseFromOpenMenu.
  j.Do(std::string("open the menu of ") + button, [&form, button] {
    auto* glow = form.findChild<TTolvaGlowButton*>(QLatin1String(button));
    ASSERT_NE(glow, nullptr) << button;
    Click(glow);
  });
  ChooseFromOpenMenu(j, text);
}

}  // namespace

// The workplace and view selectors of an open data file end with the entry
// that opens their lists: the file's workplaces, then the views.
TEST(Journeys, WorkplacesAndViewsListedFromTheirSelectors) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        // The file menu, the workplace selector and the view selector carry this same entry, so
        // the button decides which list opens.
        const QString editEntry = InLanguage("Upravit seznam ...", "Edit the list ...");
        ChooseFromButtonMenu(j, form, "btn_filemain", QStringLiteral("Sklad chemikálií"));
        // One file is opened here, so a grid with rows is enough and its name isn't compared.
        j.WaitUntil("the file's grid shows its products", [&form] {
          for (TFileGrid* grid : form.findChildren<TFileGrid*>())
            if (grid->Tree()->model() && grid->Tree()->model()->rowCount() > 0) return true;
          return false;
        });
        DataPageMenuItem(j, form, "btn_aou", editEntry);
        j.Step("the list of the file's workplaces opens", [] {
          // This workplace belongs to the opened file, which shows that the list is the
          // workplaces' and was filled for that file.
          return FilesListWindow() && FilesListNames().contains(QStringLiteral("Sklad B – kyseliny a louhy"));
        }, [] {
          SaveJourneyScreen(*FilesListWindow(), "datafile_aou_list");
          Press(Qt::Key_Escape);
        });
        // The first list must be gone before the next button: it would block the click, and the
        // views' window has the same object name.
        j.WaitUntil("the workplace list closed", [] { return ModalWindow() == nullptr; });
        DataPageMenuItem(j, form, "btn_view", editEntry);
        j.Step("the list of views opens", [] {
          // The view's name tells this list from the workplaces' one.
          return FilesListWindow() && FilesListNames().contains(QStringLiteral("Piktogramy"));
        }, [] {
          SaveJourneyScreen(*FilesListWindow(), "datafile_view_list");
          Press(Qt::Key_Escape);
        });
        // Leaves no modal window open when the journey ends.
        j.WaitUntil("the view list closed", [] { return ModalWindow() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}
