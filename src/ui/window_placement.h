// Where windows are placed: a window's geometry kept under its object name.
// The data module stores it in the local rows; until then it stays in memory.
#pragma once

#include <QByteArray>
#include <QMargins>
#include <QRect>
#include <QString>
#include <optional>

class IWindowPlacementStore {
 public:
  virtual ~IWindowPlacementStore() = default;
  virtual std::optional<QByteArray> LoadPlacement(const QString& windowName) = 0;
  virtual void SavePlacement(const QString& windowName, const QByteArray& geometry) = 0;
};

// The store the windows use; an in-memory one until another is set.
IWindowPlacementStore& WindowPlacementStore();
// Replaces the store (not owned); null goes back to the in-memory one.
void SetWindowPlacementStore(IWindowPlacementStore* store);

// Where a window opens: whole inside the screen's free area, its frame too (shrunk to it,
// never below its minimum size) and, unless a stored placement put it
// somewhere, centred on its owner's frame or, without an owner, on the area.
struct TWindowFit {
  QRect window;       // the window's frame as it would open
  QSize minimum;      // the window's minimum size
  QRect available;    // the free area of the screen it opens on
  QRect owner;        // the owner's frame; empty when there is none
  bool stored = false;  // a stored placement was applied: keep where it is
  QMargins frame;       // what the window system draws around window (title bar): inside the area too
};
QRect FitWindowIntoScreen(const TWindowFit& fit);
