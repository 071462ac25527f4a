// The code of the program error a call throws, for tests that expect one.
#pragma once

#include <functional>

#include "foundation/tolva_exception.h"

namespace testing_support {

// The ETolvaException's code; -1 when the call throws none.
inline int ErrorCodeOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const ETolvaException& e) {
    return e.Code();
  }
  return -1;
}

}  // namespace testing_support
