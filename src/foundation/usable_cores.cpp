// UsableCores: the affinity mask first, the machine's count when that fails.
#include "foundation/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int cores = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  if (cores <= 0) cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::max(cores, 1);
}
