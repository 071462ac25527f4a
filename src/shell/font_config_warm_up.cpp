// The fonts made ready ahead of the first text.
#include "shell/font_config_warm_up.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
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

TFontListWarmUp::TFontListWarmUp(TFontConfigWarmUp& config) {
  try {
    // Qt's font database may be used from any thread; listing the families
    // fills it once, under its own lock.
    thread_ = std::thread([&config] {
      config.Wait();
      QFontDatabase::families();
    });
  } catch (const std::system_error&) {
    config.Wait();
  }
}

TFontListWarmUp::~TFontListWarmUp() { Wait(); }

void TFontListWarmUp::Wait() {
  if (thread_.joinable()) thread_.join();
}
