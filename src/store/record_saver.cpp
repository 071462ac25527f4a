/*
 * Keeps one process-wide saver factory behind a mutex; installing replaces it, and making a saver
 * runs a copy of it.
 */
#include "store/record_saver.h"

#include <mutex>

namespace {
std::mutex& FactoryLock() {
  static std::mutex lock;
  return lock;
}
TRecordSaverFactory& Factory() {
  static TRecordSaverFactory factory;
  return factory;
}
}  // namespace

void SetRecordSaverFactory(TRecordSaverFactory factory) {
  std::lock_guard lock(FactoryLock());
  Factory() = std::move(factory);
}

std::unique_ptr<IRecordSaver> MakeRecordSaver(TAllData& registry) {
  TRecordSaverFactory factory;
  {
    // Copying lets the factory run with the lock released, so it may call back into these
    // functions.
    std::lock_guard lock(FactoryLock());
    factory = Factory();
  }
  return factory ? factory(registry) : nullptr;
}
