#include "ui/window_placement.h"

#include <QHash>
#include <algorithm>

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

QRect FitWindowIntoScreen(const TWindowFit& fit) {
  // The client area lies where its frame still fits inside the free area.
  const QRect area = fit.available.marginsRemoved(fit.frame);
  if (!area.isValid() || !fit.window.isValid()) return fit.window;
  QRect rect = fit.window;
  rect.setWidth(std::max(std::min(rect.width(), area.width()), fit.minimum.width()));
  rect.setHeight(std::max(std::min(rect.height(), area.height()), fit.minimum.height()));
  if (!fit.stored) rect.moveCenter(fit.owner.isValid() ? fit.owner.center() : area.center());
  // Pulled in from the right and bottom first so that the top left stays
  // reachable when even the minimum size does not fit.
  rect.moveLeft(std::max(std::min(rect.left(), area.right() + 1 - rect.width()), area.left()));
  rect.moveTop(std::max(std::min(rect.top(), area.bottom() + 1 - rect.height()), area.top()));
  return rect;
}
