// A user edits a safety-data-sheet template: the settings page, the
// substances' tile, the templates' tab, a double click on the template, a
// standard phrase picked for a first-aid field, then a text of the user's own
// typed over it, Ok; opened again, the tab shows
// the saved text.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <algorithm>

#include "journey_driver.h"
#include "journey_language.h"
#include "journey_program.h"
#include "journey_screens.h"
#include "screens/registers/sds_template_form.h"
#include "shell/main_form.h"
#include "shell/setup/setup_form.h"
#include "ui/controls/edit_btn.h"
#include "ui/lists/edit_list_window.h"

namespace {

// Null when no modal is open and also while the phrase picker covers the editor, so a non-null
// result means that the editor is in front.
TMSDSTemplateForm* TemplateEditor() { return qobject_cast<TMSDSTemplateForm*>(ModalWindow()); }

// The hub and its list may not exist yet, so each link is checked and null is passed on to the
// caller.
QAbstractItemView* TemplateHubGrid(TMainForm& form) {
  TSetupForm* hub = form.SetupHub();
  TvtEditForm* list = hub ? hub->ListEditor() : nullptr;
  return list ? list->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
}

// The whole cell has to match, unlike in PhraseRow, and at most the first three columns are read;
// a grid with two columns is read in both. A hidden grid counts as not listing anything.
int TemplateHubRow(TMainForm& form, const QString& text) {
  QAbstractItemView* grid = TemplateHubGrid(form);
  if (!grid || !grid->model() || !grid->isVisible()) return -1;
  for (int row = 0; row < grid->model()->rowCount(); ++row)
    for (int column = 0; column < std::min(3, grid->model()->columnCount()); ++column)
      if (grid->model()->index(row, column).data().toString() == text) return row;
  return -1;
}

// Needs the row to be listed and in view: nothing is scrolled here, and the grid is used
// unchecked. Callers wait for TemplateHubRow first.
void DoubleClickTemplateRow(TMainForm& form, const QString& text) {
  QAbstractItemView* grid = TemplateHubGrid(form);
  const QPoint at = grid->visualRect(grid->model()->index(TemplateHubRow(form, text), 0)).center();
  // An item view accepts a double click only on the item that was pressed just before, so a plain
  // click on the same point comes first.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

int TemplateHubTab(TMainForm& form) {
  if (!form.SetupHub()) return -1;
  // Kept in a local so that begin and end belong to the same vector. The position found is used as
  // the tab's index, so the kinds and the tabs must be in the same order; the second kind gives 1.
  const std::vector<LoadData> kinds = form.SetupHub()->TabKinds();
  const auto it = std::find(kinds.begin(), kinds.end(), ldMSDSTemplateData);
  return it == kinds.end() ? -1 : static_cast<int>(it - kinds.begin());
}

// The phrase picker: a modal list window other than the editor.
QAbstractItemView* PhraseGrid() {
  QWidget* modal = ModalWindow();
  if (!modal || qobject_cast<TMSDSTemplateForm*>(modal)) return nullptr;
  return modal->findChild<QAbstractItemView*>(QStringLiteral("vt"));
}

// Only the start of a cell has to match, so a fragment such as "Rinse the eyes" is enough to show
// whether a phrase is offered.
int PhraseRow(const QString& text) {
  QAbstractItemView* grid = PhraseGrid();
  if (!grid || !grid->model()) return -1;
  for (int column = 0; column < grid->model()->columnCount(); ++column) {
    const QStringList cells = ColumnTexts(*grid, column);
    for (int row = 0; row < cells.size(); ++row)
      if (cells[row].startsWith(text)) return row;
  }
  return -1;
}

// Tabs count from 0: index 1 is the hazards section and index 3 the first-aid section.
void ClickTemplateTab(TMSDSTemplateForm& editor, int index) {
  auto* tabs = editor.findChild<QTabBar*>(QStringLiteral("TabSet"));
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
}

}  // namespace

TEST(Journeys, EditASafetyDataSheetTemplate) {
  const QString name = InLanguage("Základní šablona BL", "Standard SDS template");
  const QString phrase = InLanguage("Při potížích vyhledejte lékařskou pomoc.", "Get medical advice if you feel unwell.");
  // The pair is deliberately swapped: in a Czech journey this is the English phrase and the other
  // way round, so finding it would mean the picker mixes languages.
  const QString otherLanguagePhrase = InLanguage("Get medical advice", "Při potížích");
  const QString otherFieldPhrase = InLanguage("Oči vyplachujte", "Rinse the eyes");
  // Differs from the picked phrase, so seeing it at the end shows that the user's own text was
  // saved and not the phrase.
  const QString typed = InLanguage("Vyneste na vzduch a volejte 155.", "Take the person into fresh air.");
  TJourneyProgram program;
  // The lambdas capture the texts above by reference, so those have to live until Run returns.
  program.Run(
      [&](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        j.Do("click Settings", [&form] { Click(form.findChild<QAbstractButton*>(QStringLiteral("btnsetup"))); });
        j.Step("the hub offers the substances' tile", [&form] {
          return form.SetupHub() && form.SetupHub()->isVisible() && !form.SetupHub()->Tile(sgSubstances)->isHidden();
        }, [&form] { Click(form.SetupHub()->Tile(sgSubstances)); });
        j.Step("the templates' tab is offered", [&form] { return TemplateHubTab(form) >= 0; }, [&form] {
          QTabBar* tabs = form.SetupHub()->Tabs();
          QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(TemplateHubTab(form)).center());
        });
        j.Step("the templates are listed", [&] { return TemplateHubRow(form, name) >= 0; },
               [&] { DoubleClickTemplateRow(form, name); });
        j.Step("the template editor shows the template", [] { return TemplateEditor() != nullptr; }, [&] {
          TMSDSTemplateForm* editor = TemplateEditor();
          EXPECT_EQ(editor->NameEdit()->text(), name);
          EXPECT_NE(editor->FieldOf("ODD14"), nullptr);  // section 1's emergency number
          SaveJourneyScreen(*editor, "sds_template_section1");
          ClickTemplateTab(*editor, 1);
        });
        // The presence of one of its fields is taken as the sign that the section is up.
        j.Step("the hazards section shows its groups", [] {
          return TemplateEditor() && TemplateEditor()->FieldOf("ODD21");
        }, [] {
          SaveJourneyScreen(*TemplateEditor(), "sds_template_section2");
          ClickTemplateTab(*TemplateEditor(), 3);
        });
        j.Step("the first-aid section shows its fields", [] {
          return TemplateEditor() && TemplateEditor()->FieldOf("ODD41V");
        }, [] { Click(TemplateEditor()->FieldOf("ODD41V")->Button()); });
        // The phrases of this field in the template's language only.
        j.Step("the phrases of the field are offered", [&] { return PhraseRow(phrase) >= 0; }, [&] {
          EXPECT_LT(PhraseRow(otherLanguagePhrase), 0);
          EXPECT_LT(PhraseRow(otherFieldPhrase), 0);
          SaveJourneyScreen(*ModalWindow(), "sds_template_phrases");
          QAbstractItemView* grid = PhraseGrid();
          // The check box is at the left edge of the first column, so the click goes 10 pixels in
          // and not to the middle of the cell.
          const QRect cell = grid->visualRect(grid->model()->index(PhraseRow(phrase), 0));
          QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
        });
        j.Step("the phrase is checked", [&] {
          QAbstractItemView* grid = PhraseGrid();
          const int row = PhraseRow(phrase);
          return grid && row >= 0 && grid->model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        }, [] { Click(ModalWindow()->findChild<QAbstractButton*>(QStringLiteral("btn_ok"))); });
        // The editor is in front again only after the picker has closed. The comparison is exact:
        // the field must hold this phrase and nothing more.
        j.Step("the picked phrase is the field's text", [&] {
          return TemplateEditor() && TemplateEditor()->FieldOf("ODD41V")->text() == phrase;
        }, [&] {
          TEditBtn* field = TemplateEditor()->FieldOf("ODD41V");
          // Type names no widget, so the click has to bring the focus into the field first.
          // Selecting all makes the typed text replace the phrase; otherwise it would be added to
          // it.
          Click(field->Edit());
          field->Edit()->selectAll();
          Type(typed);
          SaveJourneyScreen(*TemplateEditor(), "sds_template_editor");
          Click(TemplateEditor()->findChild<QAbstractButton*>(QStringLiteral("btn_ok")));
        });
        // The hub's grid takes no double click while the modal editor is open.
        j.WaitUntil("the editor closed", [] { return ModalWindow() == nullptr; });
        j.Do("open the template again", [&] { DoubleClickTemplateRow(form, name); });
        // The first-aid tab is chosen again, as the reopened editor is not expected to remember
        // the section.
        j.Step("the editor is open again", [] { return TemplateEditor() != nullptr; },
               [] { ClickTemplateTab(*TemplateEditor(), 3); });
        // The editor was closed and opened in between, so this text comes from the saved template
        // and not from what was left in the field.
        j.Step("the saved text is shown", [&] {
          return TemplateEditor() && TemplateEditor()->FieldOf("ODD41V") &&
                 TemplateEditor()->FieldOf("ODD41V")->text() == typed;
        }, [] { Press(Qt::Key_Escape); });
        j.WaitUntil("the editor closed without a change", [] { return ModalWindow() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}
