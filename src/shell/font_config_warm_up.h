// The font configuration, read on a thread of its own while the start does
// other work. Reading it (some hundred small XML files and the font caches)
// is the largest part of the first text the splash draws; Qt's font
// database finds it ready and only lists the fonts.
#pragma once

#include <thread>

class TFontConfigWarmUp {
 public:
  TFontConfigWarmUp();
  ~TFontConfigWarmUp();
  TFontConfigWarmUp(const TFontConfigWarmUp&) = delete;
  TFontConfigWarmUp& operator=(const TFontConfigWarmUp&) = delete;

  // Waits until the configuration is read; call before the first text is laid out.
  void Wait();

 private:
  std::thread thread_;
};
