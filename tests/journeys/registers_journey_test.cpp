// Journeys through the register windows: a consignment note composed from
// the transport button's menu with a product of the open data file, its
// points and points table looked at, and the note printed in the other
// language than the program's (its transport names come in that language).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <memory>

#include "journey_file_grid.h"
#include "journey_program.h"
#include "journey_language.h"
#include "journey_screens.h"
#include "reports/preview_form.h"
#include "shell/file_grid.h"
#include "shell/main_form.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/glow_button.h"
#include "ui/editor/record_editor.h"
#include "ui/grid/grid_view.h"

namespace {

// Goes by the object name of the modal window. A window of that name that is covered by another
// one gives null, so a non-null result also means it is on top.
QWidget* RegisterWindowNamed(const char* name) {
  QWidget* modal = ModalWindow();
  return modal && modal->objectName() == QLatin1String(name) ? modal : nullptr;
}
// Null while a pick list, the line editor or the preview lies over the note. The "back in the
// note" steps use this to see that the window above has closed.
QWidget* NoteWindow() { return RegisterWindowNamed("vtCMRForm"); }
QWidget* LineEditor() { return RegisterWindowNamed("vtEditDetailForm"); }
TvtEditDetailForm* LineEditorForm() { return qobject_cast<TvtEditDetailForm*>(LineEditor()); }
// A pick list: a modal list window other than the note itself.
QAbstractItemView* PickListGrid() {
  QWidget* modal = ModalWindow();
  // The note is excluded because its own list of lines is named "vt" too and would be taken for a
  // pick list.
  if (!modal || modal == NoteWindow()) return nullptr;
  return modal->findChild<QAbstractItemView*>(QStringLiteral("vt"));
}
// -1 means that no note is on top or its list has no model, 0 a note without lines. The first
// check in the journey needs that difference.
int NoteLines() {
  QWidget* note = NoteWindow();
  auto* grid = note ? note->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
  return grid && grid->model() ? grid->model()->rowCount() : -1;
}
int RegisterGridRows(TMainForm& form) {
  for (TFileGrid* grid : form.findChildren<TFileGrid*>())
    if (grid->isVisible() && grid->Tree()->model()) return grid->Tree()->model()->rowCount();
  return -1;
}

QString RegisterToolOutput(const char* tool, const QStringList& arguments) {
  QProcess run;
  run.start(QLatin1String(tool), arguments);
  // Blocks for up to 60000 ms, one minute. Only standard output is returned; a tool that cannot be
  // started gives an empty string, on which the text checks of the caller fail.
  run.waitForFinished(60000);
  return QString::fromUtf8(run.readAllStandardOutput());
}


// The row of the open pick list that shows text in any column; -1 when none.
int PickRowOf(const QString& text) {
  QAbstractItemView* grid = PickListGrid();
  if (!grid || !grid->model()) return -1;
  // Column by column, so a match in an earlier column wins over one in a higher row of a later
  // column. A cell matches when it begins with the text; it may go on after it.
  for (int column = 0; column < grid->model()->columnCount(); ++column) {
    const QStringList cells = ColumnTexts(*grid, column);
    for (int row = 0; row < cells.size(); ++row)
      if (cells[row].startsWith(text)) return row;
  }
  return -1;
}

// In the open pick list: the row showing text is checked at its check box and taken with Ok.
void PickRowShowing(TJourney& j, const QString& text) {
  j.Step("the pick list offers " + text.toStdString(), [text] { return PickRowOf(text) >= 0; }, [text] {
    QAbstractItemView* grid = PickListGrid();
    const QModelIndex index = grid->model()->index(PickRowOf(text), 0);
    // Scrolling comes first, because visualRect depends on the scroll position and a click outside
    // the viewport would not reach the row.
    grid->scrollTo(index);
    const QRect cell = grid->visualRect(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
  });
  j.Step("the row is checked", [text] {
    QAbstractItemView* grid = PickListGrid();
    // The row is found again by its text, so the check still looks at the right one if the list
    // was rebuilt after the click.
    const int row = PickRowOf(text);
    return grid && row >= 0 && grid->model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
  }, [] { Click(ModalWindow()->findChild<QAbstractButton*>(QStringLiteral("btn_ok"))); });
}

}  // namespace

// The note's language is the other one than the program's: a Czech session
// prints an English note, an English session a Czech one.
TEST(Journeys, ComposeAConsignmentNoteAndPrintIt) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        // Every journey language but EN is treated as Czech, here and in the checks below.
        const bool czech = JourneyLanguage() != QLatin1String("EN");
        ChooseFromButtonMenu(j, form, "btn_filemain", QStringLiteral("Sklad chemikálií"));
        j.WaitUntil("the file's grid shows its products", [&form] { return RegisterGridRows(form) > 2; });
        ChooseFromButtonMenu(j, form, "btn_cmr", QStringLiteral("CMR"));
        j.Step("the note opens empty, below the limit", [] { return NoteWindow() != nullptr; }, [czech] {
          QWidget* note = NoteWindow();
          EXPECT_EQ(NoteLines(), 0);
          auto* points = note->findChild<QLabel*>(QStringLiteral("lbl_points"));
          ASSERT_NE(points, nullptr);
          EXPECT_TRUE(points->text().contains(QStringLiteral("(0/1000)"))) << points->text().toStdString();
          auto* language = note->findChild<QComboBox*>(QStringLiteral("edt_lang"));
          ASSERT_NE(language, nullptr);
          // The note starts in Czech in either session. A Czech session moves one entry down, to
          // "EN ⇒ EN", and an English one leaves it, so the note always differs from the program's
          // language.
          EXPECT_EQ(language->currentText(), QStringLiteral("CZ \u21D2 CZ"));
          if (czech) {
            language->setFocus();
            Press(Qt::Key_Down);
          }
          auto* recipient = note->findChild<TEditBtn*>(QStringLiteral("edt_recip"));
          ASSERT_NE(recipient, nullptr);
          Click(recipient->Button());
        });
        PickRowShowing(j, QStringLiteral("Lakovna Brno a.s."));
        j.Step("the recipient's city is the place of issue", [] {
          QWidget* note = NoteWindow();
          auto* issue = note ? note->findChild<QLineEdit*>(QStringLiteral("edt_issue")) : nullptr;
          // Waiting for the city also covers the closing of the pick list, as NoteWindow() is null
          // until then.
          return issue && issue->text() == QLatin1String("Brno");
        }, [czech] {
          QWidget* note = NoteWindow();
          // Picking the recipient must not reset the language chosen before it.
          EXPECT_EQ(note->findChild<QComboBox*>(QStringLiteral("edt_lang"))->currentText(),
                    czech ? QStringLiteral("EN \u21D2 EN") : QStringLiteral("CZ \u21D2 CZ"));
          SaveJourneyScreen(*note, "cmr_header");
          auto* tabs = note->findChild<QTabBar*>(QStringLiteral("tabs"));
          QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        });
        j.Step("the items tab shows the lines' list", [] {
          QWidget* note = NoteWindow();
          auto* add = note ? note->findChild<QAbstractButton*>(QStringLiteral("btn_add")) : nullptr;
          // The button has to be visible as well as enabled, which shows that the click on the
          // second tab has taken effect.
          return add && add->isVisible() && add->isEnabled();
        }, [] { Click(NoteWindow()->findChild<QAbstractButton*>(QStringLiteral("btn_add"))); });
        j.Step("a new line opens in the editor", [] { return LineEditor() != nullptr; }, [] {
          auto* product = qobject_cast<TEditBtn*>(LineEditorForm()->ControlOf("prod_id"));
          ASSERT_NE(product, nullptr);
          Click(product->Button());
        });
        PickRowShowing(j, QStringLiteral("Líh technický"));
        j.Step("the line takes the product's transport data", [] {
          TvtEditDetailForm* editor = LineEditorForm();
          QWidget* un = editor ? editor->ControlOf("un") : nullptr;
          // The UN number comes with the product and is not typed, so this wait shows that its
          // data has reached the line before the quantity is entered.
          return un && TvtEditDetailForm::ControlText(un) == QLatin1String("1170");
        }, [] {
          TvtEditDetailForm* editor = LineEditorForm();
          QWidget* quantity = editor->ControlOf("mnozstvi");
          ASSERT_NE(quantity, nullptr);
          // The keys need the inner line edit: a TEditBtn gives its own, another control is
          // searched for one, and a control without one takes the focus itself. Selecting all
          // makes 120 replace a preset value instead of joining it.
          QWidget* input = quantity;
          if (auto* edit = qobject_cast<TEditBtn*>(quantity)) input = edit->Edit();
          else if (auto* line = quantity->findChild<QLineEdit*>()) input = line;
          input->setFocus();
          if (auto* line = qobject_cast<QLineEdit*>(input)) line->selectAll();
          Type(QStringLiteral("120"));
          SaveJourneyScreen(*editor, "cmr_line");
          Click(editor->findChild<QWidget*>(QStringLiteral("btn_ok")));
        });
        j.Step("the note lists the line and counts its points", [] {
          QWidget* note = NoteWindow();
          auto* points = note ? note->findChild<QLabel*>(QStringLiteral("lbl_points")) : nullptr;
          // The quantity 120 counts 360 points here, three for each unit, against the limit of
          // 1000.
          return NoteLines() == 1 && points && points->text().contains(QStringLiteral("(360/1000)"));
        }, [] {
          SaveJourneyScreen(*NoteWindow(), "cmr_items");
          auto* points = NoteWindow()->findChild<QLabel*>(QStringLiteral("lbl_points"));
          // Raises the label's link signal directly, so the test need not know where in the text
          // the link is drawn.
          emit points->linkActivated(QStringLiteral("#"));
        });
        j.Step("the points table shows the line", [] { return RegisterWindowNamed("PodlimitViewForm") != nullptr; },
               [] {
                 QWidget* view = RegisterWindowNamed("PodlimitViewForm");
                 SaveJourneyScreen(*view, "cmr_points");
                 Click(view->findChild<QWidget*>(QStringLiteral("btn_close")));
               });
        j.Step("back in the note", [] { return NoteWindow() != nullptr; },
               [] { Click(NoteWindow()->findChild<QWidget*>(QStringLiteral("btn_export"))); });
        // The export button names the document languages, as every report's does.
        j.Step("the export button offers the document's language", [] {
          QMenu* menu = OpenMenu();
          // The menu must have an entry before the action takes the front one; front() on an empty
          // list is not allowed.
          return menu && !menu->actions().isEmpty();
        }, [] { ClickMenuItem(OpenMenu(), OpenMenu()->actions().front()->text()); });
        j.Step("the printed note shows", [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          return preview && preview->PageCount() > 0;
        }, [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          SaveJourneyScreen(*preview, "cmr_preview");
          Click(preview->findChild<QPushButton*>(QStringLiteral("btn_pdf0")));
        });
        j.Step("the PDF is written", [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          // Both conditions together: the export has ended and the button for opening the file has
          // appeared. The PDF is read only after that.
          return preview && !preview->ExportRunning() &&
                 preview->findChild<QWidget*>(QStringLiteral("btn_openfile"))->isVisible();
        }, [czech] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          const QString pdf = QString::fromStdString(preview->TargetPath());
          // The final "-" makes pdftotext write to standard output, where RegisterToolOutput reads
          // it; -layout keeps the arrangement of the page.
          const QString text = RegisterToolOutput("pdftotext", {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
          EXPECT_TRUE(text.contains(QStringLiteral("UN1170"))) << text.toStdString();
          EXPECT_TRUE(text.contains(QStringLiteral("Lakovna Brno a.s."))) << text.toStdString();
          // The transport name in the note's language, not the program's.
          EXPECT_TRUE(text.contains(czech ? QStringLiteral("ETHYL ALCOHOL") : QStringLiteral("ETHYLALKOHOL")))
              << text.toStdString();
          // A copy of the PDF is kept only when this variable names a folder. The language in the
          // file name, as in cmr_note_EN.pdf, keeps the two sessions apart. QFile::copy does not
          // overwrite an existing file.
          const QString shots = qEnvironmentVariable("TOLVA_JOURNEY_SHOTS");
          if (!shots.isEmpty())
            QFile::copy(pdf, shots + QStringLiteral("/cmr_note_") + JourneyLanguage() + QStringLiteral(".pdf"));
          Press(Qt::Key_Escape);
        });
        j.Step("back in the note once more", [] { return NoteWindow() != nullptr; },
               [] { Click(NoteWindow()->findChild<QWidget*>(QStringLiteral("btn_close"))); });
        // No modal window may be left at all, so a question or message raised on closing would
        // keep this wait from ending.
        j.WaitUntil("the note is closed", [] { return ModalWindow() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}
