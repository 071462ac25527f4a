// Pausing the periodic update pull while records are edited. Editors nest
// (an editor opens a lookup list that opens another editor), so the pauses
// are counted: the first pause switches the pull off and only the last
// resume switches it on again (through the window services). Main thread only.
#pragma once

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
