// Moved to the foundation layer, where the service threads reach it.
#pragma once
#include "foundation/update_record.h"
