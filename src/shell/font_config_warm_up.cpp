// The font configuration read ahead of Qt's font database.
#include "shell/font_config_warm_up.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

TFontConfigWarmUp::TFontConfigWarmUp() {
  try {
    // Fontconfig sets its configuration once, atomically: if Qt gets there
    // first, both read it and one copy is dropped; nothing breaks.
    thread_ = std::thread([] { FcInit(); });
  } catch (const std::system_error&) {
    // No thread: Qt reads the configuration itself, as it always could.
  }
}

TFontConfigWarmUp::~TFontConfigWarmUp() { Wait(); }

void TFontConfigWarmUp::Wait() {
  if (thread_.joinable()) thread_.join();
}
