// The counted pause of the update pull.
#include "ui/editor/pull_pause.h"

namespace {

struct TPullState {
  TPullSwitch pullSwitch;
  int count = 0;
};

TPullState& State() {
  static TPullState state;
  return state;
}

}  // namespace

void SetPullSwitch(TPullSwitch pullSwitch) { State().pullSwitch = std::move(pullSwitch); }

void PausePull() {
  TPullState& s = State();
  if (s.count++ == 0 && s.pullSwitch) s.pullSwitch(false);
}

void ResumePull() {
  TPullState& s = State();
  if (s.count == 0) return;
  if (--s.count == 0 && s.pullSwitch) s.pullSwitch(true);
}

int PullPauseCount() { return State().count; }
