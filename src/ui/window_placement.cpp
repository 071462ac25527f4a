#include "ui/window_placement.h"

#include <QHash>

namespace {

class TMemoryPlacementStore : public IWindowPlacementStore {
 public:
  std::optional<QByteArray> LoadPlacement(const QString& windowName) override {
    const auto it = placements_.constFind(windowName);
    if (it == placements_.constEnd()) return std::nullopt;
    return *it;
  }
  void SavePlacement(const QString& windowName, const QByteArray& geometry) override {
    placements_.insert(windowName, geometry);
  }

 private:
  QHash<QString, QByteArray> placements_;
};

TMemoryPlacementStore g_memory;
IWindowPlacementStore* g_store = nullptr;

}  // namespace

IWindowPlacementStore& WindowPlacementStore() { return g_store ? *g_store : g_memory; }
void SetWindowPlacementStore(IWindowPlacementStore* store) { g_store = store; }
