// The label that does not fit its stock: the reagent kit of the laboratory
// file on the 52x74 mm label of packs up to 3 l, with the supplier's logo the
// user turned on in the settings. The composer refuses it with a message
// naming the product and the size, shows no preview, and stays open.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTest>

#include "journey_driver.h"
#include "journey_file_grid.h"
#include "journey_language.h"
#include "journey_program.h"
#include "journey_screens.h"
#include "reports/label_form.h"
#include "reports/preview_form.h"
#include "shell/main_form.h"
#include "shell/setup/generic_setup_form.h"
#include "shell/setup/setup_form.h"
#include "ui/controls/glow_button.h"

namespace {

// The kit's name does three jobs: it finds the grid row, must stand in the composer's heading and
// must be named in the refusal. It is a narrow UTF-8 literal, so comparisons with widget texts go
// through QString::fromUtf8.
constexpr const char* kKitName = "Sada činidel pro analýzu vody (4 lahvičky)";

}  // namespace

TEST(Journeys, ALabelTooBigForItsStockIsRefusedByName) {
  TJourneyProgram program;
  program.Run(
      [](TJourney& j, TMainForm& form) {
        InJourneyLanguage(j, form);
        // Both lookups run afresh on each call, so a condition polled before the hub exists gets
        // null here, not a stale pointer. The logo lookup dereferences page() unchecked: call it
        // after page() has been tested, as the step's condition does.
        const auto page = [&form] { return form.SetupHub() ? form.SetupHub()->SettingsPage() : nullptr; };
        const auto logo = [page] { return page()->findChild<QCheckBox*>(QStringLiteral("chck_distributorlogo")); };
        j.Do("click Settings", [&form] { Click(form.findChild<QAbstractButton*>(QStringLiteral("btnsetup"))); });
        j.Step("the hub shows the program tile", [&form] {
          return form.SetupHub() && form.SetupHub()->isVisible() && form.SetupHub()->Tile(sgProgram)->isEnabled();
        }, [&form] { Click(form.SetupHub()->Tile(sgProgram)); });
        j.Step("the label settings show the supplier's logo unticked", [page, logo] {
          return page() && page()->isVisible() && logo() && logo()->isVisible() && !logo()->isChecked();
        }, [&form, logo] {
          // The click aims at the tick box itself: half the indicator's width plus one pixel, at
          // mid-height. A 14-pixel indicator gives x = 8. The middle of the widget could miss when
          // the layout makes the check box wider than its text.
          const int indicator = logo()->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, logo());
          QTest::mouseClick(logo(), Qt::LeftButton, {}, QPoint(indicator / 2 + 1, logo()->height() / 2));
          EXPECT_TRUE(logo()->isChecked());
          // Leaving the page saves it, asking first.
          Click(form.SetupHub()->Tile(sgUsers));
        });
        j.Step("the save is asked", [] { return ModalWindow() != nullptr; }, [] { Press(Qt::Key_Return); });
        // Two conditions are needed: the question must be gone, and the hub must have moved to the
        // users, which shows that the page with the ticked logo was really left.
        j.WaitUntil("the users are shown", [&form] { return !ModalWindow() && form.SetupHub()->ActiveGroup() == sgUsers; });
        j.Do("open the file menu", [&form] { Click(form.findChild<TTolvaGlowButton*>(QStringLiteral("btn_filemain"))); });
        j.Step("the menu offers the laboratory", [] { return OpenMenu() != nullptr; },
               [] { ClickMenuItem(OpenMenu(), QStringLiteral("Laboratoř")); });
        j.Step("the grid lists the reagent kit", [&form] { return ProductCell(form, kKitName).isValid(); },
               [&form] { ClickProduct(form, kKitName, TProductClick::Single); });
        j.Do("click Label", [&form] { Click(form.findChild<QWidget*>(QStringLiteral("btn_label"))); });
        // Comparing with ModalWindow() also demands that no other dialog covers the composer.
        j.Step("the composer opens on the kit", [] { return LabelComposer() && ModalWindow() == LabelComposer(); }, [] {
          EXPECT_TRUE(LabelComposer()->findChild<QLabel*>(QStringLiteral("PanelTop"))->text().contains(
              QString::fromUtf8(kKitName)));
          // 0.25 l: the label of packs up to 3 l, 52x74 mm.
          auto* size = LabelComposer()->findChild<QComboBox*>(QStringLiteral("cmb_size"));
          // A failed ASSERT leaves just this lambda, so the export button is then not clicked and
          // the message of the next step does not come up.
          ASSERT_NE(size, nullptr);
          EXPECT_EQ(size->currentIndex(), 0);
          Click(LabelComposer()->findChild<QWidget*>(QStringLiteral("btn_export")));
        });
        j.Step("a message says the label does not fit", [] {
          // The message is a second modal window above the composer. A preview would meet this
          // condition too, which is why the action first rules out TPreviewForm.
          return ModalWindow() && ModalWindow() != LabelComposer();
        }, [] {
          ASSERT_EQ(qobject_cast<TPreviewForm*>(ModalWindow()), nullptr) << "a preview of a label over its edge";
          const QString said = DialogText(ModalWindow());
          EXPECT_TRUE(said.contains(InLanguage("nevejde", "does not fit"))) << said.toStdString();
          EXPECT_TRUE(said.contains(QString::fromUtf8(kKitName))) << said.toStdString();
          EXPECT_TRUE(said.contains(QStringLiteral("52x74 mm"))) << said.toStdString();
          SaveJourneyScreen(*ModalWindow(), "label_does_not_fit");
          Press(Qt::Key_Return);
        });
        // The composer being the top modal window again proves that the refusal closed the message
        // alone. Escape then closes the composer without another export.
        j.Step("back in the composer", [] { return LabelComposer() && ModalWindow() == LabelComposer(); },
               [] { Press(Qt::Key_Escape); });
        j.WaitUntil("the composer is gone", [] { return LabelComposer() == nullptr; });
      },
      kAdminUser, kAdminPassword);
}
