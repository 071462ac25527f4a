// The windows' placement kept in the store's local rows (one row per window
// name) instead of memory: the geometry of the named top-level window is
// written as the placement record and applied to it on restore. Main thread.
#pragma once

#include "ui/window_placement.h"

class TAllData;

class TStoredPlacement : public IWindowPlacementStore {
 public:
  explicit TStoredPlacement(TAllData& registry) : registry_(registry) {}
  // Applies the stored placement to the window itself; nothing is returned.
  std::optional<QByteArray> LoadPlacement(const QString& windowName) override;
  void SavePlacement(const QString& windowName, const QByteArray& geometry) override;

 private:
  TAllData& registry_;
};
