// The fonts, made ready on threads of their own while the start does other
// work: fontconfig's configuration (some hundred small XML files and the
// font caches) from the first moment, then Qt's list of the installed fonts
// once QApplication exists. Both together are the largest part of the first
// text the splash draws; done ahead, Qt finds its font list filled.
#pragma once

#include <thread>

// Reads fontconfig's configuration; needs nothing of Qt.
class TFontConfigWarmUp {
 public:
  TFontConfigWarmUp();
  ~TFontConfigWarmUp();
  TFontConfigWarmUp(const TFontConfigWarmUp&) = delete;
  TFontConfigWarmUp& operator=(const TFontConfigWarmUp&) = delete;

  // Waits until the configuration is read.
  void Wait();

 private:
  std::thread thread_;
};

// Fills Qt's font list once the configuration is read. Made after
// QApplication and gone before it; call Wait before the first text is laid out.
class TFontListWarmUp {
 public:
  explicit TFontListWarmUp(TFontConfigWarmUp& config);
  ~TFontListWarmUp();
  TFontListWarmUp(const TFontListWarmUp&) = delete;
  TFontListWarmUp& operator=(const TFontListWarmUp&) = delete;

  // Waits until the font list is filled.
  void Wait();

 private:
  std::thread thread_;
};
