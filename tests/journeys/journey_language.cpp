/*
 * Queues the steps that change the program's language, by mouse or by keys, and returns before any
 * of them run. Both ways open the flag's menu, choose the item whose text is the code, then wait
 * for the settings button's caption. That caption shows that the change has reached the main
 * window, so steps queued afterwards see the new texts.
 */
#include "journey_language.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolButton>

#include "journey_driver.h"
#include "journey_screens.h"
#include "shell/main_form.h"

void SwitchLanguage(TJourney& j, TMainForm& form, const QString& code, const QString& settingsCaption) {
  // The button is looked up while queueing, so it must already exist and outlive the step; Click
  // fails the test on null.
  auto* button = form.findChild<QToolButton*>(QStringLiteral("LanguageButton"));
  j.Do("click the flag", [button] { Click(button); });
  j.Step("the language menu offers " + code.toStdString(), [code] {
    QMenu* menu = OpenMenu();
    if (!menu) return false;
    for (QAction* item : menu->actions())
      if (item->text() == code) return true;
    return false;
  }, [code] { ClickMenuItem(OpenMenu(), code); });
  j.WaitUntil("the captions are " + code.toStdString(), [&form, settingsCaption] {
    auto* setup = form.findChild<QToolButton*>(QStringLiteral("btnsetup"));
    return setup && setup->text() == settingsCaption;
  });
}

void InJourneyLanguage(TJourney& j, TMainForm& form) {
  if (JourneyLanguage() == QLatin1String("EN")) SwitchLanguage(j, form, QStringLiteral("EN"), QStringLiteral("Settings"));
  if (JourneyLanguage() == QLatin1String("SK")) SwitchLanguage(j, form, QStringLiteral("SK"), QStringLiteral("Nastavenie"));
}

void SwitchLanguageByKeys(TJourney& j, TMainForm& form, const QString& code, const QString& settingsCaption) {
  auto* button = form.findChild<QToolButton*>(QStringLiteral("LanguageButton"));
  j.Do("press Tab until the flag has the focus", [&form, button] {
    ASSERT_NE(button, nullptr);
    if (QApplication::activeWindow() != &form) {
      form.activateWindow();
      QApplication::processEvents();
    }
    // The limit of 80 ends the walk if Tab never reaches the flag; the assertion below then
    // reports it.
    for (int presses = 0; presses < 80 && QApplication::focusWidget() != button; ++presses) Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), button) << "the flag is not reached by Tab";
  });
  j.Do("press Space on it", [] { Press(Qt::Key_Space); });
  j.Step("the language menu opens", [] { return OpenMenu() != nullptr; }, [code] {
    QMenu* menu = OpenMenu();
    const int items = static_cast<int>(menu->actions().size());
    // Press prefers an open menu to the focused widget, so Down moves within the menu. A menu of 3
    // items gets at most 4 presses, enough to pass each item once even when none is active at
    // first.
    for (int presses = 0; presses <= items && !(menu->activeAction() && menu->activeAction()->text() == code); ++presses)
      Press(Qt::Key_Down);
    ASSERT_TRUE(menu->activeAction() && menu->activeAction()->text() == code) << "no menu item " << code.toStdString();
    Press(Qt::Key_Return);
  });
  j.WaitUntil("the captions are " + code.toStdString(), [&form, settingsCaption] {
    auto* setup = form.findChild<QToolButton*>(QStringLiteral("btnsetup"));
    return setup && setup->text() == settingsCaption;
  });
}

void InJourneyLanguageByKeys(TJourney& j, TMainForm& form) {
  if (JourneyLanguage() == QLatin1String("EN"))
    SwitchLanguageByKeys(j, form, QStringLiteral("EN"), QStringLiteral("Settings"));
}
