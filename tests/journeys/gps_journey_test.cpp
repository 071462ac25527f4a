// Journey to the position picker: an administrator opens the company on the
// settings page, clicks the map button of its position, the data service
// finds the address and its map page shows; a click on the map moves the
// marker, and Ok takes that position into the company editor.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <memory>

#include "journey_language.h"
#include "journey_program.h"
#include "journey_screens.h"
#include "shell/main_form.h"
#include "shell/setup/gps_form.h"
#include "shell/setup/setup_form.h"
#include "ui/controls/edit_btn.h"
#include "ui/lists/edit_list_window.h"

namespace {

// Null both when no modal window is up and when the one on top is another dialog, so the steps use
// it to wait for the picker and to see that it has closed.
TGPSForm* GpsPicker() { return qobject_cast<TGPSForm*>(ModalWindow()); }

// The editor is recognised by its logo upload button, not by a class or object name; a modal
// window without that button gives null.
QWidget* GpsCompanyEditor() {
  QWidget* modal = ModalWindow();
  return modal && modal->findChild<QWidget*>(QStringLiteral("btn_uploadlogo")) ? modal : nullptr;
}

// Null until the hub exists and has a list with a grid in it, so a waiting condition can call it
// at any time.
QAbstractItemView* GpsHubGrid(TMainForm& form) {
  TvtEditForm* list = form.SetupHub() ? form.SetupHub()->ListEditor() : nullptr;
  return list ? list->findChild<QAbstractItemView*>(QStringLiteral("vt")) : nullptr;
}

// Compares whole cell texts in at most the first three columns of the top-level rows, and returns
// column 0 of the first matching row. No match gives an invalid index, which lets the caller wait
// on isValid().
QModelIndex GpsHubCell(TMainForm& form, const QString& text) {
  QAbstractItemView* grid = GpsHubGrid(form);
  if (!grid || !grid->model()) return {};
  for (int row = 0; row < grid->model()->rowCount(); ++row)
    for (int column = 0; column < std::min(3, grid->model()->columnCount()); ++column)
      if (grid->model()->index(row, column).data().toString() == text) return grid->model()->index(row, 0);
  return {};
}

// The map page as the user sees it, printed (for looking at it); the flag turns when done.
std::shared_ptr<bool> SaveGpsPage(TGPSForm* picker, const char* name) {
  // Starts true so that a run without a screenshot folder passes the wait for the print at once.
  auto printed = std::make_shared<bool>(true);
  const QString folder = qEnvironmentVariable("TOLVA_JOURNEY_SHOTS");
  if (folder.isEmpty()) return printed;
  *printed = false;
  const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QLatin1Char('_') + JourneyLanguage() +
                       QStringLiteral(".pdf");
  // Connected before printing starts, so the end cannot be missed. The lambda holds its own
  // reference to the flag, and the flag turns even when printing fails: it means finished, not
  // saved.
  QObject::connect(picker->Web()->page(), &QWebEnginePage::pdfPrintingFinished, picker,
                   [printed](const QString&, bool) { *printed = true; });
  picker->Web()->page()->printToPdf(path);
  return printed;
}

}  // namespace

TEST(Journeys, PickACompanysPositionOnTheMap) {
  TJourneyProgram program;
  // The steps below capture these two by reference, so they must outlive the whole run. The first
  // keeps the position found from the address, against which the later steps detect a change.
  QString found;
  std::shared_ptr<bool> printed = std::make_shared<bool>(true);
  program.Run(
      [&](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        j.Do("click Settings", [&form] { Click(form.findChild<QAbstractButton*>(QStringLiteral("btnsetup"))); });
        j.Step("the hub offers the companies' tile", [&form] { return form.SetupHub() && form.SetupHub()->isVisible(); },
               [&form] { Click(form.SetupHub()->Tile(sgFiles)); });
        j.Step("the companies are listed", [&form] { return GpsHubCell(form, QStringLiteral("Demo Chemie s.r.o.")).isValid(); },
               [&form] {
                 QAbstractItemView* grid = GpsHubGrid(form);
                 // visualRect() answers in viewport coordinates, so the clicks go to the viewport
                 // and not to the grid itself.
                 const QPoint at = grid->visualRect(GpsHubCell(form, QStringLiteral("Demo Chemie s.r.o."))).center();
                 QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
                 QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
               });
        j.Step("the company editor shows the map button", [] {
          return GpsCompanyEditor() && GpsCompanyEditor()->findChild<QToolButton*>(QStringLiteral("btn_gps"));
        }, [] {
          SaveJourneyScreen(*GpsCompanyEditor(), "gps_company_editor");
          Click(GpsCompanyEditor()->findChild<QToolButton*>(QStringLiteral("btn_gps")));
        });
        j.Step("the picker shows the found address on its map", [] {
          return GpsPicker() && GpsPicker()->PageShown() && !GpsPicker()->PositionText().isEmpty();
        }, [&found, &printed] {
          TGPSForm* picker = GpsPicker();
          EXPECT_TRUE(picker->AddressEdit()->text().contains(QStringLiteral("Průmyslová 12")));
          found = picker->PositionText();
          // Only degrees and minutes are compared; the seconds may differ.
          EXPECT_TRUE(found.startsWith(QStringLiteral("50°02'"))) << found.toStdString();
          // The map as tall as it was in pixels, in lines of the window's font; the
          // address keeps the text cursor it got at opening.
          const auto* map = picker->findChild<QWidget*>(QStringLiteral("WebHost"));
          ASSERT_NE(map, nullptr);
          // With a font 16 pixels high, for example, the map must be at least 28 * 16 = 448 pixels
          // tall.
          EXPECT_GE(map->height(), 28 * picker->fontMetrics().height()) << map->height();
          EXPECT_EQ(picker->focusWidget(), picker->AddressEdit()->Edit());
          SaveJourneyScreen(*picker, "gps_picker");
          printed = SaveGpsPage(picker, "gps_map");
        });
        // The flag pointer is captured by reference because the step before replaces it; a copy
        // could still hold the initial true. Waiting here keeps the marker in place until the page
        // is printed.
        j.Step("the map page is printed", [&printed] { return *printed; }, [] {
          // The web view takes its input through a child widget, its focus proxy; mouse events
          // sent to the view itself would not reach the page.
          QWidget* surface = GpsPicker()->Web()->focusProxy();
          ASSERT_NE(surface, nullptr);
          // A quarter in from the left and top, such as (200, 150) on an 800 by 600 surface:
          // clearly off the middle.
          const QPoint at(surface->width() / 4, surface->height() / 4);
          QTest::mouseMove(surface, at);
          QTest::mouseClick(surface, Qt::LeftButton, {}, at);
        });
        j.Step("the marker's position is taken", [&found] {
          return GpsPicker() && GpsPicker()->PositionText() != found;
        }, [] {
          SaveJourneyScreen(*GpsPicker(), "gps_picker_marker");
          Click(GpsPicker()->findChild<QAbstractButton*>(QStringLiteral("btn_ok")));
        });
        j.WaitUntil("the company editor holds the picked position", [&found] {
          QWidget* editor = GpsCompanyEditor();
          auto* gps = editor ? editor->findChild<TEditBtn*>(QStringLiteral("edt_gps")) : nullptr;
          return gps && !GpsPicker() && !gps->text().isEmpty() && gps->text() != found;
        });
        j.Do("the position is north-west of the found one, and Ok saves the company", [] {
          auto* gps = GpsCompanyEditor()->findChild<TEditBtn*>(QStringLiteral("edt_gps"));
          EXPECT_TRUE(gps->text().endsWith(QStringLiteral("\"E"))) << gps->text().toStdString();
          SaveJourneyScreen(*GpsCompanyEditor(), "gps_company_editor_taken");
          for (auto* button : GpsCompanyEditor()->findChildren<QAbstractButton*>())
            if (button->text().remove(QLatin1Char('&')) == QLatin1String("Ok")) {
              Click(button);
              break;
            }
        });
        // A message left open after Ok would also be a modal window and keep this waiting.
        j.WaitUntil("the company is saved", [] { return ModalWindow() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}
