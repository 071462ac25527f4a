// Where windows are placed: a window's geometry kept under its object name.
// The data module stores it in the local rows; until then it stays in memory.
#pragma once

#include <QByteArray>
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
