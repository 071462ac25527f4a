// The counted pause of the update pull.
#include "ui/editor/pull_pause.h"

#include "ui/window_services.h"

namespace {
int g_pauses = 0;
}  // namespace

void PausePull() {
  if (g_pauses++ == 0) WindowServices().SetPullActive(false);
}

void ResumePull() {
  if (g_pauses == 0) return;
  if (--g_pauses == 0) WindowServices().SetPullActive(true);
}

int PullPauseCount() { return g_pauses; }
