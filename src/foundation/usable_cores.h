// The cores this process may run on (its CPU affinity), for sizing thread
// pools: a run pinned to two cores gets two, whatever the machine has.
#pragma once

// At least 1.
int UsableCores();
