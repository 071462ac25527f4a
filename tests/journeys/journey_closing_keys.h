// The end of a keyboard journey: Esc closes the list, Esc on the home page
// asks whether to quit, Esc there keeps the program running.
#pragma once

#include <functional>

class QWidget;
class TJourney;
class TMainForm;

// list gives the open list window (nullptr once it is closed).
void CloseTheListAndKeepTheProgramByKeys(TJourney& j, TMainForm& form, std::function<QWidget*()> list);
