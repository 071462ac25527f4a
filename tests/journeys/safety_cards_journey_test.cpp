// Journeys to the safety cards and the ADR forms. A general card for a
// product of a workplace, with the respirator swapped for a mask; an ADR form
// for a product with transport data (one without it cannot be checked) and
// the packing instructions opened once. Both printed through the preview and
// read back from the PDF.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <QToolButton>

#include "journey_file_grid.h"
#include "journey_language.h"
#include "journey_program.h"
#include "journey_screens.h"
#include "reports/preview_form.h"
#include "shell/file_grid.h"
#include "shell/main_form.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/glow_button.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/grid_view.h"

namespace {

// Null unless this form is the modal window in front, so the same call answers both "is it open"
// and "has the pick list or preview over it gone away".
QWidget* CardWindow() {
  QWidget* modal = ModalWindow();
  return modal && modal->objectName() == QLatin1String("vtSafetyCardForm") ? modal : nullptr;
}
// Looked up afresh on each call, since the window comes and goes during a journey. A missing
// window gives null, which CardRowShowing and CardRowChecked both accept.
QAbstractItemView* CardProducts() {
  QWidget* window = CardWindow();
  return window ? window->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
}
// Recognised by exclusion: any modal other than the card window. While the card window is still in
// front this is null, so a condition waiting for the list stays false until the list has opened.
QAbstractItemView* CardPickList() {
  QWidget* modal = ModalWindow();
  if (!modal || modal == CardWindow()) return nullptr;
  return modal->findChild<QAbstractItemView*>(QStringLiteral("vt"));
}
// The row of a grid showing text in any column; -1 when none.
int CardRowShowing(QAbstractItemView* grid, const QString& text) {
  // Conditions ask before the window or its model exists, so a missing grid counts as "not shown"
  // and is no error.
  if (!grid || !grid->model()) return -1;
  for (int column = 0; column < grid->model()->columnCount(); ++column) {
    // Columns are the outer loop, so a match in column 0 at row 5 wins over one in column 1 at row
    // 2. Only the start of a cell has to match: "Aceton" finds "Aceton technický".
    const QStringList cells = ColumnTexts(*grid, column);
    for (int row = 0; row < cells.size(); ++row)
      if (cells[row].startsWith(text)) return row;
  }
  return -1;
}
// Clicks the box as a user would, leaving the form to accept or refuse it; CardRowChecked then
// tells the outcome. The grid and its model are used unchecked, so the caller has to know that the
// grid is up.
void ClickCardCheckBox(QAbstractItemView* grid, int row) {
  const QModelIndex index = grid->model()->index(row, 0);
  // visualRect below depends on the scroll position. For a row outside the view the click would
  // otherwise land outside the viewport.
  grid->scrollTo(index);
  const QRect cell = grid->visualRect(index);
  // The box sits at the left edge of the cell, so the click goes 10 pixels in, at mid height. For
  // a cell with left 0, top 40 and height 20 that is the point (10, 49).
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
}
// Takes the result of CardRowShowing directly: a row of -1 counts as unchecked, as does a cell
// that carries no check state, because an empty QVariant converts to 0.
bool CardRowChecked(QAbstractItemView* grid, int row) {
  return grid && row >= 0 && grid->model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}
// Row count of the first visible file grid that has a model. The -1 for no such grid keeps a
// condition such as "> 2" false until the grid is up.
int CardGridRows(TMainForm& form) {
  for (TFileGrid* grid : form.findChildren<TFileGrid*>())
    if (grid->isVisible() && grid->Tree()->model()) return grid->Tree()->model()->rowCount();
  return -1;
}

// The export menu's entry of a language (the choice it carries); nullptr when none.
QAction* CardMenuEntry(QMenu* menu, const QString& language) {
  if (!menu) return nullptr;
  // The entry is found by the value registered for it and not by its caption. For the language
  // code cs the text sought is "Lang":"cs"; the closing quote keeps a longer code with the same
  // beginning from matching.
  const std::string lang = "\"Lang\":\"" + language.toStdString() + "\"";
  // Disabled entries are passed over before their value is read. An enabled entry is expected to
  // be registered with AllControls(), as its object is used without a check.
  for (QAction* item : menu->actions())
    if (item->isEnabled() && AllControls().GetObject(item)->Value.find(lang) != std::string::npos) return item;
  return nullptr;
}

// Follows the same rule as CardWindow: null while another modal, such as the preview, is in front.
QWidget* ADRWindow() {
  QWidget* modal = ModalWindow();
  return modal && modal->objectName() == QLatin1String("vtADRForm") ? modal : nullptr;
}
QAbstractItemView* ADRProducts() {
  QWidget* window = ADRWindow();
  return window ? window->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
}

// A register window as first sized: its product grid takes the height the
// window has to spare (as many rows as a fixed-size window showed), and its
// heading is in the title colour.
void ExpectRegisterWindowLook(QWidget* window, QAbstractItemView* grid) {
  // A failed ASSERT returns from this helper alone; the step that called it carries on with its
  // next statement.
  ASSERT_TRUE(window && grid);
  // Height is counted in text lines of the grid's font, not in grid rows, and the division rounds
  // down: a viewport of 300 pixels with a font height of 19 gives 15 and passes, one of 280 gives
  // 14 and fails.
  const int lines = grid->viewport()->height() / grid->fontMetrics().height();
  EXPECT_GE(lines, 15) << window->objectName().toStdString() << " " << window->height();
  EXPECT_EQ(HeadingColour(*window), TitleColour()) << window->objectName().toStdString();
}

// The PDF's text through poppler.
QString CardPdfText(const QString& pdf) {
  // If pdftotext cannot be started or prints nothing, the result is an empty string and no error
  // is raised. A check that some text is absent therefore proves something only next to a check
  // that other text is present.
  QProcess run;
  // The last argument "-" sends the text to standard output, where it is read below. The arguments
  // go to the program without a shell, so a path with spaces needs no quoting.
  run.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  // Blocks for at most 60 seconds, so a hanging converter cannot stall the journey for good.
  run.waitForFinished(60000);
  return QString::fromUtf8(run.readAllStandardOutput());
}

// A desktop opener that writes down what it was asked to open, first on PATH while it lives.
class TRecordingOpener {
 public:
  // The old PATH is saved in the initializer, before the body changes it, so that the destructor
  // can put it back.
  TRecordingOpener() : oldPath_(qgetenv("PATH")) {
    // The file name is what matters: a lookup of xdg-open along PATH finds this script before the
    // desktop's own.
    QFile script(dir_.filePath(QStringLiteral("xdg-open")));
    script.open(QIODevice::WriteOnly);
    // Each call appends one line, so the number of lines is the number of openings. The log path
    // is filled in here, while $1 stays in the script and is expanded when it runs.
    script.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(Log()).toUtf8());
    // Closing writes the text out and has to come before the first use: Linux refuses to execute a
    // file that is still open for writing.
    script.close();
    // Without the execute bit the lookup along PATH would pass the script over. The permissions it
    // already has are kept.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    // Put in front of the old PATH and not in its place, so pdftotext and other programs are still
    // found. The change holds for the whole process and for the programs it starts.
    qputenv("PATH", dir_.path().toLocal8Bit() + ":" + oldPath_);
  }
  // Runs before the members are destroyed, so PATH no longer names the directory by the time that
  // directory is deleted.
  ~TRecordingOpener() { qputenv("PATH", oldPath_); }
  QString Log() const { return dir_.filePath(QStringLiteral("opened.txt")); }
  // Read from disk on each call. No log file yet means nothing has been opened, hence the empty
  // list. Skipping empty parts drops the piece after the last line break: "a\nb\n" gives two
  // entries, not three.
  QStringList Opened() const {
    QFile log(Log());
    if (!log.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

 private:
  // Holds both the script and its log; the directory is removed together with this object.
  QTemporaryDir dir_;
  QByteArray oldPath_;
};

}  // namespace

// Each step pairs a condition with an action. The condition copes with windows that are not there
// yet; the action relies on it and uses its widgets unchecked. Pointers are fetched again in every
// lambda, since windows open and close between steps.
TEST(Journeys, PrintASafetyCardForAWorkplace) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        // Has to come first: the menu captions and PDF texts below are picked by InLanguage for
        // the journey's language.
        InJourneyLanguage(j, form);
        ChooseFromButtonMenu(j, form, "btn_filemain", QStringLiteral("Sklad chemikálií"));
        j.WaitUntil("the file's grid shows its products", [&form] { return CardGridRows(form) > 2; });
        ChooseFromButtonMenu(j, form, "btn_risk", InLanguage("Bezpečnostní karty", "Safety cards"));
        j.Step("the card window lists the file's products", [] {
          QAbstractItemView* grid = CardProducts();
          return grid && grid->model() && grid->model()->rowCount() > 10;
        }, [] {
          QWidget* window = CardWindow();
          // The general card starts with gloves, respirator, shoes and glasses.
          EXPECT_TRUE(window->findChild<QToolButton*>(QStringLiteral("btn_resp"))->isChecked());
          EXPECT_FALSE(window->findChild<QToolButton*>(QStringLiteral("btn_mask"))->isChecked());
          Click(window->findChild<TEditBtn*>(QStringLiteral("edt_aou"))->Button());
        });
        j.Step("the workplaces are offered", [] { return CardRowShowing(CardPickList(), QStringLiteral("Sklad A")) >= 0; },
               [] { ClickCardCheckBox(CardPickList(), CardRowShowing(CardPickList(), QStringLiteral("Sklad A"))); });
        // The tick gets a step of its own before Ok, so a click that missed is reported here and
        // not later as a grid that was never narrowed.
        j.Step("the workplace is checked", [] {
          return CardRowChecked(CardPickList(), CardRowShowing(CardPickList(), QStringLiteral("Sklad A")));
        }, [] { Click(ModalWindow()->findChild<QAbstractButton*>(QStringLiteral("btn_ok"))); });
        // The absent acid alone would prove little, because CardRowShowing also gives -1 when
        // there is no grid. The acetone row that must be present shows that the grid is up and has
        // been narrowed to the workplace.
        j.Step("the workplace's first aid fills in and its products alone show", [] {
          QWidget* window = CardWindow();
          auto* faid = window ? window->findChild<QLineEdit*>(QStringLiteral("edt_faid")) : nullptr;
          return faid && faid->text().startsWith(QStringLiteral("Lékárnička")) &&
                 CardRowShowing(CardProducts(), QStringLiteral("Kyselina chlorovodíková")) < 0 &&
                 CardRowShowing(CardProducts(), QStringLiteral("Aceton")) >= 0;
        }, [] {
          QWidget* window = CardWindow();
          // The respirator up puts the mask down.
          Click(window->findChild<QToolButton*>(QStringLiteral("btn_resp")));
          EXPECT_TRUE(window->findChild<QToolButton*>(QStringLiteral("btn_mask"))->isChecked());
          // Narrowing to the workplace may have moved the rows, so the row is searched again by
          // its text.
          ClickCardCheckBox(CardProducts(), CardRowShowing(CardProducts(), QStringLiteral("Aceton")));
        });
        j.Step("the product is checked", [] {
          return CardRowChecked(CardProducts(), CardRowShowing(CardProducts(), QStringLiteral("Aceton")));
        }, [] {
          ExpectRegisterWindowLook(CardWindow(), CardProducts());
          SaveJourneyScreen(*CardWindow(), "safetycard");
          Click(CardWindow()->findChild<QWidget*>(QStringLiteral("btn_export")));
        });
        // An open menu is not enough: the entry for the journey's language must be there and
        // enabled. It is found by its value, and its caption is then handed on, since
        // ClickMenuItem goes by text.
        j.Step("the export button offers the card's language", [] {
          return CardMenuEntry(OpenMenu(), JourneyLanguage()) != nullptr;
        }, [] { ClickMenuItem(OpenMenu(), CardMenuEntry(OpenMenu(), JourneyLanguage())->text()); });
        // The cast gives null for no modal or one of another class. The page count keeps the step
        // waiting while the preview is open but still has no pages.
        j.Step("the card shows", [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          return preview && preview->PageCount() > 0;
        }, [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          SaveJourneyScreen(*preview, "safetycard_preview");
          Click(preview->findChild<QPushButton*>(QStringLiteral("btn_pdf0")));
        });
        // "Not running" is also true before an export has begun, so the button that opens the file
        // must be visible as well before the PDF is read.
        j.Step("the PDF is written", [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          return preview && !preview->ExportRunning() &&
                 preview->findChild<QWidget*>(QStringLiteral("btn_openfile"))->isVisible();
        }, [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          const QString pdf = QString::fromStdString(preview->TargetPath());
          // The checks follow what was chosen on the way: the product, the workplace, the
          // first-aid text filled in from it, and the product's hazard statement.
          const QString text = CardPdfText(pdf);
          EXPECT_TRUE(text.contains(QStringLiteral("Aceton technický"))) << text.toStdString();
          EXPECT_TRUE(text.contains(QStringLiteral("Sklad A"))) << text.toStdString();
          EXPECT_TRUE(text.contains(QStringLiteral("Lékárnička a oční sprcha"))) << text.toStdString();
          EXPECT_TRUE(text.contains(QStringLiteral("H225"))) << text.toStdString();
          // The card is in the language chosen on the export button.
          EXPECT_TRUE(text.contains(InLanguage("Vysoce hořlavá kapalina", "Highly flammable liquid"))) << text.toStdString();
          // The PDF is kept only when this variable names a folder. The language in the file name
          // keeps runs in different languages apart, and QFile::copy leaves a file already there
          // untouched.
          const QString shots = qEnvironmentVariable("TOLVA_JOURNEY_SHOTS");
          if (!shots.isEmpty())
            QFile::copy(pdf, shots + QStringLiteral("/safetycard_") + JourneyLanguage() + QStringLiteral(".pdf"));
          Press(Qt::Key_Escape);
        });
        j.Step("back in the card window", [] { return CardWindow() != nullptr; },
               [] { Click(CardWindow()->findChild<QWidget*>(QStringLiteral("btn_close"))); });
        // The main form takes no input while a modal window is open, so the next menu has to wait
        // for this.
        j.WaitUntil("the card window is closed", [] { return ModalWindow() == nullptr; });

        // Cards by category start at the workplace the grid shows; the user narrows them to one statement.
        ChooseFromButtonMenu(j, form, "btn_aou", QStringLiteral("Sklad A – hořlaviny"));
        // The window that opens has the same object name as the general card's, so CardWindow,
        // CardProducts and CardPickList serve here too.
        ChooseFromButtonMenu(j, form, "btn_risk", InLanguage("Karty podle kategorií", "Cards by hazard category"));
        // No workplace is picked in this window: the filled first-aid field shows that it was
        // taken over from the main grid.
        j.Step("the category window starts at the grid's workplace", [] {
          QWidget* window = CardWindow();
          auto* faid = window ? window->findChild<QLineEdit*>(QStringLiteral("edt_faid")) : nullptr;
          return faid && faid->text().startsWith(QStringLiteral("Lékárnička")) &&
                 CardRowShowing(CardProducts(), QStringLiteral("Methanol")) >= 0;
        }, [] {
          QWidget* window = CardWindow();
          EXPECT_TRUE(window->findChild<TEditBtn*>(QStringLiteral("edt_aou"))->text().startsWith(QStringLiteral("Sklad A")));
          // Only products of the category lists at that workplace: no flammable-only one, none of Sklad B.
          EXPECT_LT(CardRowShowing(CardProducts(), QStringLiteral("Aceton")), 0);
          // CardRowShowing gives -1 for a text it does not find, so "below 0" reads as "not
          // listed".
          EXPECT_LT(CardRowShowing(CardProducts(), QStringLiteral("Kyselina chlorovodíková")), 0);
          EXPECT_GE(CardRowShowing(CardProducts(), QStringLiteral("Hydroxid sodný")), 0);
          SaveJourneyScreen(*window, "safetycard_khs");
          Click(window->findChild<QToolButton*>(QStringLiteral("btn_h")));
        });
        j.Step("the statements of the category lists alone are offered", [] {
          return CardRowShowing(CardPickList(), QStringLiteral("H314")) >= 0;
        }, [] {
          // H225 is the statement printed on the acetone card above; acetone is not in this
          // category, and its statement must not be offered either.
          EXPECT_LT(CardRowShowing(CardPickList(), QStringLiteral("H225")), 0);
          ClickCardCheckBox(CardPickList(), CardRowShowing(CardPickList(), QStringLiteral("H314")));
        });
        j.Step("the statement is checked", [] {
          return CardRowChecked(CardPickList(), CardRowShowing(CardPickList(), QStringLiteral("H314")));
        }, [] { Click(ModalWindow()->findChild<QAbstractButton*>(QStringLiteral("btn_ok"))); });
        // Methanol was listed for the category but lacks H314, so it has to go. Sodium hydroxide
        // must stay, which rules out a grid that is merely missing or empty.
        j.Step("only products with that statement show", [] {
          return CardWindow() && CardRowShowing(CardProducts(), QStringLiteral("Methanol")) < 0 &&
                 CardRowShowing(CardProducts(), QStringLiteral("Hydroxid sodný")) >= 0;
        }, [] { ClickCardCheckBox(CardProducts(), CardRowShowing(CardProducts(), QStringLiteral("Hydroxid sodný"))); });
        j.Step("the corrosive product is checked", [] {
          return CardRowChecked(CardProducts(), CardRowShowing(CardProducts(), QStringLiteral("Hydroxid sodný")));
        }, [] { Click(CardWindow()->findChild<QWidget*>(QStringLiteral("btn_export"))); });
        j.Step("the export button offers the card's language again", [] {
          return CardMenuEntry(OpenMenu(), JourneyLanguage()) != nullptr;
        }, [] { ClickMenuItem(OpenMenu(), CardMenuEntry(OpenMenu(), JourneyLanguage())->text()); });
        // This card is followed only as far as the preview; its PDF is not written.
        j.Step("the category card shows", [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          return preview && preview->PageCount() > 0;
        }, [] {
          SaveJourneyScreen(*ModalWindow(), "safetycard_khs_preview");
          Press(Qt::Key_Escape);
        });
        j.Step("back in the category window", [] { return CardWindow() != nullptr; },
               [] { Click(CardWindow()->findChild<QWidget*>(QStringLiteral("btn_close"))); });
        j.WaitUntil("the category window is closed", [] { return ModalWindow() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}

// Runs the way of the general card, with two additions: a product that refuses its check box, and
// a document handed to the desktop opener, whose log is read at two points.
TEST(Journeys, PrintAnADRFormAndOpenThePackingInstructions) {
  TJourneyProgram program;
  // Made before Run, so PATH already leads to the recording script when the journey starts. The
  // lambdas hold shared copies, and PATH is restored when the last of them is gone.
  auto opener = std::make_shared<TRecordingOpener>();
  program.Run(
      [opener](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        ChooseFromButtonMenu(j, form, "btn_filemain", QStringLiteral("Sklad chemikálií"));
        j.WaitUntil("the file's grid shows its products", [&form] { return CardGridRows(form) > 2; });
        ChooseFromButtonMenu(j, form, "btn_cmr", InLanguage("ADR formulář", "ADR form"));
        j.Step("the ADR window lists the file's products", [] {
          QAbstractItemView* grid = ADRProducts();
          return grid && grid->model() && CardRowShowing(grid, QStringLiteral("Kyselina chlorovodíková")) >= 0;
        }, [] {
          // A product without transport data: its box does not take the click.
          QAbstractItemView* grid = ADRProducts();
          const int row = CardRowShowing(grid, QStringLiteral("Kyselina chlorovodíková"));
          ClickCardCheckBox(grid, row);
          EXPECT_FALSE(CardRowChecked(grid, row));
          // Column 1 is used to hover over the row away from its check box. The click above has
          // already scrolled the row into view, so the rectangle is valid.
          const QRect cell = grid->visualRect(grid->model()->index(row, 1));
          // The pointer over the row (offscreen, a move of the cursor sends no event).
          QMouseEvent move(QEvent::MouseMove, QPointF(cell.center()), grid->viewport()->mapToGlobal(QPointF(cell.center())),
                           Qt::NoButton, Qt::NoButton, Qt::NoModifier);
          // sendEvent delivers at once and does not take ownership, so an event on the stack will
          // do. It goes to the viewport because the position is in viewport coordinates.
          QApplication::sendEvent(grid->viewport(), &move);
        });
        // Only the presence of a message is checked, not its wording.
        j.Step("hovering it tells why", [] {
          auto* status = ADRWindow() ? ADRWindow()->findChild<QLabel*>(QStringLiteral("lbl_invadr")) : nullptr;
          return status && !status->text().isEmpty();
        }, [] { Click(ADRWindow()->findChild<QWidget*>(QStringLiteral("btn_adrpokyn"))); });
        // Exactly one opening is expected. A second one that came late would slip past this step,
        // so the count is checked again once the PDF is written.
        j.Step("the packing instructions open once", [opener] { return opener->Opened().size() == 1; }, [opener] {
          const QString path = opener->Opened().front();
          EXPECT_TRUE(path.endsWith(QStringLiteral(".pdf"))) << path.toStdString();
          // The opened path goes straight to pdftotext, so it must be a plain file path and the
          // file must still exist. The Czech text is sought without accents.
          EXPECT_TRUE(CardPdfText(path).contains(InLanguage("Pokyny pro baleni", "Packing instructions")))
              << path.toStdString();
          QAbstractItemView* grid = ADRProducts();
          ClickCardCheckBox(grid, CardRowShowing(grid, QStringLiteral("Aceton")));
        });
        j.Step("the product with transport data is checked", [] {
          return CardRowChecked(ADRProducts(), CardRowShowing(ADRProducts(), QStringLiteral("Aceton")));
        }, [] {
          ExpectRegisterWindowLook(ADRWindow(), ADRProducts());
          SaveJourneyScreen(*ADRWindow(), "adrform");
          Click(ADRWindow()->findChild<QWidget*>(QStringLiteral("btn_export")));
        });
        // Unlike the card's journey, this one takes the first entry of the menu, whatever language
        // it carries.
        j.Step("the export button offers the form's language", [] {
          QMenu* menu = OpenMenu();
          return menu && !menu->actions().isEmpty();
        }, [] { ClickMenuItem(OpenMenu(), OpenMenu()->actions().front()->text()); });
        j.Step("the form shows", [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          return preview && preview->PageCount() > 0;
        }, [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          SaveJourneyScreen(*preview, "adrform_preview");
          Click(preview->findChild<QPushButton*>(QStringLiteral("btn_pdf0")));
        });
        j.Step("the PDF is written", [] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          return preview && !preview->ExportRunning() &&
                 preview->findChild<QWidget*>(QStringLiteral("btn_openfile"))->isVisible();
        }, [opener] {
          auto* preview = qobject_cast<TPreviewForm*>(ModalWindow());
          const QString pdf = QString::fromStdString(preview->TargetPath());
          const QString text = CardPdfText(pdf);
          EXPECT_TRUE(text.contains(QStringLiteral("1090"))) << text.toStdString();
          EXPECT_TRUE(text.contains(QStringLiteral("Aceton technický"))) << text.toStdString();
          // The acid was clicked at the start but its box stayed empty, so it must not reach the
          // form. The acetone check above shows that the text was really read.
          EXPECT_FALSE(text.contains(QStringLiteral("Kyselina chlorovodíková"))) << text.toStdString();
          EXPECT_EQ(opener->Opened().size(), 1);
          const QString shots = qEnvironmentVariable("TOLVA_JOURNEY_SHOTS");
          if (!shots.isEmpty())
            QFile::copy(pdf, shots + QStringLiteral("/adrform_") + JourneyLanguage() + QStringLiteral(".pdf"));
          Press(Qt::Key_Escape);
        });
        j.Step("back in the ADR window", [] { return ADRWindow() != nullptr; },
               [] { Click(ADRWindow()->findChild<QWidget*>(QStringLiteral("btn_close"))); });
        j.WaitUntil("the ADR window is closed", [] { return ModalWindow() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}

namespace {

// Null while a message lies over the window, which is how the end of that message is noticed
// later.
QWidget* NotificationWindow() {
  QWidget* modal = ModalWindow();
  return modal && modal->objectName() == QLatin1String("vtCHESForm") ? modal : nullptr;
}
QAbstractItemView* NotificationProducts() {
  QWidget* window = NotificationWindow();
  return window ? window->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
}
// The message over the notification window that names the written file.
QString WrittenPackagePath() {
  // Empty both when no message is open and when the message names no file, so a step can simply
  // wait for a non-empty path.
  QWidget* modal = ModalWindow();
  if (!modal || modal == NotificationWindow()) return {};
  // Takes everything from the first slash to the last ".xml" on the same line, spaces included:
  // "Saved: /tmp/my files/a.xml." gives "/tmp/my files/a.xml". The path has to be absolute.
  const QRegularExpressionMatch match =
      QRegularExpression(QStringLiteral("(/[^\\n]+\\.xml)")).match(DialogText(modal));
  return match.hasMatch() ? match.captured(1) : QString();
}

}  // namespace

// The package is read back as text and its embedded sheet decoded, so the checks cover what was
// written to disk and not what the window shows.
TEST(Journeys, ExportANotificationPackage) {
  TJourneyProgram program;
  auto opener = std::make_shared<TRecordingOpener>();
  program.Run(
      [opener](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        ChooseFromButtonMenu(j, form, "btn_filemain", QStringLiteral("Sklad chemikálií"));
        j.WaitUntil("the file's grid shows its products", [&form] { return CardGridRows(form) > 2; });
        j.Do("click the side bar's notification button", [&form] {
          auto* button = form.findChild<TTolvaGlowButton*>(QStringLiteral("btn_ches"));
          // The button is clicked directly and not through a menu, so a missing or disabled one
          // ends this action here.
          ASSERT_NE(button, nullptr);
          ASSERT_TRUE(button->isEnabled());
          Click(button);
        });
        j.Step("the notification window lists the file's products", [] {
          return CardRowShowing(NotificationProducts(), QStringLiteral("Methanol")) >= 0;
        }, [] {
          QWidget* window = NotificationWindow();
          // The register login: the user shown, the password masked.
          EXPECT_EQ(window->findChild<QLineEdit*>(QStringLiteral("edt_chcu"))->text(), QStringLiteral("demochemie"));
          auto* password = window->findChild<QLineEdit*>(QStringLiteral("edt_chcp"));
          EXPECT_EQ(password->echoMode(), QLineEdit::Password);
          // displayText() is what the user sees, the mask characters, whereas text() would return
          // the password itself.
          EXPECT_FALSE(password->displayText().contains(QStringLiteral("Registr")));
          // A product without a notifiable statement cannot be checked.
          QAbstractItemView* grid = NotificationProducts();
          const int acetone = CardRowShowing(grid, QStringLiteral("Aceton"));
          ClickCardCheckBox(grid, acetone);
          EXPECT_FALSE(CardRowChecked(grid, acetone));
          // The side bar's button has the same object name; searching from this window finds the
          // one inside it.
          Click(window->findChild<QWidget*>(QStringLiteral("btn_ches")));
        });
        j.Step("the register's portal opens", [opener] { return opener->Opened().size() == 1; }, [opener] {
          EXPECT_EQ(opener->Opened().front(), QStringLiteral("https://chlap.example.cz/"));
          ClickCardCheckBox(NotificationProducts(), CardRowShowing(NotificationProducts(), QStringLiteral("Methanol")));
        });
        j.Step("the notifiable product is checked", [] {
          return CardRowChecked(NotificationProducts(), CardRowShowing(NotificationProducts(), QStringLiteral("Methanol")));
        }, [] {
          // Its safety data sheet goes into the package.
          Click(NotificationWindow()->findChild<QToolButton*>(QStringLiteral("btn_join")));
          SaveJourneyScreen(*NotificationWindow(), "ches");
          Click(NotificationWindow()->findChild<QWidget*>(QStringLiteral("btn_export")));
        });
        j.Step("the export button offers the XML file", [] {
          QMenu* menu = OpenMenu();
          return menu && !menu->actions().isEmpty();
        }, [] { ClickMenuItem(OpenMenu(), OpenMenu()->actions().front()->text()); });
        j.Step("the package is written", [] { return !WrittenPackagePath().isEmpty(); }, [] {
          // The path is read from the message itself, so the message has to stay open until the
          // file has been opened; Escape at the end dismisses it.
          QFile file(WrittenPackagePath());
          ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << WrittenPackagePath().toStdString();
          const QString xml = QString::fromUtf8(file.readAll());
          EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"))) << xml.toStdString();
          EXPECT_TRUE(xml.contains(QStringLiteral("<nazev>Methanol</nazev>"))) << xml.toStdString();
          // Acetone refused its check box earlier, so its name must not occur anywhere in the
          // package.
          EXPECT_FALSE(xml.contains(QStringLiteral("Aceton"))) << xml.toStdString();
          // The sheet's file is embedded: its name, and its bytes in Base64.
          EXPECT_TRUE(xml.contains(QStringLiteral("<soubornazev>methanol.pdf</soubornazev>"))) << xml.toStdString();
          // Base64 contains no "<", so the capture ends exactly at the closing tag. An empty
          // element would match too and then fail at the PDF signature below.
          const QRegularExpressionMatch body =
              QRegularExpression(QStringLiteral("<souborobsah>([^<]*)</souborobsah>")).match(xml);
          ASSERT_TRUE(body.hasMatch()) << xml.toStdString();
          // Base64 is plain ASCII, so the conversion to Latin-1 loses nothing. By default
          // fromBase64 skips characters outside its alphabet, such as line breaks.
          const QByteArray sheet = QByteArray::fromBase64(body.captured(1).toLatin1());
          // A PDF begins with this signature. Only the first 40 bytes go into the failure message,
          // to keep binary data out of the test log.
          EXPECT_TRUE(sheet.startsWith("%PDF")) << sheet.left(40).toStdString();
          // Sought in the raw bytes and not through pdftotext, so the sample sheet has to hold
          // this text uncompressed.
          EXPECT_TRUE(sheet.contains("Bezpecnostni list - Methanol"));
          Press(Qt::Key_Escape);
        });
        j.Step("back in the notification window", [] { return NotificationWindow() != nullptr; },
               [] { Click(NotificationWindow()->findChild<QWidget*>(QStringLiteral("btn_close"))); });
        j.WaitUntil("the notification window is closed", [] { return ModalWindow() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}
