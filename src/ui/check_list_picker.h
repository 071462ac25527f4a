// A modal list of choices with a tick each: the user ticks some and takes
// them with Ok. Main thread.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

class QObject;
class QWidget;

struct TPickChoice {
  std::string key;  // what the answer holds
  QString caption;  // what the list shows
};

struct TCheckListPick {
  QString windowName;  // object name: the window's translation rows and placement
  QString listName;    // object name of the list
  QString title;
  std::vector<TPickChoice> choices;
  std::vector<std::string> chosen;  // keys ticked at the start
};

// The keys ticked at Ok, in the order of the choices; nothing when cancelled
// or when the owner or the caller went while the list was shown.
std::optional<std::vector<std::string>> PickChecked(QWidget* owner, const TCheckListPick& pick,
                                                    const QObject* caller = nullptr);
