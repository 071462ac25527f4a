// The language of the program as a user switches it: the flag's menu.
#pragma once

#include <QString>

class TJourney;
class TMainForm;

// Picks code from the flag's menu and waits until the settings button reads settingsCaption.
void SwitchLanguage(TJourney& j, TMainForm& form, const QString& code, const QString& settingsCaption);
// Switches to English or Slovak when the run is in that language; a Czech run stays as it starts.
void InJourneyLanguage(TJourney& j, TMainForm& form);

// The same by the keys: Tab to the flag, Space opens its menu, the arrows to
// code and Return; waits until the settings button reads settingsCaption.
void SwitchLanguageByKeys(TJourney& j, TMainForm& form, const QString& code, const QString& settingsCaption);
// Switches to English by the keys when the run is the English one.
void InJourneyLanguageByKeys(TJourney& j, TMainForm& form);
