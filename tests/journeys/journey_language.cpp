#include "journey_language.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include "journey_driver.h"
#include "journey_screens.h"
#include "shell/main_form.h"

void SwitchLanguage(TJourney& j, TMainForm& form, const QString& code, const QString& settingsCaption) {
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
}
