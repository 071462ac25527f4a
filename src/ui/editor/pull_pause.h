// Pausing the periodic update pull while records are edited. Editors nest
// (an editor opens a lookup list that opens another editor), so the pauses
// are counted: the first pause switches the pull off and only the last
// resume switches it on again. Main thread only.
#pragma once

#include <functional>

// Switches the pull on or off; set by the program's start, unset in tests.
using TPullSwitch = std::function<void(bool active)>;
void SetPullSwitch(TPullSwitch pullSwitch);

void PausePull();
// A resume without a pause is ignored.
void ResumePull();
int PullPauseCount();

// One pause for the guard's lifetime.
class TPullPause {
 public:
  TPullPause() { PausePull(); }
  ~TPullPause() { ResumePull(); }
  TPullPause(const TPullPause&) = delete;
  TPullPause& operator=(const TPullPause&) = delete;
};
